#pragma once

#include "app/BannerHostVC.h"
#include "app/Category.h"
#include "platform/ui/CollectionView.h"

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The first screen: the 52 categories as a grid of icons and names, two to a row. A category pushes
// the phrase list with its phrases, the magnifier pushes the search screen and the menu button opens
// the side menu. Sits in a navigation controller inside the slide-menu container. Main thread only.
class HomeVC : public BannerHostVC,
               public platform::CollectionViewDataSource,
               public platform::CollectionViewDelegateFlowLayout {
public:
    std::string_view className() const override { return "HomeVC"; }
    bool setOutlet(std::string_view property, const platform::OutletValue&) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Opens the side menu.
    void leftBarBtnPressed() override;
    // Pushes the search screen.
    void rightBtnPressed();

    platform::CollectionView* categoryCollectionView() const { return m_categoryCollectionView.get(); }
    // The phrase file's categories, read off the main thread from viewDidLoad on: the grid shows the
    // category list, so the first frame does not wait for the file. The first call before the file is
    // read waits for it.
    const std::optional<CategoryDictionary>& data() const;

    int collectionViewNumberOfItemsInSection(platform::CollectionView&, int section) override;
    platform::CollectionViewCell* collectionViewCellForItemAtIndexPath(platform::CollectionView&,
                                                                       const platform::IndexPath&) override;
    platform::Size collectionViewLayoutSizeForItemAtIndexPath(platform::CollectionView&,
                                                              platform::CollectionViewFlowLayout&,
                                                              const platform::IndexPath&) override;
    void collectionViewDidSelectItemAtIndexPath(platform::CollectionView&,
                                                const platform::IndexPath&) override;

    // The names shown for the entries: the text before a first comma, or the whole entry.
    static std::vector<std::string> categoryNames(const std::vector<std::string>& entries);

private:
    platform::WeakPtr<platform::CollectionView> m_categoryCollectionView;
    std::shared_future<std::optional<CategoryDictionary>> m_data;
};

} // namespace app
