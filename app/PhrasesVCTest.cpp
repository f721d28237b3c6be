/*
 * Drives `PhrasesVC` through the app's storyboard on the test screen set up by `ScreenTest`.
 * `showPhrases` pushes a screen onto the home stack without animation and settles it, and the
 * helpers call the screen's data-source and delegate methods directly to get filled cells and row
 * heights. Audio is checked through the events of the recording output, and the layout through the
 * "themeCell" default, which the fixture clears before and after each test. The tests cover the
 * title, both layouts and their colours, the row heights, the text warm-up, playback, row taps and
 * leaving the screen with or without a ready interstitial.
 */
#include "app/PhrasesVC.h"

#include "ads/formats/DVAInterstitialViewController.h"
#include "ads/loading/DVASlot.h"
#include "app/JsonManager.h"
#include "app/PhraseCell.h"
#include "app/ScreenTestSupport.h"
#include "app/TextMeasure.h"

using namespace app;
using Kind = platform::AudioEvent::Kind;

namespace {

class PhrasesVCTest : public ScreenTest {
protected:
    // The phrases are set before the push because loading the view reads them for the title and
    // the warm-up.
    PhrasesVC& showPhrases(std::optional<PhraseList> phrases)
    {
        auto& navigation = showHomeStack();
        m_navigation = &navigation;
        auto screen = instantiate<PhrasesVC>("PhrasesVC");
        screen->setPhrases(std::move(phrases));
        auto& shown = *screen;
        navigation.pushViewController(std::move(screen), false);
        settle();
        return shown;
    }

    // Reads the bundled phrase file again on each call; `at` throws if the file has no "Greetings"
    // category.
    static PhraseList greetings()
    {
        auto categories = JsonManager::shared().loadCategories();
        return *categories->at("Greetings").phrases();
    }

    // Builds a phrase from a dictionary keyed like the phrase file, in the "Greetings" category at
    // the given index.
    static std::shared_ptr<const Phrase> phrase(std::string english, std::string chinese,
                                                std::string pronunciation, std::size_t index = 0)
    {
        platform::Dictionary entry{
            {"English", english}, {"Chinese", chinese}, {"Pronunciation", pronunciation}};
        return std::make_shared<const Phrase>(entry, "Greetings", index);
    }

    static double height(PhrasesVC& screen, int row)
    {
        // Calls the delegate method directly, at section 0.
        return screen.tableViewHeightForRowAtIndexPath(*screen.phraresTable(),
                                                       platform::IndexPath::forRow(row, 0));
    }

    PhraseCell& cellAt(PhrasesVC& screen, int row)
    {
        // Calls the data source directly, so each call fills a cell for the row as the table
        // would.
        auto* cell = dynamic_cast<PhraseCell*>(screen.tableViewCellForRowAtIndexPath(
            *screen.phraresTable(), platform::IndexPath::forRow(row, 0)));
        EXPECT_NE(cell, nullptr);
        return *cell;
    }

    std::vector<Kind> audioKinds() const
    {
        std::vector<Kind> kinds;
        for (auto& event : m_audio->events())
            kinds.push_back(event.kind);
        return kinds;
    }

    // Points into the stack that the window owns, so it is valid only while the window exists.
    platform::NavigationController* m_navigation{nullptr};
};

} // namespace

TEST_F(PhrasesVCTest, ShowsTheCategoryInTheDefaultLayout)
{
    auto& screen = showPhrases(greetings());
    EXPECT_EQ(screen.navigationItem().title(), "Greetings");
    EXPECT_EQ(screen.themeCell(), "PhraseCell");
    EXPECT_EQ(screen.cellBgColor(), platform::Color::whiteColor());
    // The row count has to match the category's full phrase list.
    EXPECT_EQ(screen.phraresTable()->numberOfRowsInSection(0), static_cast<int>(greetings().size()));
    auto& cell = cellAt(screen, 0);
    EXPECT_EQ(cell.reuseIdentifier(), "PhraseCell");
    EXPECT_EQ(cell.english()->text(), "Hello.");
    EXPECT_EQ(cell.chinese()->text(), "你好！");
    EXPECT_FALSE(cell.pronone()->text().empty());
    EXPECT_EQ(cell.backgroundColor(), platform::Color::whiteColor());
}

TEST_F(PhrasesVCTest, DefaultRowsAreMeasuredFromTheChineseAndThePronunciation)
{
    // The long Chinese text has to wrap, so its row comes out taller, while 400 'x's of English
    // must leave the height unchanged.
    std::string longChinese = "我想去火车站，请问坐哪路公共汽车最方便，大概需要多长时间才能到达那里？";
    std::string longEnglish(400, 'x');
    auto& screen = showPhrases(PhraseList{phrase("Hello.", "你好！", "Nǐ hǎo!"),
                                          phrase("Hello.", longChinese, "Nǐ hǎo!"),
                                          phrase(longEnglish, "你好！", "Nǐ hǎo!")});
    auto& cell = cellAt(screen, 0);
    // The same formula the screen uses, so the comparison can be exact.
    double width = ScreenSize::width() - 40;
    EXPECT_EQ(height(screen, 0), measuredTextHeight("你好！", cell.chinese()->font(), width) + 100 +
                                     measuredTextHeight("Nǐ hǎo!", cell.pronone()->font(), width));
    EXPECT_GT(height(screen, 1), height(screen, 0));
    EXPECT_EQ(height(screen, 2), height(screen, 0)) << "the English text does not enter the height";
}

// What the screen lays out and draws as it loads is what its rows show: each label's text in the
// label's font, in the layout it opens in.
TEST_F(PhrasesVCTest, TheTextWarmedAsItLoadsCoversEveryLabelOfItsRowsInItsFont)
{
    // Each pass stores the layout before the screen loads, so the warm-up samples come from that
    // layout's fonts.
    for (const char* layout : {PhrasesVC::defaultLayout, PhrasesVC::alternativeLayout}) {
        SCOPED_TRACE(layout);
        platform::UserDefaults::standard().setStringForKey(layout, "themeCell");
        auto& screen = showPhrases(greetings());
        auto samples = screen.rowTextSamples();
        for (int row = 0; row < static_cast<int>(greetings().size()); ++row) {
            auto& cell = cellAt(screen, row);
            EXPECT_EQ(cell.reuseIdentifier(), layout);
            for (auto* label : {cell.english(), cell.chinese(), cell.pronone()}) {
                ASSERT_NE(label, nullptr);
                EXPECT_FALSE(label->text().empty());
                // Each character of the label's text has to appear in a shown sample with that
                // label's font.
                EXPECT_TRUE(isWarmedUp(samples, *label)) << label->text();
            }
        }
    }
}

TEST_F(PhrasesVCTest, LayoutToggleSwitchesRemembersAndSwitchesBack)
{
    auto& screen = showPhrases(greetings());
    // The same components as `alternativeBackgroundColor`.
    auto grey = platform::Color(210.0f / 255.0f, 211.0f / 255.0f, 214.0f / 255.0f, 1.0);
    screen.rightBtnPressed();
    EXPECT_EQ(screen.themeCell(), "PhraseCell3");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("themeCell"), "PhraseCell3");
    EXPECT_EQ(screen.view().backgroundColor(), grey);
    EXPECT_EQ(height(screen, 0), 250);
    auto& cell = cellAt(screen, 0);
    EXPECT_EQ(cell.reuseIdentifier(), "PhraseCell3");
    EXPECT_EQ(cell.backgroundColor(), grey);

    // Every later phrase list opens in the layout chosen last.
    auto later = instantiate<PhrasesVC>("PhrasesVC");
    later->setPhrases(greetings());
    // Touching the view loads it, which runs `viewDidLoad` without pushing the screen.
    later->view();
    EXPECT_EQ(later->themeCell(), "PhraseCell3");
    EXPECT_EQ(later->view().backgroundColor(), grey);

    // A second press brings back the default identifier, the stored value and the white colour.
    screen.rightBtnPressed();
    EXPECT_EQ(screen.themeCell(), "PhraseCell");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("themeCell"), "PhraseCell");
    EXPECT_EQ(screen.view().backgroundColor(), platform::Color::whiteColor());
    EXPECT_EQ(cellAt(screen, 0).reuseIdentifier(), "PhraseCell");
}

// Every phrase of the file shows whole in either layout on the smallest phone: long Chinese text and
// pinyin shrink to fit the card's one line rather than being cut.
TEST_F(PhrasesVCTest, EveryPhraseShowsWholeInBothLayoutsOnASmallPhone)
{
    // The size is set before the screen is shown, so both `ScreenSize::width()` and the measured
    // heights follow it.
    platform::Screen::main().setPortraitSize({320, 568});
    PhraseList all;
    auto categories = JsonManager::shared().loadCategories();
    // Phrases from every category of the file.
    for (auto& [name, category] : *categories)
        all.insert(all.end(), category.phrases()->begin(), category.phrases()->end());
    auto& screen = showPhrases(all);
    for (int layout = 0; layout < 2; ++layout) {
        for (int row = 0; row < static_cast<int>(all.size()); ++row) {
            auto& cell = cellAt(screen, row);
            // The cell is given the row height the screen computes, so truncation tests that
            // height against the layout.
            cell.setFrame({0, 0, 320, height(screen, row)});
            cell.layoutIfNeeded();
            for (auto* label : {cell.chinese(), cell.pronone(), cell.english()}) {
                ASSERT_NE(label, nullptr);
                EXPECT_FALSE(label->isTextTruncated())
                    << screen.themeCell().value_or("") << ": " << label->text();
            }
        }
        // Toggles after the first pass, so the second pass checks the alternative layout.
        screen.rightBtnPressed();
    }
}

TEST_F(PhrasesVCTest, AnUnknownStoredLayoutOpensTheDefault)
{
    // A value that neither layout uses.
    platform::UserDefaults::standard().setStringForKey("PhraseCell7", "themeCell");
    auto& screen = showPhrases(greetings());
    EXPECT_EQ(screen.themeCell(), "PhraseCell");
    EXPECT_EQ(cellAt(screen, 0).reuseIdentifier(), "PhraseCell");
}

TEST_F(PhrasesVCTest, NoPhrasesMeansNoTitleAndNoRows)
{
    // No list and an empty list must both give an empty title and zero rows.
    for (auto phrases : {std::optional<PhraseList>(), std::optional<PhraseList>(PhraseList{})}) {
        auto& screen = showPhrases(phrases);
        EXPECT_EQ(screen.navigationItem().title(), "");
        EXPECT_EQ(screen.phraresTable()->numberOfRowsInSection(0), 0);
    }
}

TEST_F(PhrasesVCTest, PlayButtonsPlayTheCellsPhraseAndKeepOnlyTheLatestPlayer)
{
    auto& screen = showPhrases(greetings());
    auto& cell = cellAt(screen, 2);
    // The third row's recording should play at rate 1.0 and volume 1.0, as a single Play event.
    cell.playSound();
    ASSERT_NE(screen.sound(), nullptr);
    EXPECT_EQ(screen.sound()->path().filename(), "greetings3.mp3");
    ASSERT_EQ(audioKinds(), (std::vector{Kind::Play}));
    EXPECT_EQ(m_audio->events()[0].rate, 1.0);
    EXPECT_EQ(m_audio->events()[0].volume, 1.0);
    platform::AudioPlayer* first = screen.sound();

    // The same phrase at half speed: its player is stopped and turned to the new speed, not opened anew.
    m_audio->clearEvents();
    // Slow play reuses the same player, stops it, prepares it again and plays it at rate 0.5 and
    // volume 0.75.
    cell.slowplay();
    EXPECT_EQ(screen.sound(), first);
    EXPECT_EQ(audioKinds(), (std::vector{Kind::Stop, Kind::Prepare, Kind::Play}));
    EXPECT_EQ(m_audio->events()[2],
              (platform::AudioEvent{Kind::Play, screen.sound()->path().string(), 0.5, 0.75}));

    // And back at normal speed and full volume.
    m_audio->clearEvents();
    // Going back to normal speed needs only a Stop and a Play, at rate 1.0 and volume 1.0.
    cell.playSound();
    EXPECT_EQ(screen.sound(), first);
    EXPECT_EQ(audioKinds(), (std::vector{Kind::Stop, Kind::Play}));
    EXPECT_EQ(m_audio->events()[1],
              (platform::AudioEvent{Kind::Play, screen.sound()->path().string(), 1.0, 1.0}));

    // Another phrase gets a player of its own.
    cellAt(screen, 0).playSound();
    EXPECT_EQ(screen.sound()->path().filename(), "greetings1.mp3");
}

TEST_F(PhrasesVCTest, ATapOnARowDoesNothing)
{
    auto& screen = showPhrases(greetings());
    // Selecting a row must neither navigate nor play anything.
    screen.tableViewDidSelectRowAtIndexPath(*screen.phraresTable(), platform::IndexPath::forRow(0, 0));
    settle();
    EXPECT_EQ(m_navigation->topViewController(), &screen);
    EXPECT_TRUE(m_audio->events().empty());
}

TEST_F(PhrasesVCTest, BackLeavesWhenNoInterstitialIsReady)
{
    auto& screen = showPhrases(greetings());
    ASSERT_NE(screen.navigationItem().leftBarButtonItem(), nullptr);
    // Stdout is captured because the banner's report can appear at once when the home screen
    // returns.
    testing::internal::CaptureStdout();
    screen.leftBarBtnPressed();
    // The home screen coming back loads its banner, which may report at once.
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("not ready\n"));
    settle();
    // Only the home screen is left on the stack.
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
}

TEST_F(PhrasesVCTest, BackShowsAReadyInterstitialOnceThenLeaves)
{
    auto& screen = showPhrases(greetings());
    // Without an ad server the interstitial's load fails; here its slot ends its road with an ad, as
    // it does against a server.
    auto* interstitial = screen.interstitial();
    ASSERT_TRUE(interstitial && interstitial->slot());
    EXPECT_FALSE(interstitial->isReady());
    // The slot is driven by hand through its load-finished steps, so the interstitial becomes
    // ready without a server.
    interstitial->slot()->finishedLoadingAdResponse(std::make_shared<ads::DVAAd>());
    interstitial->slot()->didReceiveValidAd();
    ASSERT_TRUE(interstitial->isReady());

    // The first back press presents the ad while the phrase screen stays on top of the stack.
    screen.leftBarBtnPressed();
    settle();
    ASSERT_NE(screen.presentedViewController(), nullptr) << "the ad covers the screen";
    EXPECT_EQ(screen.presentedViewController(), interstitial->viewController().get());
    EXPECT_EQ(m_navigation->topViewController(), &screen);

    // Closing the ad dismisses it; only the second back press leaves the screen.
    interstitial->viewController()->closeButton()->sendActionsForControlEvents(
        platform::ControlEvents::TouchUpInside);
    settle();
    EXPECT_EQ(screen.presentedViewController(), nullptr);
    testing::internal::CaptureStdout();
    screen.leftBarBtnPressed();
    // The home screen coming back loads its banner, which may report at once.
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("not ready\n"));
    settle();
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
}
