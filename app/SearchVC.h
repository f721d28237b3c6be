#pragma once

#include "app/BaseVC.h"
#include "app/Category.h"
#include "app/PhraseRows.h"
#include "app/SearchContent.h"
#include "platform/foundation/KeyValueObserving.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "toolkit/multiselect/SPMultiSelectViewController.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class LayoutConstraint;
}

namespace app {

// Finds phrases of every category by their English text. The chosen categories (from the category
// filter) show above the results as removable chips; each result plays its recording at normal or
// half speed. Pushed by the home screen; loads the phrase file itself, off the main thread, so the
// screen opens at once and its results follow a moment later (text typed meanwhile applies to them).
// Main thread only.
class SearchVC : public BaseVC,
                 public platform::TableViewDataSource,
                 public platform::TableViewDelegate,
                 public platform::CollectionViewDataSource,
                 public platform::CollectionViewDelegateFlowLayout,
                 public platform::SearchBarDelegate {
public:
    std::string_view className() const override { return "SearchVC"; }
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;

    void viewDidLoad() override;

    platform::TableView* searchTable() const { return m_searchTable.get(); }
    platform::SearchBar* searchBar() const { return m_searchBar.get(); }
    platform::CollectionView* selectedCatsCollection() const { return m_selectedCatsCollection.get(); }
    platform::LayoutConstraint* filterViewHeight() const { return m_filterViewHeight.lock().get(); }

    // Empty until the phrase file has been read.
    const CategoryDictionary& categories() const;
    bool hasLoadedPhrases() const { return m_content != nullptr; }
    const PhraseRows& phrases() const { return m_phrases; }
    const PhraseRows& filtredPhrases() const { return m_filtredPhrases; }
    const std::vector<std::string>& selectedCats() const { return m_selectedCats; }
    platform::AudioPlayer* sound() const { return m_sound.get(); }

    // The category filter popup, built once when the view loads; it keeps the category models
    // (and their ticks) for the screen's life.
    toolkit::SPMultiSelectViewController* multiSelectVC() const { return m_multiSelectVC.get(); }

    // The filter button: closes the keyboard and opens the category filter popup.
    void filterBtnPressed();
    // What the filter popup's confirm hands back: the titles of the chosen categories.
    void confirmSelectedCategories(const std::vector<std::string>& titles);
    void loadSearchPhrases();
    void filterPhrases(const std::string& text);
    void playPhraseSound(const Phrase&, platform::PlaybackSpeed);
    // A chip's cross: drops the category at that position and unticks it in the filter popup.
    void removeChip(int row);

    int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
    platform::TableViewCell* tableViewCellForRowAtIndexPath(platform::TableView&,
                                                            const platform::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    void searchBarTextDidChange(platform::SearchBar&, const std::string& searchText) override;
    // Both only close the keyboard; the text and the results stay.
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

    int collectionViewNumberOfItemsInSection(platform::CollectionView&, int section) override;
    platform::CollectionViewCell* collectionViewCellForItemAtIndexPath(platform::CollectionView&,
                                                                       const platform::IndexPath&) override;
    platform::Size collectionViewLayoutSizeForItemAtIndexPath(platform::CollectionView&,
                                                              platform::CollectionViewFlowLayout&,
                                                              const platform::IndexPath&) override;

private:
    std::unique_ptr<toolkit::SPMultiSelectViewController> makeCategoryFilter();
    static toolkit::SPMultiSelectModelList categoryFilterModels();
    void didLoadContent(std::shared_ptr<SearchContent>);
    // The phrases of the chosen categories (of all when none is chosen), in category-list order.
    PhraseRows chosenPhrases() const;
    void showResults();
    void chipStripDidChangeContentSize();

    platform::WeakPtr<platform::TableView> m_searchTable;
    platform::WeakPtr<platform::SearchBar> m_searchBar;
    platform::WeakPtr<platform::CollectionView> m_selectedCatsCollection;
    std::weak_ptr<platform::LayoutConstraint> m_filterViewHeight;
    std::unique_ptr<platform::AudioPlayer> m_sound;
    std::shared_ptr<SearchContent> m_content;
    // Positions in the file's phrases rather than copies: the lists may hold hundreds of thousands of
    // phrases, and with no category chosen and no text typed both are the file's whole list.
    PhraseRows m_phrases{std::make_shared<const PhraseList>()};
    PhraseRows m_filtredPhrases{m_phrases};
    // Result rows' heights by phrase, for the text width they were measured at.
    std::unordered_map<const Phrase*, double> m_rowHeights;
    double m_rowHeightsWidth{0};
    std::vector<std::string> m_selectedCats;
    std::unique_ptr<toolkit::SPMultiSelectViewController> m_multiSelectVC;
    // Ends with the screen, so the chip strip never calls back into a screen that is gone.
    std::unique_ptr<platform::KeyValueObservation> m_contentSizeObservation;
};

} // namespace app
