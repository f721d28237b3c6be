/*
 * Tests the interstitial controller using recording slots, pages and analytics, plus a manual
 * clock. Each test builds a slot and a controller through create(), presents the controller in a
 * presenting window or a plain window, and drains the main loop so queued work runs. It then
 * checks what the page heard, what the window presents, or what the controller decides. Looped
 * cases are traced by name, and each case resets its own settings and objects.
 */
#include "ads/formats/DVAInterstitialViewController.h"

#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlot.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ads {
namespace {

using platform::values_for_testing::url;

// What the page heard of its interstitial since the first `from` calls (the slot tells it of its
// visibility besides).
std::vector<std::string> interstitialEvents(const platform::RecordingWebView& page, std::size_t from)
{
    // Indices below `from` are skipped, so calls made before the step under test, such as those
    // during loading, are left out.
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
    // A 320x480 slot with no owner, so any controller made from it is not rewarded.
    std::shared_ptr<DVASlot> m_slot = DVASlot::create({0, 0, 320, 480});
};

TEST_F(DVAInterstitialViewControllerTest, ShowsItsSlotsAdViewAndIsLoadedWithAValidAd)
{
    // This is read before create(), which moves the view out of the slot; comparing view() shows
    // that the controller now holds that same view.
    auto* slotAdView = m_slot->adView();
    auto controller = DVAInterstitialViewController::create(m_slot);
    ASSERT_TRUE(controller->adView());
    EXPECT_EQ(&controller->adView()->view(), &slotAdView->view());
    EXPECT_EQ(controller->adView()->viewController(), controller.get());
    // No valid ad has arrived yet, so the controller is not loaded until didReceiveValidAd().
    EXPECT_FALSE(controller->isLoaded());
    m_slot->didReceiveValidAd();
    EXPECT_TRUE(controller->isLoaded());
}

TEST_F(DVAInterstitialViewControllerTest, WithoutAPlacementPresentingDoesNothing)
{
    auto controller = DVAInterstitialViewController::create(m_slot);
    platform::ViewController root;
    bool completed = false;
    // m_slot has no placement here, so presenting returns at once.
    controller->presentFromViewController(&root, [&] { completed = true; });
    // Draining the loop shows that no completion was merely queued for later.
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
    // Giving the slot a placement is what lets presentation go ahead.
    m_slot->setPlacement(&controller->view());
    controller->adView()->loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/"));
    page.simulateStartLoad(url("https://ads.example.test/"));
    page.simulateFinishLoad();
    platform::drainMainLoop();
    // Calls made while the page loaded are counted, so only the interstitial's own events are
    // compared.
    std::size_t before = page.functionCalls().size();

    bool shown = false;
    controller->presentFromViewController(&window.root(), [&] { shown = true; });
    // Settling lets the presentation finish, which is where finishAppearing() sends "onshow".
    window.settle();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(controller->presented());
    EXPECT_EQ(window.root().presentedViewController(), controller.get());
    EXPECT_EQ(interstitialEvents(page, before), (std::vector<std::string>{"onSdkImpression", "onshow"}));

    // A weak pointer, so it reads null once finishDismissal() has released the ad view.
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

// The rewarded video ad as the interstitial's delegate: it takes the rewarded-video events.
class RewardedAd final : public platform::Weakable,
                         public DVAInterstitialDelegate,
                         public DVAInterstitialRewardBasedVideoAdDelegate {
public:
    // These overrides are empty: the test makes an interstitial rewarded only by setting this
    // object as its delegate.
    void interstitialDidStartPlayingRewardBasedVideoAd(DVAInterstitial&) override {}
    void interstitialDidCompletePlayingRewardBasedVideoAd(DVAInterstitial&) override {}
    void interstitialDidRewardUserWithReward(DVAInterstitial&, const DVAAdReward&) override {}
    void interstitialDidChangeAdMetadataWithInfo(DVAInterstitial&, const std::string&,
                                                 const std::string&) override
    {
    }
};

TEST_F(DVAInterstitialViewControllerTest, ARewardedAdSurvivesAShortTripToTheBackground)
{
    using namespace std::chrono_literals;
    // Advancing the manual clock moves the time the controller reads, so the time away is exact.
    platform::ScopedManualClock clock;
    struct Case {
        const char* name;
        bool rewarded;
        std::optional<double> limitMilliseconds;
        std::chrono::minutes away;
        bool dismissed;
    };
    // Ten minutes is under the default 30; 31 minutes is over it; 300000 ms is five minutes, which
    // is less than ten away; 0 turns the rule off; a non-rewarded ad follows the base rule, which
    // dismisses here.
    const Case cases[] = {
        {"a rewarded ad away for ten minutes", true, std::nullopt, 10min, false},
        {"a rewarded ad away for 31 minutes", true, std::nullopt, 31min, true},
        {"a rewarded ad under a server limit of five minutes", true, 300'000, 10min, true},
        {"a rewarded ad with the rule off", true, 0, 1min, true},
        {"an interstitial", false, std::nullopt, 1min, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case sets or removes the limit, so no value carries over from the case before.
        if (testCase.limitMilliseconds)
            m_settings.set("dva:rbv_max_bg_tm_not_dismis_ms", *testCase.limitMilliseconds);
        else
            DVARemoveSettingsObject("dva:rbv_max_bg_tm_not_dismis_ms");
        RewardedAd rewardedAd;
        DVAInterstitial interstitial;
        if (testCase.rewarded)
            interstitial.setDelegate(&rewardedAd);
        auto slot = DVASlot::create({0, 0, 320, 480});
        slot->setOwner(&interstitial);
        auto controller = DVAInterstitialViewController::create(slot);
        // Resigning active records the time through the main queue, so the loop is drained before
        // the clock moves.
        platform::NotificationCenter::defaultCenter().post(platform::ApplicationWillResignActiveNotification);
        platform::drainMainLoop();
        clock.advance(testCase.away);
        EXPECT_EQ(controller->shouldDismissOnApplicationEnteringForeground(), testCase.dismissed);
        // The interstitial is a local variable, so the slot is detached from it before it goes out
        // of scope.
        slot->setOwner(nullptr);
    }
}

TEST_F(DVAInterstitialViewControllerTest, InASplitScreenAWindowThatCropsTheAdClosesIt)
{
    struct Case {
        const char* name;
        bool splitScreen;
        platform::Size window;
        bool closes;
    };
    // The ad's content is 320 x 480 and may lose 100 points either way.
    const Case cases[] = {
        {"a window cropping 60 points", true, {260, 480}, false},
        {"a window cropping 160 points", true, {320, 320}, true},
        {"the same without split screen", false, {320, 320}, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The controller checks split screen through DVAApplication; this setting turns it on or
        // off for the case.
        m_settings.set("application_supports_split_screen", testCase.splitScreen);
        platform::Window window({0, 0, 320, 480});
        window.setRootViewController(std::make_unique<platform::ViewController>());
        window.makeKeyAndVisible();
        auto slot = DVASlot::create({0, 0, 320, 480});
        auto& page = m_adViews.lastPage();
        auto ad = std::make_shared<DVAAd>();
        // A threshold of 100, checked against the 320x480 content size reported below.
        ad->setCroppedContentThreshold(100);
        slot->finishedLoadingAdResponse(ad);
        auto controller = DVAInterstitialViewController::create(slot);
        slot->setPlacement(&controller->view());
        controller->presentFromViewController(window.rootViewController(), nullptr);
        DVAPresentingWindow::settle();
        // The page reports its content size after presentation; the resize check reads this last
        // reported size.
        page.simulateContentSize({320, 480});
        platform::drainMainLoop();

        window.layoutIfNeeded();
        // The window is laid out again at its new size, so the controller sees that size.
        window.setFrame({{0, 0}, testCase.window});
        window.layoutIfNeeded();
        DVAPresentingWindow::settle();
        // Only an ad that stays in split screen takes the window's size; without split screen, its
        // frame is left alone.
        if (testCase.splitScreen && !testCase.closes) {
            EXPECT_EQ(controller->adView()->frame().size, testCase.window)
                << "the ad takes the window's size";
        }
        // A closed ad shows up as nothing presented on the root.
        EXPECT_EQ(window.rootViewController()->presentedViewController() == nullptr, testCase.closes);
        // No full-screen session outlives the case.
        window.rootViewController()->dismissViewControllerAnimated(false);
        DVAPresentingWindow::settle();
    }
}

TEST_F(DVAInterstitialViewControllerTest, TheAdsScreenIsNamedForTheAppsAnalyticsAfterTheScreenBeforeIt)
{
    DVARecordingAnalyticsLibrary analytics(DVARecordingAnalyticsLibrary::Reporters::ScreenView);
    // The screen that is in front before the ad.
    analytics.record().screenName = "PhrasesVC";
    // Screen naming stays off unless this setting is true.
    m_settings.set("dvas:sai:interstitial_screen_enabled", true);
    DVAPresentingWindow window;
    auto controller = DVAInterstitialViewController::create(m_slot);
    m_slot->setPlacement(&controller->view());
    controller->presentFromViewController(&window.root(), nullptr);
    window.settle();
    // m_slot has no owner, so the ad is not rewarded and the suffix is "/Interstitial".
    EXPECT_EQ(analytics.record().screenName, "PhrasesVC/Interstitial");
    window.root().dismissViewControllerAnimated(false);
    window.settle();
}

} // namespace
} // namespace ads
