/*
 * Exercises the search screen through a ScreenTest fixture that shows the home navigation stack
 * and pushes a SearchVC made from its storyboard. showSearch then spins the main loop until the
 * phrase content has arrived and lets layout settle. pushSearch stops right after the push, so a
 * test can act before loading ends. Helpers turn PhraseRows into plain lists and reduce them to
 * category runs or sound names, and expected results are rebuilt on their own, by scanning the
 * screen's phrases or the JSON categories. The tests cover load order, search, chips, sizes, pad
 * layout, text warm-up, playback, lifetime and the filter popup's whole flow.
 */
#include "app/SearchVC.h"

#include "app/AppFont.h"
#include "app/CatFilterCell.h"
#include "app/CategoryList.h"
#include "app/JsonManager.h"
#include "app/PhraseTextWarmUp.h"
#include "app/ScreenTestSupport.h"
#include "app/SearchPhraseCell.h"
#include "app/TextMeasure.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "toolkit/popup/SPPopupView.h"

using namespace app;

namespace {

class SearchVCTest : public ScreenTest {
protected:
    // Pushes the search screen; it reads the phrase file on a worker thread, which this waits for.
    SearchVC& showSearch()
    {
        auto& shown = pushSearch();
        // The content is delivered through the main loop, so only spinning it lets
        // hasLoadedPhrases become true; settle then lets the table and the strip lay out.
        EXPECT_TRUE(platform::spinUntil([&] { return shown.hasLoadedPhrases(); }));
        settle();
        return shown;
    }

    SearchVC& pushSearch()
    {
        auto& navigation = showHomeStack();
        auto screen = instantiate<SearchVC>("SearchVC");
        auto& shown = *screen;
        // Pushed without animation; the navigation stack owns the screen, and the returned
        // reference stays valid while the screen is on it.
        navigation.pushViewController(std::move(screen), false);
        return shown;
    }

    // Copies each row's phrase in row order so that lists can be compared with EXPECT_EQ.
    static PhraseList listOf(const PhraseRows& rows)
    {
        PhraseList list;
        for (std::size_t row = 0; row < rows.size(); ++row)
            list.push_back(rows[row]);
        return list;
    }

    static std::vector<std::string> categoriesOf(const PhraseList& phrases)
    {
        std::vector<std::string> names;
        for (auto& phrase : phrases) {
            // Collapses each run of one category into one entry, so categories A, A, B, A give A,
            // B, A. Equality with categoryList therefore means each category appears in one block,
            // in list order.
            if (names.empty() || names.back() != phrase->category())
                names.push_back(phrase->category().value_or(""));
        }
        return names;
    }

    // The sound names of phrases, which name each phrase of the file once.
    static std::vector<std::string> soundsOf(const PhraseList& phrases)
    {
        std::vector<std::string> sounds;
        for (auto& phrase : phrases)
            sounds.push_back(phrase->sound().value_or(""));
        return sounds;
    }

    static std::vector<std::string> soundsOf(std::initializer_list<const char*> names)
    {
        // Reads the categories from JSON again and joins the named ones in the order given, so the
        // expected order is the caller's.
        auto categories = *JsonManager::shared().loadCategories();
        PhraseList phrases;
        for (auto* name : names) {
            auto& list = *categories.at(name).phrases();
            phrases.insert(phrases.end(), list.begin(), list.end());
        }
        return soundsOf(phrases);
    }
};

} // namespace

TEST_F(SearchVCTest, StartsWithEveryPhraseInCategoryListOrder)
{
    auto& screen = showSearch();
    EXPECT_EQ(screen.navigationItem().title(), "Search");
    EXPECT_NE(screen.navigationItem().rightBarButtonItem(), nullptr) << "the filter button is there";
    // With nothing chosen there is one run per category, in list order, and with no text the
    // filtered rows equal them.
    EXPECT_EQ(categoriesOf(listOf(screen.phrases())), categoryList());
    EXPECT_EQ(listOf(screen.filtredPhrases()), listOf(screen.phrases()));
    EXPECT_EQ(screen.phrases()[0]->sound(), "Greetings1");
    // The table shows every one of them.
    EXPECT_EQ(screen.searchTable()->numberOfRowsInSection(0), static_cast<int>(screen.phrases().size()));
}

TEST_F(SearchVCTest, OpensBeforeThePhraseFileIsReadAndAppliesWhatWasTypedMeanwhile)
{
    auto& screen = pushSearch();
    // The file's phrases can only reach the screen through the main loop, which has not run yet.
    ASSERT_FALSE(screen.hasLoadedPhrases());
    EXPECT_EQ(screen.navigationItem().title(), "Search");
    // Before loading, the table is empty and categories() returns the empty dictionary.
    EXPECT_EQ(screen.searchTable()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(screen.categories().empty());
    auto* bar = screen.searchBar();
    bar->setText("thank");
    screen.searchBarTextDidChange(*bar, "thank");
    // Text typed before loading finds nothing yet.
    EXPECT_TRUE(screen.filtredPhrases().empty());

    // After loading, the same text narrows the phrases with no further keystroke, because
    // didLoadContent reloads from the bar's text.
    ASSERT_TRUE(platform::spinUntil([&] { return screen.hasLoadedPhrases(); }));
    EXPECT_EQ(categoriesOf(listOf(screen.phrases())), categoryList());
    ASSERT_FALSE(screen.filtredPhrases().empty());
    // Fewer rows than all phrases, so the filter really narrowed them.
    EXPECT_LT(screen.filtredPhrases().size(), screen.phrases().size());
    for (auto& phrase : listOf(screen.filtredPhrases()))
        EXPECT_TRUE(platform::containsCaseInsensitive(*phrase->english(), "thank"));
    EXPECT_EQ(screen.searchTable()->numberOfRowsInSection(0),
              static_cast<int>(screen.filtredPhrases().size()));
}

TEST_F(SearchVCTest, SearchFindsEnglishTextInAnyCase)
{
    auto& screen = showSearch();
    auto countFor = [&](const std::string& text) {
        screen.filterPhrases(text);
        return screen.filtredPhrases().size();
    };
    auto found = countFor("hello");
    EXPECT_GT(found, 0u);
    // Changing the case gives the same count.
    EXPECT_EQ(countFor("HELLO"), found);
    EXPECT_EQ(countFor("HeLLo"), found);
    for (auto& phrase : listOf(screen.filtredPhrases()))
        EXPECT_TRUE(platform::containsCaseInsensitive(*phrase->english(), "hello"));
    EXPECT_EQ(countFor("你好"), 0u) << "the Chinese text is not searched";
    EXPECT_EQ(countFor("hǎo"), 0u) << "nor the pronunciation";
    EXPECT_EQ(countFor("zzqx"), 0u);
    EXPECT_EQ(screen.searchTable()->numberOfRowsInSection(0), 0);
    // Empty text brings back every chosen phrase, which is all of them since nothing is chosen.
    EXPECT_EQ(countFor(""), screen.phrases().size());
}

TEST_F(SearchVCTest, ChosenCategoriesComeInListOrderAsChips)
{
    auto& screen = showSearch();
    screen.filterPhrases("hello");
    // The duplicate stays in selectedCats and makes a third chip, but the phrases hold each
    // category once, in list order: Greetings before Food.
    screen.confirmSelectedCategories({"Food", "Greetings", "Food"});
    EXPECT_EQ(screen.selectedCats(), (std::vector<std::string>{"Food", "Greetings", "Food"}));
    EXPECT_EQ(soundsOf(listOf(screen.phrases())), soundsOf({"Greetings", "Food"}))
        << "each category once, in list order";
    // The earlier filterPhrases call set no bar text, and loadSearchPhrases reads the bar, so the
    // new choice shows unfiltered.
    EXPECT_EQ(listOf(screen.filtredPhrases()), listOf(screen.phrases()))
        << "a new choice shows its phrases unfiltered";
    EXPECT_EQ(screen.selectedCatsCollection()->numberOfItemsInSection(0), 3);

    // An empty choice brings back every phrase and removes every chip.
    screen.confirmSelectedCategories({});
    EXPECT_EQ(categoriesOf(listOf(screen.phrases())), categoryList());
    EXPECT_EQ(screen.selectedCatsCollection()->numberOfItemsInSection(0), 0);
}

// The search runs over every category's phrases; what it finds outside the chosen ones must not show.
TEST_F(SearchVCTest, TypingFindsOnlyThePhrasesOfTheChosenCategoriesInTheirOrder)
{
    auto& screen = showSearch();
    screen.confirmSelectedCategories({"Weather", "Greetings", "Food"});
    // One letter, a word, a prefix, empty text, a common word and text that matches nothing.
    for (const char* text : {"e", "the", "th", "", "you", "zzqx"}) {
        SCOPED_TRACE(std::string("search text \"") + text + "\"");
        screen.filterPhrases(text);
        PhraseList expected;
        // The expectation is a plain scan of the chosen phrases, so it checks both which rows the
        // search returns and their order.
        for (auto& phrase : listOf(screen.phrases())) {
            if (!*text || platform::containsCaseInsensitive(phrase->english().value_or(""), text))
                expected.push_back(phrase);
        }
        EXPECT_EQ(listOf(screen.filtredPhrases()), expected);
        EXPECT_EQ(screen.searchTable()->numberOfRowsInSection(0), static_cast<int>(expected.size()));
    }
}

// The bar keeps its text while categories are chosen and dropped; the list must keep answering it.
TEST_F(SearchVCTest, TheTypedTextNarrowsEveryNewChoiceOfCategories)
{
    auto& screen = showSearch();
    auto* bar = screen.searchBar();
    // The bar's own text is set, not just passed to filterPhrases, so that loadSearchPhrases
    // reapplies it.
    bar->setText("where");
    screen.searchBarTextDidChange(*bar, "where");
    auto expectOnlyMatches = [&](const char* what) {
        SCOPED_TRACE(what);
        PhraseList expected;
        for (auto& phrase : listOf(screen.phrases())) {
            if (platform::containsCaseInsensitive(phrase->english().value_or(""), "where"))
                expected.push_back(phrase);
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(listOf(screen.filtredPhrases()), expected);
        EXPECT_EQ(screen.searchTable()->numberOfRowsInSection(0), static_cast<int>(expected.size()));
    };
    // After each change of categories only rows matching "where" may show, and every case expects
    // at least one.
    screen.confirmSelectedCategories({"Driving", "Airport", "Places"});
    expectOnlyMatches("three categories chosen");
    // Drops Airport, the middle one of the three.
    screen.removeChip(1);
    expectOnlyMatches("one chip removed");
    screen.confirmSelectedCategories({});
    expectOnlyMatches("the choice cleared");
}

TEST_F(SearchVCTest, RemovingAChipDropsItsCategory)
{
    auto& screen = showSearch();
    screen.confirmSelectedCategories({"Greetings", "Weather", "Food"});
    // Lays out the strip so that the chip at item 1 exists as a cell.
    settle();
    auto* chip = dynamic_cast<CatFilterCell*>(
        screen.selectedCatsCollection()->cellForItemAtIndexPath(platform::IndexPath::forItem(1, 0)));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->catName()->text(), "Weather");
    // The cross runs the closure set in collectionViewCellForItemAtIndexPath, which removes
    // position 1.
    chip->crossBtnPressed();
    EXPECT_EQ(screen.selectedCats(), (std::vector<std::string>{"Greetings", "Food"}));
    EXPECT_EQ(soundsOf(listOf(screen.phrases())), soundsOf({"Greetings", "Food"}));
}

TEST_F(SearchVCTest, ChipsAreTheirTextPlus35WideAndTheStripFollowsThem)
{
    auto& screen = showSearch();
    // The first twelve categories, enough to need several lines of chips.
    std::vector<std::string> many(categoryList().begin(), categoryList().begin() + 12);
    screen.confirmSelectedCategories(many);
    settle();
    auto* chips = screen.selectedCatsCollection();
    auto& layout = chips->collectionViewLayout();
    auto size =
        screen.collectionViewLayoutSizeForItemAtIndexPath(*chips, layout, platform::IndexPath::forItem(0, 0));
    // 17 is the screen's search text size; the expected size is built the same way the screen
    // builds it.
    EXPECT_EQ(size, (platform::Size{measuredTextWidth("Greetings", condensedBoldFont(17), 30) + 35, 40}));
    ASSERT_NE(screen.filterViewHeight(), nullptr);
    EXPECT_GT(chips->contentSize().height, 40) << "twelve chips wrap onto several lines";
    // The observation copied the strip's content height into the constraint.
    EXPECT_EQ(screen.filterViewHeight()->constant(), chips->contentSize().height);
}

TEST_F(SearchVCTest, EveryChipShowsItsWholeNameBesideItsCross)
{
    auto& screen = showSearch();
    screen.confirmSelectedCategories(
        {"Greetings", "Common adjectives and adverbs", "Phone and internet", "Food"});
    settle();
    auto cells = screen.selectedCatsCollection()->visibleCells();
    ASSERT_EQ(cells.size(), 4u);
    for (auto* cell : cells) {
        auto* chip = dynamic_cast<CatFilterCell*>(cell);
        ASSERT_NE(chip, nullptr);
        auto* name = chip->catName();
        ASSERT_NE(name, nullptr);
        SCOPED_TRACE(name->text());
        // Each long name must fit without being cut short.
        EXPECT_FALSE(name->isTextTruncated());
        platform::Button* cross = nullptr;
        for (auto* view : chip->contentView().subviews()) {
            // The cross is found by its accessibility label among the chip's content subviews.
            if (view->accessibilityLabel() == "Remove")
                cross = dynamic_cast<platform::Button*>(view);
        }
        ASSERT_NE(cross, nullptr);
        // Lays out first so that the frames are final.
        chip->layoutIfNeeded();
        // Where the cross's picture is drawn, which is what may cover the name.
        auto drawn = cross->imageView().frame().offsetBy(cross->frame().x(), cross->frame().y());
        EXPECT_LE(name->frame().maxX(), drawn.minX()) << "the cross stays off the name";
        EXPECT_LE(drawn.maxX(), chip->bounds().width());
    }
}

TEST_F(SearchVCTest, OnAPadTheFilterTakesItsShareOfThePadsScreen)
{
    // The idiom and screen size are set before the screen exists, so its view takes the pad's
    // bounds.
    platform::Device::current().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    platform::Screen::main().setPortraitSize({768, 1024});
    auto& screen = showSearch();
    // Pressing the button sizes the popup again from the screen's current view frame.
    screen.filterBtnPressed();
    settle();
    auto frame = screen.multiSelectVC()->view().frame();
    EXPECT_DOUBLE_EQ(frame.width(), screen.view().frame().width() * 0.8);
    EXPECT_DOUBLE_EQ(frame.height(), screen.view().frame().height() * 0.7);
    EXPECT_GT(frame.width(), 600) << "not the phone's 300 x 422";
}

TEST_F(SearchVCTest, RowsAre150PointsAboveTheMeasuredTexts)
{
    auto& screen = showSearch();
    auto& phrase = *screen.filtredPhrases()[0];
    // Mirrors textWidth and the search text size, so the expectation is computed apart from the
    // screen's cache.
    double width = ScreenSize::width() - 60;
    auto font = condensedBoldFont(17);
    double expected = measuredTextHeight(*phrase.pronone(), font, width) +
                      measuredTextHeight(*phrase.chinese(), font, width) + 150;
    // Exact equality: the two measurements plus 150, with nothing else added.
    EXPECT_EQ(
        screen.tableViewHeightForRowAtIndexPath(*screen.searchTable(), platform::IndexPath::forRow(0, 0)),
        expected);
}

// What the app warms ahead is what result rows show: each label's text, in the label's font.
TEST_F(SearchVCTest, TheTextWarmUpCoversEveryCharacterOfAResultRowInItsLabelsFont)
{
    auto& screen = showSearch();
    // Samples come from the characters of every category in the JSON, the same text the rows show.
    auto samples =
        PhraseTextWarmUp::samplesOf(PhraseTextWarmUp::charactersOf(*JsonManager::shared().loadCategories()));
    // Rows of several categories, with tone-marked pinyin and Chinese punctuation.
    for (int row : {0, 100, 400, 620}) {
        SCOPED_TRACE(row);
        auto* cell = dynamic_cast<SearchPhraseCell*>(screen.tableViewCellForRowAtIndexPath(
            *screen.searchTable(), platform::IndexPath::forRow(row, 0)));
        ASSERT_NE(cell, nullptr);
        for (auto* label : {cell->category(), cell->english(), cell->chinese(), cell->pronone()}) {
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->text().empty());
            EXPECT_TRUE(isWarmedUp(samples, *label)) << label->text();
        }
    }
}

TEST_F(SearchVCTest, ResultButtonsPlayTheirPhraseAndRowTapsOnlyDeselect)
{
    auto& screen = showSearch();
    // Only Weather is chosen, so row 1 is Weather's second phrase.
    screen.confirmSelectedCategories({"Weather"});
    auto* cell = dynamic_cast<SearchPhraseCell*>(
        screen.tableViewCellForRowAtIndexPath(*screen.searchTable(), platform::IndexPath::forRow(1, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->category()->text(), "Weather");
    // The slow button plays at half rate; the player's file and rate are read through sound().
    cell->slowplay();
    ASSERT_NE(screen.sound(), nullptr);
    EXPECT_EQ(screen.sound()->path().filename(), "weather2.mp3");
    EXPECT_EQ(screen.sound()->rate(), 0.5);

    auto* table = screen.searchTable();
    table->selectRowAtIndexPath(platform::IndexPath::forRow(0, 0), false,
                                platform::TableViewScrollPosition::None);
    // The delegate call deselects the row the table had selected.
    screen.tableViewDidSelectRowAtIndexPath(*table, platform::IndexPath::forRow(0, 0));
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(SearchVCTest, TheScreenCanGoWhileItsChipStripLives)
{
    auto& navigation = showHomeStack();
    auto screen = instantiate<SearchVC>("SearchVC");
    // Loads the view, so viewDidLoad wires the strip to the screen.
    screen->view();
    // The strip outlives the screen here: it must forget the screen (data source, delegate and its
    // content-size observer) instead of calling into it.
    auto strip = screen->selectedCatsCollection()->removeFromSuperview();
    auto& chips = static_cast<platform::CollectionView&>(*strip);
    ASSERT_EQ(chips.dataSource(), static_cast<platform::CollectionViewDataSource*>(screen.get()));
    ASSERT_EQ(chips.collectionDelegate(), static_cast<platform::CollectionViewDelegate*>(screen.get()));
    // Destroying the screen must clear the strip's data source and delegate.
    screen.reset();
    EXPECT_EQ(chips.dataSource(), nullptr);
    EXPECT_EQ(chips.collectionDelegate(), nullptr);
    // A content-size change and a layout after that must not reach the screen; the observation
    // ended with it.
    chips.setContentSize({375, 120});
    chips.layoutIfNeeded();
    (void)navigation;
}

TEST_F(SearchVCTest, TypingFiltersAndTheBarsButtonsOnlyCloseTheKeyboard)
{
    auto& screen = showSearch();
    auto* bar = screen.searchBar();
    ASSERT_NE(bar, nullptr);
    // viewDidLoad made the screen the bar's delegate.
    EXPECT_EQ(bar->delegate(), &screen);
    bar->setText("thank");
    screen.searchBarTextDidChange(*bar, "thank");
    auto found = screen.filtredPhrases().size();
    EXPECT_GT(found, 0u);
    EXPECT_LT(found, screen.phrases().size());
    // Both buttons leave the text and the results as they were.
    screen.searchBarSearchButtonClicked(*bar);
    screen.searchBarCancelButtonClicked(*bar);
    EXPECT_EQ(bar->text(), "thank");
    EXPECT_EQ(screen.filtredPhrases().size(), found);
}

TEST_F(SearchVCTest, CategoryFilterFromOpeningToChips)
{
    auto& screen = showSearch();
    auto* filter = screen.multiSelectVC();
    ASSERT_NE(filter, nullptr);
    // The popup holds one model per category.
    ASSERT_EQ(filter->dataArray().size(), categoryList().size());
    EXPECT_EQ(filter->titleLabel()->text(), "Select categories");
    auto modelNamed = [&](const std::string& name) {
        for (auto& model : filter->dataArray()) {
            if (model->title() == name)
                return model;
        }
        return std::shared_ptr<toolkit::SPMultiSelectModel>();
    };
    auto tap = [&](const std::string& name) {
        auto model = modelNamed(name);
        ASSERT_TRUE(model);
        // A tap is simulated through the popup's own row selection, at the row equal to the
        // model's id.
        filter->tableViewDidSelectRowAtIndexPath(
            *filter->tableView(), platform::IndexPath::forRow(static_cast<int>(model->multiSelectId()), 0));
    };
    auto selectedTitles = [&] {
        std::vector<std::string> titles;
        for (auto& model : filter->dataArray()) {
            if (model->isSelected())
                titles.push_back(model->title());
        }
        return titles;
    };

    // Open the filter: the popup bounces in over the screen.
    screen.filterBtnPressed();
    settle();
    auto* popup = filter->popupView();
    ASSERT_NE(popup, nullptr);
    // The show and dismiss types were set by filterBtnPressed.
    EXPECT_TRUE(popup->isShowing());
    EXPECT_EQ(popup->showType(), toolkit::SPPopupViewShowTypeBounceIn);
    EXPECT_EQ(popup->dismissType(), toolkit::SPPopupViewDismissTypeBounceOut);

    // Tick, then cancel: nothing is chosen and nothing changes on the screen.
    tap("Food");
    // Cancel takes the popup away and leaves nothing ticked or chosen.
    filter->cancelButtonTapped();
    settle();
    EXPECT_EQ(popup->superview(), nullptr);
    EXPECT_TRUE(selectedTitles().empty());
    EXPECT_TRUE(screen.selectedCats().empty());
    EXPECT_EQ(categoriesOf(listOf(screen.phrases())), categoryList());

    // Tick two, then select: chips in list order, results narrowed to them.
    screen.filterBtnPressed();
    settle();
    tap("Weather");
    tap("Greetings");
    // Confirm hands back the ticked titles in list order, Greetings before Weather, whatever order
    // they were ticked in.
    filter->confirmButtonTapped();
    settle();
    EXPECT_EQ(screen.selectedCats(), (std::vector<std::string>{"Greetings", "Weather"}));
    EXPECT_EQ(screen.selectedCatsCollection()->numberOfItemsInSection(0), 2);
    EXPECT_EQ(soundsOf(listOf(screen.phrases())), soundsOf({"Greetings", "Weather"}));

    // Remove the first chip: its category leaves the results and is unticked in the popup.
    auto* chip = dynamic_cast<CatFilterCell*>(
        screen.selectedCatsCollection()->cellForItemAtIndexPath(platform::IndexPath::forItem(0, 0)));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->catName()->text(), "Greetings");
    // The cross also unticks Greetings in the popup's models, so only Weather stays ticked.
    chip->crossBtnPressed();
    EXPECT_EQ(screen.selectedCats(), (std::vector<std::string>{"Weather"}));
    EXPECT_EQ(soundsOf(listOf(screen.phrases())), soundsOf({"Weather"}));
    EXPECT_EQ(selectedTitles(), (std::vector<std::string>{"Weather"}));

    // Typing narrows within the chosen category only.
    screen.filterPhrases("zzzz-no-such-text");
    EXPECT_TRUE(screen.filtredPhrases().empty());
}
