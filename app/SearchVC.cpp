/*
 * Drives the search screen. viewDidLoad wires the table, the search bar and the chip strip to this
 * object, starts reading the phrase content and builds the category filter popup. The list shows
 * two row sets: m_phrases holds the chosen categories' phrases, and m_filtredPhrases narrows them
 * by the bar's text. loadSearchPhrases rebuilds the first set and then the second, and every
 * change of content, categories or chips ends in it. Row heights come from a cache keyed by phrase
 * and text width, and a key-value observation makes the chip strip's height constraint follow the
 * strip's content height.
 */
#include "app/SearchVC.h"

#include "app/AppFont.h"
#include "app/CatFilterCell.h"
#include "app/CategoryList.h"
#include "app/Configuration.h"
#include "app/Console.h"
#include "app/PhraseTextWarmUp.h"
#include "app/PhrasesVC.h"
#include "app/SearchPhraseCell.h"
#include "app/TextMeasure.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/ui/LayoutConstraint.h"

#include <algorithm>

namespace app {

namespace {

// Point size of the condensed bold font used for every text measurement here: estimated and exact
// row heights and chip widths.
constexpr double searchTextSize = 17;

// The filter popup takes most of the screen's view, at whatever size that view has now.
platform::Rect categoryFilterFrame(const platform::Rect& screenFrame)
{
    // Recomputed on each call from the frame passed in; a 375 by 667 view gives a 300 by 466.9
    // frame at the origin.
    return {0, 0, screenFrame.width() * 0.8, screenFrame.height() * 0.7};
}

// Every result row holds its phrase's pinyin and Chinese above a fixed part of this height.
constexpr double resultRowFixedHeight = 150;

// Width the result texts are measured at: the screen width less 60, so 315 on a 375-wide screen. A
// change in this value empties the row-height cache.
double textWidth()
{
    return ScreenSize::width() - 60;
}

} // namespace

// Outlets are stored by name: the three views weakly and the height constraint as a weak_ptr, so
// the screen keeps none of them alive. Any other name goes to BaseVC, and its answer is returned.
bool SearchVC::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    if (property == "searchTable")
        m_searchTable = value.viewAs<platform::TableView>();
    else if (property == "searchBar")
        m_searchBar = value.viewAs<platform::SearchBar>();
    else if (property == "selectedCatsCollection")
        m_selectedCatsCollection = value.viewAs<platform::CollectionView>();
    else if (property == "filterViewHeight")
        m_filterViewHeight = value.constraint;
    else
        return BaseVC::setOutlet(property, value);
    return true;
}

void SearchVC::viewDidLoad()
{
    setIsBackBtn(true);
    BaseVC::viewDidLoad();
    // The content arrives later through this callback; the weak pointer makes it do nothing if the
    // screen has been destroyed by then.
    platform::WeakPtr<SearchVC> loading(this);
    loadSearchContent([loading](std::shared_ptr<SearchContent> content) {
        if (loading)
            loading->didLoadContent(std::move(content));
    });
    if (auto* table = searchTable()) {
        table->setDelegate(this);
        table->setDataSource(this);
        // A file of many phrases: only the rows that come into view are measured; the others stand
        // at the height of a phrase of one line of pinyin and one of Chinese.
        auto font = condensedBoldFont(searchTextSize);
        // Twice the height of a line holding one character, plus the fixed part; with a 20-point
        // line that is 2 × 20 + 150 = 190.
        table->setEstimatedRowHeight(2 * measuredTextHeight("中", font, textWidth()) + resultRowFixedHeight);
    }
    if (auto* bar = searchBar())
        bar->setDelegate(this);
    // This runs before the content exists, so both row sets start empty and the table shows no
    // rows until didLoadContent calls it again.
    loadSearchPhrases();
    navigationItem().setTitle("Search");
    // The popup's models come from the category list, not from the loaded content, so it can be
    // built before the file is read.
    m_multiSelectVC = makeCategoryFilter();
    navigationItem().setRightBarButtonItem(makeBarButtonItem("filter", [this] { filterBtnPressed(); }));
    if (auto* chips = selectedCatsCollection()) {
        chips->setDelegate(this);
        chips->setDataSource(this);
        platform::WeakPtr<SearchVC> screen(this);
        // Keeps the strip's height constraint equal to its content height. The stored handle ends
        // the observation when the screen is destroyed, and the weak pointer guards any callback
        // in between.
        m_contentSizeObservation = chips->observe("contentSize", [screen](const platform::KeyValueChange&) {
            if (screen)
                screen->chipStripDidChangeContentSize();
        });
    }
}

std::unique_ptr<toolkit::SPMultiSelectViewController> SearchVC::makeCategoryFilter()
{
    auto filter = std::make_unique<toolkit::SPMultiSelectViewController>();
    // The list reads its title when its view is set up, which the frame below does.
    filter->setTitleText("Select categories");
    filter->view().setFrame(categoryFilterFrame(view().frame()));
    filter->setItemTitleColor(appRed());
    filter->setDataArray(categoryFilterModels());
    filter->setConfirmButtonBackgroudColor(appRed());
    platform::WeakPtr<SearchVC> screen(this);
    // Turns the chosen models into their titles, in the order the popup hands them, and applies
    // them through confirmSelectedCategories; once the screen is gone, a confirm is ignored.
    filter->setConfirmBlock([screen](const toolkit::SPMultiSelectModelList& chosen) {
        if (!screen)
            return;
        std::vector<std::string> titles;
        for (auto& model : chosen)
            titles.push_back(model->title());
        screen->confirmSelectedCategories(titles);
    });
    filter->setCancleBlock([](const toolkit::SPMultiSelectModelList&) { printLine("cancle"); });
    return filter;
}

toolkit::SPMultiSelectModelList SearchVC::categoryFilterModels()
{
    toolkit::SPMultiSelectModelList models;
    const auto& names = categoryList();
    for (std::size_t index = 0; index < names.size(); ++index) {
        auto model = std::make_shared<toolkit::SPMultiSelectModel>();
        model->setTitle(names[index]);
        // The id is the model's position in categoryList, which is also its row in the popup's
        // table.
        model->setMultiSelectId(static_cast<long>(index));
        models.push_back(std::move(model));
    }
    return models;
}

void SearchVC::filterBtnPressed()
{
    if (auto* bar = searchBar())
        bar->resignFirstResponder();
    // With no popup built there is nothing to show.
    if (!m_multiSelectVC)
        return;
    // The view loaded at the storyboard's phone size; by now it has the device's real bounds (a pad's
    // screen is far larger), so the popup is sized again from them.
    m_multiSelectVC->view().setFrame(categoryFilterFrame(view().frame()));
    // Before every showing: the list's own set-up would otherwise fade it in and out.
    m_multiSelectVC->setPopupShowType(toolkit::SPPopupViewShowTypeBounceIn);
    m_multiSelectVC->setPopupDismissType(toolkit::SPPopupViewDismissTypeBounceOut);
    m_multiSelectVC->show();
}

void SearchVC::searchBarTextDidChange(platform::SearchBar&, const std::string& searchText)
{
    filterPhrases(searchText);
}

void SearchVC::searchBarSearchButtonClicked(platform::SearchBar& bar)
{
    bar.resignFirstResponder();
}

void SearchVC::searchBarCancelButtonClicked(platform::SearchBar& bar)
{
    bar.resignFirstResponder();
}

void SearchVC::confirmSelectedCategories(const std::vector<std::string>& titles)
{
    // Titles are kept as given, duplicates included, and each becomes its own chip.
    m_selectedCats = titles;
    if (auto* chips = selectedCatsCollection())
        chips->reloadData();
    loadSearchPhrases();
}

void SearchVC::removeChip(int row)
{
    // Out-of-range positions are ignored, because a chip's callback captures its position at the
    // time its cell was configured.
    if (row < 0 || row >= static_cast<int>(m_selectedCats.size()))
        return;
    // Copied before the erase, which would otherwise leave this reference pointing at a removed
    // element.
    std::string removed = m_selectedCats[static_cast<std::size_t>(row)];
    m_selectedCats.erase(m_selectedCats.begin() + row);
    // The popup shows the category unticked when it next opens.
    if (m_multiSelectVC) {
        // Every model with the removed title is unticked, and then the popup's table is redrawn.
        for (auto& model : m_multiSelectVC->dataArray()) {
            if (model->title() == removed)
                model->setIsSelected(false);
        }
        m_multiSelectVC->reloadTable();
    }
    if (auto* chips = selectedCatsCollection())
        chips->reloadData();
    loadSearchPhrases();
}

const CategoryDictionary& SearchVC::categories() const
{
    // Before the content arrives, callers get this empty dictionary, so the returned reference is
    // always valid.
    static const CategoryDictionary none;
    return m_content ? m_content->categories : none;
}

void SearchVC::didLoadContent(std::shared_ptr<SearchContent> content)
{
    m_content = std::move(content);
    PhraseTextWarmUp::startOnce(m_content->characters);
    // What was typed while the file was read applies to its phrases.
    loadSearchPhrases();
}

void SearchVC::loadSearchPhrases()
{
    m_phrases = chosenPhrases();
    // The text in the bar narrows every new choice of categories too, so the list always answers it.
    auto* bar = searchBar();
    filterPhrases(bar ? bar->text() : std::string());
}

PhraseRows SearchVC::chosenPhrases() const
{
    // Before loading there is nothing to choose from: an empty list with no positions.
    if (!m_content)
        return PhraseRows(std::make_shared<const PhraseList>());
    // Aliasing constructor: the pointer addresses the content's phrase list but shares ownership
    // of the whole content, so the rows keep it alive without copying the list.
    std::shared_ptr<const PhraseList> all(m_content, &m_content->phrases);
    if (m_selectedCats.empty())
        return PhraseRows(all);
    // With categories chosen, the rows are the positions inCategories returns over the same shared
    // list.
    return PhraseRows(all, std::make_shared<const PhrasePositions>(m_content->inCategories(m_selectedCats)));
}

void SearchVC::filterPhrases(const std::string& text)
{
    // Empty text shows the chosen phrases unchanged. Text typed before loading shows nothing, and
    // loadSearchPhrases reapplies it once the content arrives.
    if (text.empty() || !m_content) {
        m_filtredPhrases = text.empty() ? m_phrases : PhraseRows(std::make_shared<const PhraseList>());
        showResults();
        return;
    }
    // One search over every phrase, built once; the chosen categories narrow its matches.
    auto matches = m_content->search.matching(text);
    // The search covers every category, so a choice cuts its matches down. For example, "thank"
    // matching rows in Food and Greetings with only Greetings chosen keeps just the Greetings
    // rows.
    if (!m_selectedCats.empty())
        matches = std::make_shared<const PhrasePositions>(m_content->inCategories(*matches, m_selectedCats));
    // Same aliasing as in chosenPhrases: the rows share the content and index into its phrase
    // list.
    m_filtredPhrases = PhraseRows(std::shared_ptr<const PhraseList>(m_content, &m_content->phrases), matches);
    showResults();
}

void SearchVC::showResults()
{
    auto* table = searchTable();
    if (!table)
        return;
    table->reloadData();
    // Row 0 exists only when there are results; scrolling to it otherwise would name a missing
    // row.
    if (!m_filtredPhrases.empty())
        table->scrollToRowAtIndexPath(platform::IndexPath::forRow(0, 0),
                                      platform::TableViewScrollPosition::Top, true);
}

void SearchVC::playPhraseSound(const Phrase& phrase, platform::PlaybackSpeed speed)
{
    // The current player is handed to playPhrase, and whatever it returns is kept; sound() exposes
    // it.
    m_sound = playPhrase(phrase, speed, std::move(m_sound));
}

int SearchVC::tableViewNumberOfRowsInSection(platform::TableView&, int)
{
    return static_cast<int>(m_filtredPhrases.size());
}

platform::TableViewCell* SearchVC::tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                  const platform::IndexPath& indexPath)
{
    auto* cell = table.dequeueReusableCellWithIdentifier("SearchPhraseCell");
    auto* resultCell = dynamic_cast<SearchPhraseCell*>(cell);
    // A cell of another type, or a row outside the current results, is returned unconfigured.
    if (!resultCell || indexPath.row < 0 || indexPath.row >= static_cast<int>(m_filtredPhrases.size()))
        return cell;
    const auto& phrase = m_filtredPhrases[static_cast<std::size_t>(indexPath.row)];
    platform::WeakPtr<SearchVC> screen(this);
    // The play callback holds the screen weakly, so a cell that outlives the screen plays nothing.
    resultCell->showPhrase(phrase, [screen](const Phrase& shown, platform::PlaybackSpeed speed) {
        if (screen)
            screen->playPhraseSound(shown, speed);
    });
    if (auto* label = resultCell->category())
        label->setText(phrase->category().value_or(""));
    return cell;
}

double SearchVC::tableViewHeightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& indexPath)
{
    // Rows outside the results get 150, the same value as the fixed part.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_filtredPhrases.size()))
        return 150;
    const Phrase* phrase = m_filtredPhrases[static_cast<std::size_t>(indexPath.row)].get();
    double width = textWidth();
    // Heights depend on the width they were measured at; a new width discards all of them.
    if (width != m_rowHeightsWidth) {
        m_rowHeights.clear();
        m_rowHeightsWidth = width;
    }
    // A phrase's row is measured once: typing brings the same phrases back again and again.
    auto [known, inserted] = m_rowHeights.try_emplace(phrase, 0);
    // The first time a phrase is seen, its pinyin and Chinese are measured at the current width
    // and the fixed part is added, e.g. 22 + 20 + 150 = 192; later calls return the stored value.
    if (inserted) {
        auto font = condensedBoldFont(searchTextSize);
        known->second = measuredTextHeight(phrase->pronone().value_or(""), font, width) +
                        measuredTextHeight(phrase->chinese().value_or(""), font, width) +
                        resultRowFixedHeight;
    }
    return known->second;
}

void SearchVC::tableViewDidSelectRowAtIndexPath(platform::TableView& table,
                                                const platform::IndexPath& indexPath)
{
    // A row tap only deselects; playback runs from the cell's own buttons.
    table.deselectRowAtIndexPath(indexPath, false);
}

int SearchVC::collectionViewNumberOfItemsInSection(platform::CollectionView&, int)
{
    // One chip per chosen title, duplicates included.
    return static_cast<int>(m_selectedCats.size());
}

platform::CollectionViewCell*
SearchVC::collectionViewCellForItemAtIndexPath(platform::CollectionView& collection,
                                               const platform::IndexPath& indexPath)
{
    auto* cell = collection.dequeueReusableCellWithReuseIdentifier("CatFilterCell", indexPath);
    auto* chip = dynamic_cast<CatFilterCell*>(cell);
    // A mismatched cell or an out-of-range item is returned unconfigured.
    if (!chip || indexPath.item() < 0 || indexPath.item() >= static_cast<int>(m_selectedCats.size()))
        return cell;
    if (auto* label = chip->catName())
        label->setText(m_selectedCats[indexPath.item()]);
    platform::WeakPtr<SearchVC> screen(this);
    // The position is captured now. removeChip checks it again, and the reloadData after each
    // removal rebinds every chip to its new position.
    int row = indexPath.item();
    chip->crossBtn = [screen, row] {
        if (screen)
            screen->removeChip(row);
    };
    return cell;
}

platform::Size SearchVC::collectionViewLayoutSizeForItemAtIndexPath(platform::CollectionView&,
                                                                    platform::CollectionViewFlowLayout&,
                                                                    const platform::IndexPath& indexPath)
{
    if (indexPath.item() < 0 || indexPath.item() >= static_cast<int>(m_selectedCats.size()))
        return {35, 40};
    // Width is the measured title width plus 35 and height is 40, so a title measuring 80 gives
    // 115 × 40. Out-of-range items get 35 × 40.
    return {measuredTextWidth(m_selectedCats[indexPath.item()], condensedBoldFont(searchTextSize), 30) + 35,
            40};
}

void SearchVC::chipStripDidChangeContentSize()
{
    auto* chips = selectedCatsCollection();
    // The constraint is held weakly; nothing changes when it or the strip is gone.
    auto height = m_filterViewHeight.lock();
    if (chips && height)
        MUST(height->setConstant(chips->contentSize().height));
}

} // namespace app
