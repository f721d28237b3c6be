#include "ads/formats/DVAInterstitialViewController.h"

#include "ads/core/DVAScopedSettings.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/loading/DVASlot.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

platform::URL url(std::string_view text)
{
    return platform::URL::parse(text).releaseValue();
}

// What the page heard of its interstitial since the first `from` calls (the slot tells it of its
// visibility besides).
std::vector<std::string> interstitialEvents(const platform::RecordingWebView& page, std::size_t from)
{
    auto names = DVASDKEventNames(page);
    std::vector<std::string> events;
    for (std::size_t index = from; index < names.size(); ++index) {
        if (names[index] != "onAdVisibilityChanged")
            events.push_back(names[index]);
    }
    return events;
}

class DVAInterstitialViewControllerTest : public testing::Test {
protected:
    DVAScopedSettings m_settings;
    DVARecordingSlotAdViews m_adViews;
    std::shared_ptr<DVASlot> m_slot = DVASlot::create({0, 0, 320, 480});
};

TEST_F(DVAInterstitialViewControllerTest, ShowsItsSlotsAdViewAndIsLoadedWithAValidAd)
{
    auto* slotAdView = m_slot->adView();
    auto controller = DVAInterstitialViewController::create(m_slot);
    ASSERT_TRUE(controller->adView());
    EXPECT_EQ(&controller->adView()->view(), &slotAdView->view());
    EXPECT_EQ(controller->adView()->viewController(), controller.get());
    EXPECT_FALSE(controller->isLoaded());
    m_slot->didReceiveValidAd();
    EXPECT_TRUE(controller->isLoaded());
}

TEST_F(DVAInterstitialViewControllerTest, WithoutAPlacementPresentingDoesNothing)
{
    auto controller = DVAInterstitialViewController::create(m_slot);
    platform::ViewController root;
    bool completed = false;
    controller->presentFromViewController(&root, [&] { completed = true; });
    platform::drainMainLoop();
    EXPECT_FALSE(controller->presented());
    EXPECT_FALSE(completed);
    EXPECT_EQ(root.presentedViewController(), nullptr);
}

TEST_F(DVAInterstitialViewControllerTest, TellsItsPageWhenItIsShownAndHiddenAndLetsTheAdViewGoOnceClosed)
{
    DVAPresentingWindow window;
    auto& page = m_adViews.lastPage();
    auto controller = DVAInterstitialViewController::create(m_slot);
    m_slot->setPlacement(&controller->view());
    controller->adView()->loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/"));
    page.simulateStartLoad(url("https://ads.example.test/"));
    page.simulateFinishLoad();
    platform::drainMainLoop();
    std::size_t before = page.functionCalls().size();

    bool shown = false;
    controller->presentFromViewController(&window.root(), [&] { shown = true; });
    window.settle();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(controller->presented());
    EXPECT_EQ(window.root().presentedViewController(), controller.get());
    EXPECT_EQ(interstitialEvents(page, before), (std::vector<std::string>{"onSdkImpression", "onshow"}));

    platform::WeakPtr<DVAAdView> adView(controller->adView());
    controller->closeButtonPressed();
    // The page hears it is hidden before the ad view goes with the controller's dismissal.
    platform::drainMainLoop();
    EXPECT_EQ(interstitialEvents(page, before),
              (std::vector<std::string>{"onSdkImpression", "onshow", "onhide"}));
    window.settle();
    EXPECT_EQ(window.root().presentedViewController(), nullptr);
    EXPECT_FALSE(adView) << "a closed interstitial's ad view and page are gone";
}

} // namespace
} // namespace ads
