/*
 * Tests the home screen through a shown home stack: the grid's item count, layout, names and
 * icons, the pushes from a selection and from the magnifier, the menu icon's pixel rows, and the
 * banner's life across ad arrival, failure, reappearance and full-screen presentations. showHome
 * keeps the navigation controller so a test can read what was pushed onto it. Each action is
 * followed by settle() before its effects are checked. Several tests capture stdout to match the
 * lines printed by the banner callbacks, by a selection and by loading the phrase file.
 */
#include "app/HomeVC.h"

#include "app/CategoryCell.h"
#include "app/CategoryList.h"
#include "app/PhrasesVC.h"
#include "app/ScreenTestSupport.h"
#include "app/SearchVC.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/LayoutConstraint.h"

#include <filesystem>

using namespace app;

namespace {

class HomeVCTest : public ScreenTest {
protected:
    // Stores the navigation controller in m_navigation so tests can read its top screen after a
    // push. EXPECT_NE is used here because gtest's ASSERT macros only compile in functions
    // returning void.
    HomeVC& showHome()
    {
        auto& navigation = showHomeStack();
        m_navigation = &navigation;
        auto* home = dynamic_cast<HomeVC*>(navigation.topViewController());
        EXPECT_NE(home, nullptr);
        return *home;
    }

    // Counts only direct subviews that are banners, so a count of 1 after several appearances
    // shows each old banner was removed rather than stacked.
    static int bannersIn(platform::View& view)
    {
        int count = 0;
        for (auto* subview : view.subviews())
            count += dynamic_cast<ads::DVABannerView*>(subview) != nullptr;
        return count;
    }

    // The banner's slot reports its ad loaded, as it does once the ad's page has finished loading.
    static void deliverAd(ads::DVABannerView& banner) { banner.slotFinishedLoadingAdContent(banner.slot()); }

    // Appears again, as after coming back from a pushed screen.
    void reappear(HomeVC& home)
    {
        home.viewWillAppear(false);
        settle();
    }

    platform::NavigationController* m_navigation{nullptr};
};

} // namespace

TEST_F(HomeVCTest, GridShowsEveryCategoryTwoToARow)
{
    auto& home = showHome();
    auto* grid = home.categoryCollectionView();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(home.navigationItem().title(), "Tonal Phrases");
    EXPECT_EQ(grid->numberOfItemsInSection(0), 52);
    auto first = grid->frameForItemAtIndexPath(platform::IndexPath::forItem(0, 0));
    auto second = grid->frameForItemAtIndexPath(platform::IndexPath::forItem(1, 0));
    // Each item is half the grid's width and 110 tall, so two share a row; a 320-wide grid, for
    // example, gives items of 160 by 110.
    EXPECT_EQ(first.size, (platform::Size{grid->frame().size.width / 2, 110}));
    EXPECT_EQ(second.origin.y, first.origin.y) << "two items share a row";
    EXPECT_EQ(second.origin.x, first.origin.x + first.size.width);

    auto* cell =
        dynamic_cast<CategoryCell*>(grid->cellForItemAtIndexPath(platform::IndexPath::forItem(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->catName()->text(), "Greetings");
    // The icon is looked up by the category's name in lower case; here "Greetings" gives
    // "greetings".
    EXPECT_EQ(cell->catLogo()->image(), platform::Image::named("greetings"));
    // Without this, two null images would satisfy the comparison above.
    EXPECT_NE(cell->catLogo()->image(), nullptr);
}

// The menu button's bars lie on whole pixels at every scale: a bar straddling a pixel edge shows as a
// blurred band beside its crisp neighbour.
TEST_F(HomeVCTest, TheMenuButtonsBarsAreEquallySharpAtEveryScale)
{
    // Both the 1x and 2x assets are checked, since each scale is drawn from its own file.
    for (const char* file : {"left-menu.png", "left-menu@2x.png"}) {
        SCOPED_TRACE(file);
        auto image = platform::Image::createWithContentsOfFile(std::filesystem::path(TPC_BUNDLE_DIR) /
                                                               "images" / file);
        ASSERT_FALSE(image.isError());
        auto size = (*image)->size();
        // Pixel dimensions are the point size times the image's scale.
        auto width = static_cast<std::size_t>(size.width * (*image)->scale());
        auto height = static_cast<std::size_t>(size.height * (*image)->scale());
        auto pixels = platform::premultipliedRGBAPixels(**image);
        // Four bytes per pixel, in RGBA order, so the alpha byte sits at offset 3.
        ASSERT_EQ(pixels.size(), width * height * 4);
        // Down the middle column: rows either clear or fully lit, the lit ones in three equal bars.
        std::vector<int> bars;
        bool inBar = false;
        for (std::size_t row = 0; row < height; ++row) {
            // Picks the alpha byte of the middle column; for example, with width 44 and row 2 the
            // index is (88 + 22) * 4 + 3 = 443.
            auto alpha = pixels[(row * width + width / 2) * 4 + 3];
            EXPECT_TRUE(alpha == 0 || alpha == 255) << "row " << row << " is half lit";
            bool lit = alpha == 255;
            // A lit row after a clear one starts a new bar, and each following lit row lengthens
            // it, so `bars` ends up holding one height per bar.
            if (lit && !inBar)
                bars.push_back(0);
            if (lit)
                ++bars.back();
            inBar = lit;
        }
        ASSERT_EQ(bars.size(), 3u);
        EXPECT_EQ(bars[0], bars[1]);
        EXPECT_EQ(bars[1], bars[2]);
    }
}

TEST_F(HomeVCTest, EveryCategoryNameShowsWholeOnASmallPhone)
{
    // The narrow portrait size is set before the screen is shown so the grid is laid out at that
    // width.
    platform::Screen::main().setPortraitSize({320, 568});
    auto& home = showHome();
    auto* grid = home.categoryCollectionView();
    for (int item = 0; item < grid->numberOfItemsInSection(0); ++item) {
        auto indexPath = platform::IndexPath::forItem(item, 0);
        // Cells come from the data source rather than the grid, so all 52 are built, not just the
        // visible ones. Each is then given its item's frame, because a cell built this way has not
        // been placed.
        auto* cell = dynamic_cast<CategoryCell*>(home.collectionViewCellForItemAtIndexPath(*grid, indexPath));
        ASSERT_NE(cell, nullptr);
        cell->setFrame(grid->frameForItemAtIndexPath(indexPath));
        cell->layoutIfNeeded();
        EXPECT_FALSE(cell->catName()->isTextTruncated()) << cell->catName()->text();
    }
}

TEST_F(HomeVCTest, IconOfANameWithCapitalsAndSpacesIsLookedUpLowerCased)
{
    auto& home = showHome();
    auto& list = categoryList();
    // The row is found from the category list rather than hard-coded, so the test follows the
    // list's order.
    int row = static_cast<int>(std::ranges::find(list, "Family members") - list.begin());
    auto* grid = home.categoryCollectionView();
    auto* cell = dynamic_cast<CategoryCell*>(
        home.collectionViewCellForItemAtIndexPath(*grid, platform::IndexPath::forItem(row, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->catName()->text(), "Family members");
    // Only the case changes; the space stays, giving "family members".
    EXPECT_EQ(cell->catLogo()->image(), platform::Image::named("family members"));
}

TEST_F(HomeVCTest, SelectingACategoryPushesItsPhrases)
{
    auto& home = showHome();
    // Selecting a category prints the category list, so stdout is captured around the selection.
    testing::internal::CaptureStdout();
    home.collectionViewDidSelectItemAtIndexPath(*home.categoryCollectionView(),
                                                platform::IndexPath::forItem(2, 0));
    auto console = testing::internal::GetCapturedStdout();
    settle();
    // rfind with position 0 only matches at the start, making this a starts-with check; item 2 is
    // the list's third name, "Emergency".
    EXPECT_EQ(console.rfind("[\"Greetings\", \"Common\", \"Emergency\"", 0), 0u) << console;
    auto* phrases = dynamic_cast<PhrasesVC*>(m_navigation->topViewController());
    ASSERT_NE(phrases, nullptr);
    ASSERT_TRUE(phrases->phrases());
    EXPECT_FALSE(phrases->phrases()->empty());
    // Each phrase pushed carries its category's name, and the pushed screen takes that name as its
    // title.
    EXPECT_EQ(phrases->phrases()->front()->category(), "Emergency");
    EXPECT_EQ(phrases->navigationItem().title(), "Emergency");
}

TEST_F(HomeVCTest, MagnifierPushesTheSearchScreen)
{
    auto& home = showHome();
    home.rightBtnPressed();
    settle();
    EXPECT_NE(dynamic_cast<SearchVC*>(m_navigation->topViewController()), nullptr);
}

TEST_F(HomeVCTest, BannerJoinsTheViewOnlyWhenAnAdArrives)
{
    auto& home = showHome();
    ASSERT_NE(home.ads(), nullptr);
    EXPECT_EQ(home.ads()->adUnitID(), bannerAdUnitID());
    // The banner is requested at 375 by 60 points, which is the height the strip opens to later.
    EXPECT_EQ(home.ads()->adSize(), ads::DVAMakeAdSizeFromCGSize({375, 60}));
    // Without an ad server nothing arrives, so the banner is not yet in the view and the strip
    // stays closed at height 0.
    EXPECT_EQ(bannersIn(home.view()), 0) << "without an ad server no ad arrives";
    ASSERT_NE(home.bannerHeight(), nullptr);
    EXPECT_EQ(home.bannerHeight()->constant(), 0);

    testing::internal::CaptureStdout();
    deliverAd(*home.ads());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "adViewDidReceiveAd\n");
    settle();
    EXPECT_EQ(home.bannerHeight()->constant(), 60);
    EXPECT_EQ(home.ads()->superview(), &home.view());
    auto frame = home.ads()->frame();
    EXPECT_EQ(frame.size, (platform::Size{375, 60}));
    EXPECT_EQ(frame.origin.x, 0);
    // The banner's bottom edge sits 5 points above the bottom of the view.
    EXPECT_EQ(frame.origin.y + frame.size.height, home.view().bounds().size.height - 5);

    testing::internal::CaptureStdout();
    home.ads()->slotDidFailToLoadAdContentWithError(
        home.ads()->slot(), platform::Error("com.doruva.ads", 1, "Request Error: No ad to show."));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "adView:didFailToReceiveAdWithError: Request Error: No ad to show.\n");
    // A failure closes the strip again, even after an earlier ad opened it.
    EXPECT_EQ(home.bannerHeight()->constant(), 0);

    deliverAd(*home.ads());
    EXPECT_EQ(home.bannerHeight()->constant(), 60) << "a later receipt opens the strip again";
    // Leaving the app for the ad closes the strip, and presenting the ad's screen opens it again.
    home.adViewWillLeaveApplication(*home.ads());
    EXPECT_EQ(home.bannerHeight()->constant(), 0);
    home.adViewWillPresentScreen(*home.ads());
    EXPECT_EQ(home.bannerHeight()->constant(), 60);
}

TEST_F(HomeVCTest, WithoutAnAdServerEveryAppearancesBannerFailsAndTheStripStaysClosed)
{
    testing::internal::CaptureStdout();
    auto& home = showHome();
    // reappear requests a new banner, which also fails. The second search starts past the first
    // match, so it only succeeds on a second failure line.
    reappear(home);
    auto output = testing::internal::GetCapturedStdout();
    auto first = output.find("adView:didFailToReceiveAdWithError: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(output.find("adView:didFailToReceiveAdWithError: ", first + 1), std::string::npos)
        << "the banner of the second appearance fails too";
    EXPECT_EQ(bannersIn(home.view()), 0);
    EXPECT_EQ(home.bannerHeight()->constant(), 0);
}

TEST_F(HomeVCTest, AppearancesReplaceTheBannerWithoutPilingUp)
{
    auto& home = showHome();
    deliverAd(*home.ads());
    ASSERT_EQ(bannersIn(home.view()), 1);
    // The constraint count with one banner is the baseline; if a replaced banner's constraints
    // stayed behind, the count would grow with each appearance.
    auto constraintsWithOneBanner = home.view().constraints().size();
    // A weak pointer lets the test see whether the first banner was destroyed, without keeping it
    // alive.
    platform::WeakPtr<ads::DVABannerView> first(home.ads());

    for (int appearance = 0; appearance < 3; ++appearance) {
        reappear(home);
        deliverAd(*home.ads());
    }
    EXPECT_FALSE(first) << "the banner replaced leaves the view";
    EXPECT_EQ(bannersIn(home.view()), 1);
    EXPECT_EQ(home.view().constraints().size(), constraintsWithOneBanner);

    // The banner reloads by itself: its next ad brings it to the front without new constraints.
    deliverAd(*home.ads());
    EXPECT_EQ(home.view().constraints().size(), constraintsWithOneBanner);
    // The last subview is the front-most one.
    EXPECT_EQ(home.view().subviews().back(), home.ads());
}

// An interstitial, an expanded ad or the in-app browser closing over the screen uncovers it: the
// banner (an expanded one among them) comes back as it was, and only a new appearance replaces it.
TEST_F(HomeVCTest, AFullScreenPresentationClosingLeavesTheBannerAsItWas)
{
    auto& home = showHome();
    deliverAd(*home.ads());
    platform::WeakPtr<ads::DVABannerView> banner(home.ads());
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        // A plain view controller is presented modally, both without and with animation. Its
        // dismissal must not count as a new appearance that replaces the banner.
        home.presentViewController(std::make_shared<platform::ViewController>(), animated);
        settle();
        EXPECT_FALSE(home.isAppeared());
        home.dismissViewControllerAnimated(animated);
        settle();
        EXPECT_TRUE(home.isAppeared());
        EXPECT_EQ(home.ads(), banner.get());
        EXPECT_EQ(bannersIn(home.view()), 1);
    }
    // A push followed by a pop does count as a new appearance, so the old banner is gone and a new
    // one is in place.
    home.rightBtnPressed();
    settle();
    m_navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(banner) << "coming back from a pushed screen brings a new banner";
    EXPECT_NE(home.ads(), nullptr);
}

TEST_F(HomeVCTest, ABannerReplacedBeforeItsAdArrivesNoLongerReports)
{
    auto& home = showHome();
    // The banner that replaced this one is destroyed after a single reappearance, before any ad
    // arrived for it.
    auto replaced = std::make_unique<platform::WeakPtr<ads::DVABannerView>>(home.ads());
    reappear(home);
    EXPECT_FALSE(*replaced);
    EXPECT_NE(home.ads(), nullptr);
}

TEST_F(HomeVCTest, WithoutThePhraseFileTheGridShowsAndTapsDoNothing)
{
    // The process id in the folder name keeps concurrent test runs apart.
    auto bundle = std::filesystem::temp_directory_path() / ("home-no-phrases-" + std::to_string(getpid()));
    std::filesystem::create_directories(bundle);
    // Everything is linked except the phrase file, so the bundle has no data.json. A link that
    // already exists makes create_symlink fail, which is ignored.
    for (auto* entry : {"Main.storyboard.json", "images", "fonts", "Info.plist"}) {
        std::error_code ignored;
        std::filesystem::create_symlink(std::filesystem::path(TPC_BUNDLE_DIR) / entry, bundle / entry,
                                        ignored);
    }
    platform::Bundle::setMainForTesting(bundle);
    testing::internal::CaptureStdout();
    auto& home = showHome();
    // Loading prints "no file" when the bundle has no phrase file.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("no file\n"), std::string::npos);
    EXPECT_FALSE(home.data());
    // The grid still shows all 52 items, because it is built from the category list rather than
    // from the file.
    EXPECT_EQ(home.categoryCollectionView()->numberOfItemsInSection(0), 52);
    home.collectionViewDidSelectItemAtIndexPath(*home.categoryCollectionView(),
                                                platform::IndexPath::forItem(0, 0));
    settle();
    // With no data, a selection pushes nothing and home stays on top.
    EXPECT_EQ(m_navigation->topViewController(), &home);
    // remove_all deletes the links themselves without following them, so the real bundle is
    // untouched.
    std::filesystem::remove_all(bundle);
}
