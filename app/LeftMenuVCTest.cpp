/*
 * Tests the side menu as the app's launch builds it. SetUp replaces the URL launcher with one that
 * records each URL instead of opening it, loads the menu from the storyboard, places it beside
 * HomeVC in a slide-menu container, opens the left side and settles. Each test then drives the
 * menu through its table delegate and checks the recorded URLs, whether the container is still
 * open, and any sheet the menu presented.
 */
#include "app/LeftMenuVC.h"

#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "app/ScreenTestSupport.h"
#include "app/leftMenuCell.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Image.h"
#include "platform/ui/SlideMenuController.h"

using namespace app;

namespace {

// The menu inside the slide-menu container with the home stack, as launch builds it.
class LeftMenuVCTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Reset before the launcher is installed, so state left by an earlier test cannot reach
        // this one.
        platform::Application::shared().resetForTesting();
        // Returning true makes every open look successful to the menu; the URLs are kept in the
        // order they were asked for.
        platform::Application::shared().setURLLauncherForTesting([this](const std::string& url) {
            m_launched.push_back(url);
            return true;
        });
        auto menu = instantiate<LeftMenuVC>("LeftMenuVC");
        // Kept as a raw pointer before ownership moves into the container, which keeps the menu
        // alive for the rest of the test.
        m_menu = menu.get();
        auto& container = show(std::make_unique<platform::SlideMenuController>(
            instantiate<platform::ViewController>("HomeVC"), std::move(menu)));
        m_container = &container;
        container.openLeft();
        // Lets the opening finish, so later checks of isLeftOpen see a settled state.
        settle();
    }

    void TearDown() override
    {
        ScreenTest::TearDown();
        // Reset again after the screens are torn down, so the next test starts from the same
        // application state.
        platform::Application::shared().resetForTesting();
    }

    void select(int section)
    {
        // Calls the delegate directly rather than tapping. Each section holds one row, so row 0 is
        // used and the section picks the item: 0 rates, 1 shares, 2 opens more apps.
        m_menu->tableViewDidSelectRowAtIndexPath(*m_menu->tableView(),
                                                 platform::IndexPath::forRow(0, section));
        settle();
    }

    LeftMenuVC* m_menu{nullptr};
    platform::SlideMenuController* m_container{nullptr};
    std::vector<std::string> m_launched;
};

} // namespace

TEST_F(LeftMenuVCTest, ThreeRowsEachUnderAGapAndNoScrolling)
{
    auto* table = m_menu->tableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(m_menu->lableText(), (std::vector<std::string>{"Rate us", "Share App", "Our More Apps"}));
    EXPECT_EQ(table->numberOfSections(), 3);
    EXPECT_FALSE(table->isScrollEnabled());
    const char* icons[] = {"rate_us", "share_icon", "more_apps"};
    for (int section = 0; section < 3; ++section) {
        EXPECT_EQ(table->numberOfRowsInSection(section), 1);
        // 20 is the menu's cellSpacingHeight, the gap above each row.
        EXPECT_EQ(table->rectForHeaderInSection(section).size.height, 20);
        auto* cell = dynamic_cast<leftMenuCell*>(
            table->cellForRowAtIndexPath(platform::IndexPath::forRow(0, section)));
        ASSERT_NE(cell, nullptr) << section;
        EXPECT_EQ(cell->cellLable()->text(), m_menu->lableText()[section]);
        EXPECT_EQ(cell->cellLable()->font().pointSize(), 19);
        EXPECT_EQ(cell->cellImageView()->image(), platform::Image::named(icons[section]));
        EXPECT_EQ(cell->selectionStyle(), platform::TableViewCellSelectionStyle::None);
    }
    EXPECT_FALSE(m_menu->isBackBtn());
    EXPECT_NE(m_menu->interstitial(), nullptr) << "the menu loads an interstitial it never shows";
}

TEST_F(LeftMenuVCTest, RateUsOpensTheStorePageAndLeavesTheMenuOpen)
{
    select(0);
    EXPECT_EQ(m_launched, (std::vector<std::string>{rateLinkPrefix() + appStoreID()}));
    EXPECT_TRUE(m_container->isLeftOpen());
}

TEST_F(LeftMenuVCTest, MoreAppsClosesTheMenuThenOpensThePublishersPage)
{
    select(2);
    EXPECT_EQ(m_launched, (std::vector<std::string>{configuration().moreAppsLink}));
    EXPECT_FALSE(m_container->isLeftOpen());
}

TEST_F(LeftMenuVCTest, ShareAppClosesTheMenuAndOffersTheStoreLink)
{
    select(1);
    EXPECT_FALSE(m_container->isLeftOpen());
    EXPECT_TRUE(m_launched.empty());
    auto* sheet = dynamic_cast<platform::ActivityViewController*>(m_menu->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    EXPECT_EQ(sheet->activityItems()[0].absoluteString(), shareLinkPrefix() + appStoreID());
}

TEST_F(LeftMenuVCTest, AnInvalidLinkStopsSilently)
{
    Configuration broken;
    broken.rateLinkPrefix = "not a link ";
    // A prefix containing spaces produces a string that cannot become a URL.
    setConfiguration(broken);
    select(0);
    // Restored straight after the selection, so nothing else runs with the broken prefix.
    setConfiguration(Configuration());
    EXPECT_TRUE(m_launched.empty());
}

TEST_F(LeftMenuVCTest, HomeMenuButtonOpensTheMenu)
{
    // Closed first, so a passing check proves that the home screen's button reopened it.
    m_container->closeLeft();
    settle();
    auto* navigation = dynamic_cast<platform::NavigationController*>(m_container->mainViewController());
    ASSERT_NE(navigation, nullptr);
    auto* home = dynamic_cast<HomeVC*>(navigation->topViewController());
    ASSERT_NE(home, nullptr);
    home->leftBarBtnPressed();
    settle();
    EXPECT_TRUE(m_container->isLeftOpen());
}
