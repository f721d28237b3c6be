/*
 * Tests DVAInterstitial's loading, presentation, reuse, mediation and reward paths without an SDK
 * core. The fixture connects a recording delegate, a recorded log, scoped settings and recording
 * ad views to one interstitial. Each test calls loadRequest and drains the main loop so that the
 * slot exists. It then drives the slot by hand through finishedLoadingAdResponse,
 * didReceiveValidAd and adFinishedLoadingContent to make the interstitial ready. With no core to
 * build an ad URL, every real load first reports a network failure, which tests either clear or
 * check. Presentation tests settle a DVAPresentingWindow before they assert.
 */
#include "ads/formats/DVAInterstitial.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/core/DVARewardBasedVideoAdDMSGHandler.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Records each rewarded-video event and each metadata event as one string, so one check covers
// both order and content. Reward amounts are printed through platform::Value's string value.
class RewardRecordingDelegate final : public platform::Weakable,
                                      public DVAInterstitialDelegate,
                                      public DVAInterstitialRewardBasedVideoAdDelegate {
public:
    void interstitialDidStartPlayingRewardBasedVideoAd(DVAInterstitial&) override
    {
        calls.push_back("start");
    }
    void interstitialDidCompletePlayingRewardBasedVideoAd(DVAInterstitial&) override
    {
        calls.push_back("complete");
    }
    void interstitialDidRewardUserWithReward(DVAInterstitial&, const DVAAdReward& reward) override
    {
        calls.push_back("reward " + reward.type + " " + platform::Value(reward.amount).stringValue());
    }
    void interstitialDidChangeAdMetadataWithInfo(DVAInterstitial&, const std::string& name,
                                                 const std::string& info) override
    {
        calls.push_back("metadata " + name + " " + info);
    }

    std::vector<std::string> calls;
};

class DVAInterstitialTest : public testing::Test {
protected:
    // The fixture's delegate is attached here, so every test starts with recording in place. Tests
    // that need a different delegate either replace it or build their own interstitial.
    DVAInterstitialTest() { m_interstitial.setDelegate(&m_delegate); }

    // The slot's road ends with a valid ad, as it does once the ad's page has loaded.
    void loadAd()
    {
        // slot() is non-null only after the drain. Calls and failures are cleared because by then
        // the load has already reported its network failure.
        m_interstitial.loadRequest(DVARequest());
        platform::drainMainLoop();
        auto& slot = *m_interstitial.slot();
        slot.finishedLoadingAdResponse(std::make_shared<DVAAd>());
        slot.didReceiveValidAd();
        slot.adFinishedLoadingContent();
        m_delegate.calls.clear();
        m_delegate.failures.clear();
    }

    DVAScopedSettings m_settings;
    DVARecordingSlotAdViews m_adViews;
    DVARecordedLog m_log;
    DVARecordingInterstitialDelegate m_delegate;
    // Declared last, so it is destroyed before the delegate, log, settings and ad views.
    DVAInterstitial m_interstitial{"tpc-interstitial-test"};
};

TEST_F(DVAInterstitialTest, StatesAndWhatEachAnswers)
{
    // Not loaded: not ready, and presenting only says so.
    platform::ViewController root;
    EXPECT_FALSE(m_interstitial.isReady());
    m_interstitial.presentFromRootViewController(root);
    // Presenting when not ready only logs, and it does not mark the interstitial used.
    EXPECT_EQ(m_log.take(),
              std::vector<std::string>{"<Doruva> Cannot present interstitial. It is not ready."});
    EXPECT_FALSE(m_interstitial.hasBeenUsed());

    // Loaded: ready, and the app heard it.
    m_interstitial.loadRequest(DVARequest());
    EXPECT_FALSE(m_interstitial.slot()) << "the load starts on a later turn";
    platform::drainMainLoop();
    ASSERT_TRUE(m_interstitial.slot());
    // There is no SDK core here to build an ad URL: the road fails, and the app hears it.
    EXPECT_EQ(m_delegate.calls, std::vector<std::string>{"failed"});
    ASSERT_EQ(m_delegate.failures.size(), 1u);
    EXPECT_EQ(m_delegate.failures[0].code(), kDVAErrorNetworkError);
    EXPECT_EQ(m_delegate.failures[0].localizedDescription(), "Request Error: A network error occurred.");
    EXPECT_FALSE(m_interstitial.isReady());
    m_delegate.calls.clear();
    EXPECT_TRUE(m_interstitial.slot()->adType().isInterstitial());
    EXPECT_EQ(m_interstitial.slot()->adUnitID(), "tpc-interstitial-test");
    EXPECT_TRUE(m_interstitial.slot()->hasPlacement());
    // The failed load still left a slot, and that slot can be driven to a valid ad by hand.
    auto& slot = *m_interstitial.slot();
    slot.finishedLoadingAdResponse(std::make_shared<DVAAd>());
    slot.didReceiveValidAd();
    slot.adFinishedLoadingContent();
    EXPECT_TRUE(m_interstitial.isReady());
    EXPECT_EQ(m_delegate.calls, std::vector<std::string>{"received"});
    // A plain ad, not a mediated one, reports the unmediated adapter class name.
    EXPECT_EQ(m_interstitial.adNetworkClassName(), DVASlot::kUnmediatedAdapterClassName);
}

// A mediated ad is its network's to show: the interstitial becomes the ad's mediation delegate,
// asks for interstitial connectors, and hands the presentation to the slot's waterfall, showing no
// controller of its own.
// The publisher's in-app purchase delegate is kept, but not kept alive.
TEST_F(DVAInterstitialTest, TheInAppPurchaseDelegateIsHeldWeakly)
{
    struct Purchases final : platform::Weakable, DVAInAppPurchaseDelegate {};
    auto purchases = std::make_unique<Purchases>();
    m_interstitial.setInAppPurchaseDelegate(purchases.get());
    EXPECT_EQ(m_interstitial.inAppPurchaseDelegate(), purchases.get());
    // Freeing the publisher's object makes the getter return null while the interstitial still
    // lives.
    purchases.reset();
    EXPECT_EQ(m_interstitial.inAppPurchaseDelegate(), nullptr);
}

TEST_F(DVAInterstitialTest, AMediatedAdIsMadeAndPresentedByItsNetwork)
{
    DVARecordingMediation mediation;
    m_interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    auto& slot = *m_interstitial.slot();
    auto ad = std::make_shared<DVAAd>();
    ad->setResponseType(DVAAdResponseType::Mediation);
    // The interstitial sets itself as the ad's mediation delegate before the slot loads the
    // response, so the connector kind can be queried at once.
    m_interstitial.slotWillProcessMediatedAdResponse(slot, ad);
    ASSERT_EQ(ad->mediationDelegate(), static_cast<DVAAdMediationDelegate*>(&m_interstitial));
    EXPECT_EQ(ad->mediationDelegate()->mediationConnectorKindForNetwork(DVATestMediationNetworkConfig()),
              DVAMediationConnectorKind::Interstitial);

    slot.finishedLoadingAdResponse(ad);
    slot.didReceiveValidAd();
    slot.adFinishedLoadingContent();
    ASSERT_TRUE(m_interstitial.isReady());
    platform::ViewController root;
    m_interstitial.presentFromRootViewController(root);
    // The recording mediation counts one presentation while the root presents nothing, yet the
    // interstitial still counts as used.
    EXPECT_EQ(mediation.presentations(), 1);
    EXPECT_TRUE(m_interstitial.hasBeenUsed());
    EXPECT_EQ(root.presentedViewController(), nullptr);
}

TEST_F(DVAInterstitialTest, ItsAdViewIsBuiltFromTheInterstitialWebViewSettingsNotTheBanners)
{
    // Both configurations are set with opposite values, so the built view's class key and playback
    // flag show which configuration was read.
    m_settings.set("banner_wv_config", platform::Value(platform::Dictionary{
                                           {"class_key", platform::Value("ui")},
                                           {"media_req_action", platform::Value(false)},
                                       }));
    m_settings.set("interstitial_wv_config", platform::Value(platform::Dictionary{
                                                 {"class_key", platform::Value("wk")},
                                                 {"media_req_action", platform::Value(true)},
                                             }));
    m_interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    auto* adView = DVAAdView::fromDMSGAdView(&m_interstitial.slot()->adView()->DMSGAdView());
    // The ad view is reached through the slot's DMSG view, and null here means that view is not a
    // DVAAdView.
    ASSERT_TRUE(adView);
    EXPECT_EQ(adView->configuration().webViewClassKey(), "wk");
    EXPECT_TRUE(adView->configuration().mediaPlaybackRequiresUserAction());
}

TEST_F(DVAInterstitialTest, AUsedInterstitialRefusesEveryLaterRequestWithCode6)
{
    loadAd();
    platform::ViewController root;
    m_interstitial.presentFromRootViewController(root);
    EXPECT_TRUE(m_interstitial.hasBeenUsed());
    EXPECT_FALSE(m_interstitial.isReady()) << "an app that presents when ready would loop";
    // Empties the log so that the next check sees only the used-interstitial message.
    m_log.take();

    // A second present after use logs the used-request text, not the not-ready text.
    m_interstitial.presentFromRootViewController(root);
    const std::string usedText =
        "Request Error: Will not send request because interstitial object has been used.";
    EXPECT_EQ(m_log.take(), std::vector<std::string>{"<Doruva> " + usedText});

    m_delegate.calls.clear();
    // A load after use fails on a later turn with the same text, reported to both the delegate and
    // the log.
    m_interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    ASSERT_EQ(m_delegate.failures.size(), 1u);
    EXPECT_EQ(m_delegate.failures[0].code(), kDVAErrorInterstitialAlreadyUsed);
    EXPECT_EQ(m_delegate.failures[0].localizedDescription(), usedText);
    EXPECT_EQ(m_log.take(), std::vector<std::string>{"<Doruva> " + usedText});
    // No full-screen session outlives the test.
    root.dismissViewControllerAnimated(false);
    DVAPresentingWindow::settle();
}

TEST_F(DVAInterstitialTest, AFailedLoadIsReportedAndTheInterstitialMayLoadAgain)
{
    m_interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    m_delegate.failures.clear();
    auto& slot = *m_interstitial.slot();
    slot.didFailToReceiveAdWithErrorShouldCancelPendingActions(
        DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), false);
    ASSERT_EQ(m_delegate.failures.size(), 1u);
    EXPECT_EQ(m_delegate.failures[0].code(), kDVAErrorNoFill);
    EXPECT_EQ(m_delegate.failures[0].localizedDescription(), "Request Error: No ad to show.");
    // The failure leaves the interstitial unused, which is why the next load below is not refused.
    EXPECT_FALSE(m_interstitial.isReady());
    EXPECT_FALSE(m_interstitial.hasBeenUsed());

    // A load after a failure goes to the road again (which fails here for want of a core) rather than
    // being refused as used.
    m_delegate.failures.clear();
    m_interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    ASSERT_EQ(m_delegate.failures.size(), 1u);
    EXPECT_EQ(m_delegate.failures[0].code(), kDVAErrorNetworkError);
}

TEST_F(DVAInterstitialTest, APresentedInterstitialCountsItsImpressionAndTheAppHearsItComeAndGo)
{
    DVAPresentingWindow window;
    loadAd();
    m_interstitial.presentFromRootViewController(window.root());
    // Checked right after the present call, before the window settles.
    EXPECT_TRUE(m_interstitial.slot()->impressionsAndClicks().viewHasMadeImpression())
        << "the impression counts as it starts";
    // Settling runs the presentation to its end, so the root's presented controller is the
    // interstitial's.
    window.settle();
    auto controller = m_interstitial.viewController();
    EXPECT_EQ(window.root().presentedViewController(), controller.get());
    EXPECT_EQ(m_delegate.calls, std::vector<std::string>{"will present"});

    // The close button dismisses the ad. The app hears will dismiss and did dismiss only once the
    // window settles.
    controller->closeButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    window.settle();
    EXPECT_EQ(window.root().presentedViewController(), nullptr);
    EXPECT_EQ(m_delegate.calls, (std::vector<std::string>{"will present", "will dismiss", "did dismiss"}));
    EXPECT_FALSE(m_interstitial.isReady());
}

// A ready interstitial's page ends with its web process (another ad stalled it, say). Its controller
// lets the page's ad view go, and the interstitial is no longer ready: the app hears that the ad failed,
// and hears of no screen it never saw come or go.
TEST_F(DVAInterstitialTest, AReadyInterstitialWhosePageEndedIsNoLongerReady)
{
    loadAd();
    ASSERT_TRUE(m_interstitial.isReady());
    ASSERT_TRUE(m_interstitial.viewController()->adView());
    m_adViews.lastPage().simulateProcessTermination();
    // Termination is handled on a later turn of the main loop, so readiness is checked after a
    // drain.
    platform::drainMainLoop();
    EXPECT_FALSE(m_interstitial.isReady());
    EXPECT_FALSE(m_interstitial.viewController()->adView());
    EXPECT_EQ(m_delegate.calls, std::vector<std::string>{"failed"});
    ASSERT_EQ(m_delegate.failures.size(), 1u);
    EXPECT_EQ(m_delegate.failures[0].localizedDescription(), "Web view content process did terminate.");
}

// The interstitial and the screen it was presented on go while the ad still slides in. The end of the
// presentation, which comes later, reaches neither of them; the ad, holding itself, finishes arriving
// alone and lets itself go once it gives the screen back.
TEST_F(DVAInterstitialTest, AnInterstitialEndedMidPresentationIsReachedByNothingAfterwards)
{
    std::weak_ptr<DVAInterstitialViewController> leftController;
    // Declared outside the block so that it outlives the interstitial and can show that nothing
    // more arrived.
    DVARecordingInterstitialDelegate delegate;
    {
        auto window = std::make_unique<DVAPresentingWindow>();
        auto interstitial = std::make_unique<DVAInterstitial>("tpc-interstitial-test");
        interstitial->setDelegate(&delegate);
        interstitial->loadRequest(DVARequest());
        platform::drainMainLoop();
        auto& slot = *interstitial->slot();
        slot.finishedLoadingAdResponse(std::make_shared<DVAAd>());
        slot.didReceiveValidAd();
        slot.adFinishedLoadingContent();
        delegate.calls.clear();
        interstitial->presentFromRootViewController(window->root());
        // The interstitial and window are dropped while this animation runs. The weak pointer
        // shows whether the controller outlives them.
        ASSERT_TRUE(platform::Animation::isAnimatingViews()) << "the ad slides in";
        leftController = interstitial->viewController();
        interstitial.reset();
        window.reset();
    }
    DVAPresentingWindow::settle();
    auto controller = leftController.lock();
    ASSERT_TRUE(controller);
    // After settling, the controller lives on with no presenter. Relinquishing the screen and
    // dropping the last strong reference lets it expire.
    EXPECT_EQ(controller->presentingViewController(), nullptr);
    controller->relinquishScreenWithCompletion({});
    controller.reset();
    DVAPresentingWindow::settle();
    EXPECT_TRUE(leftController.expired());
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"will present"})
        << "the interstitial that went tells nothing more";
}

TEST_F(DVAInterstitialTest, AnAdOnATransparentBackgroundComesAndGoesLikeAnyOther)
{
    DVAPresentingWindow window;
    loadAd();
    // With this flag set, a failed presentation would arrive as its own call, so the expected
    // calls show that this presentation went normally.
    m_delegate.knowsFailedPresentation = true;
    auto controller = m_interstitial.viewController();
    // What the creative's "setInterstitialProperties" with a transparent background does.
    controller->setUsesTransparentOverlayPresenter(true);
    m_interstitial.presentFromRootViewController(window.root());
    window.settle();
    // With a transparent overlay the root presents nothing modally, yet the controller's view is
    // still placed in a window.
    EXPECT_EQ(window.root().presentedViewController(), nullptr);
    EXPECT_TRUE(controller->view().window());
    EXPECT_EQ(m_delegate.calls, std::vector<std::string>{"will present"});

    controller->closeButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    window.settle();
    EXPECT_FALSE(controller->view().window());
    EXPECT_EQ(m_delegate.calls, (std::vector<std::string>{"will present", "will dismiss", "did dismiss"}));
}

TEST_F(DVAInterstitialTest, APresentationThatCannotStartEndsAtOnceAndLeavesTheInterstitialUnready)
{
    DVAPresentingWindow window;
    // The root already shows something: the platform refuses a second presentation.
    window.root().presentViewController(std::make_unique<platform::ViewController>(), false);
    // Settles first so the blocking controller is really presented before the interstitial tries
    // to present.
    window.settle();
    loadAd();
    m_delegate.knowsFailedPresentation = true;
    // The present call is accepted, so will present is sent before the platform's refusal ends the
    // session.
    m_interstitial.presentFromRootViewController(window.root());
    window.settle();
    // The session had begun: the app hears it end, once.
    EXPECT_EQ(m_delegate.calls, (std::vector<std::string>{"will present", "will dismiss", "did dismiss"}));
    EXPECT_FALSE(m_interstitial.isReady()) << "an app that presents when ready would try again and again";
}

TEST_F(DVAInterstitialTest, AnAdWhoseOrientationTheAppCannotShowIsRefused)
{
    // With vc_so_app_orient on, the ad's supported orientations are checked against the app's.
    m_settings.set("vc_so_app_orient", true);
    auto ad = std::make_shared<DVAAd>();
    m_interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    auto& slot = *m_interstitial.slot();
    // No orientation at all can be supported; any other wish shares a bit with the app's (all four).
    ad->setSupportedOrientations(0);
    auto refused = m_interstitial.slotShouldProcessAdResponseError(slot, ad);
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.error().code(), kDVAErrorReceivedInvalidResponse);
    // A nonzero orientation set is accepted here, and the response is handled as Process.
    ad->setSupportedOrientations(24);
    auto taken = m_interstitial.slotShouldProcessAdResponseError(slot, ad);
    ASSERT_FALSE(taken.isError());
    EXPECT_EQ(taken.value(), DVASlotAdResponseHandling::Process);
}

TEST_F(DVAInterstitialTest, ARefusedPresentationReachesTheAppAsAFailureOrAsAnAdThatCameAndWent)
{
    // Runs once with a delegate that does not know failed presentations and once with one that
    // does. Each pass builds its own interstitial.
    for (bool knowsFailedPresentation : {false, true}) {
        SCOPED_TRACE(knowsFailedPresentation);
        DVARecordingInterstitialDelegate delegate;
        delegate.knowsFailedPresentation = knowsFailedPresentation;
        DVAInterstitial interstitial("unit");
        interstitial.setDelegate(&delegate);
        interstitial.loadRequest(DVARequest());
        platform::drainMainLoop();
        delegate.calls.clear();
        auto ad = std::make_shared<DVAAd>();
        ad->setSupportedOrientations(0);
        // The ad is loaded before the setting is turned on, so only presentation refuses it.
        // adFinishedLoadingContent is not called here.
        interstitial.slot()->finishedLoadingAdResponse(ad);
        interstitial.slot()->didReceiveValidAd();
        m_settings.set("vc_so_app_orient", true);
        m_log.take();

        platform::ViewController root;
        interstitial.presentFromRootViewController(root);
        // The refused presentation leaves the interstitial unused, and the log explains why at
        // once.
        EXPECT_FALSE(interstitial.hasBeenUsed());
        EXPECT_EQ(m_log.take(),
                  std::vector<std::string>{
                      "<Doruva> Ad cannot be presented. Application does not support the ad's orientation."});
        EXPECT_TRUE(delegate.calls.empty()) << "the app hears it on a later turn";
        platform::drainMainLoop();
        if (knowsFailedPresentation)
            EXPECT_EQ(delegate.calls, std::vector<std::string>{"did fail to present"});
        else
            EXPECT_EQ(delegate.calls,
                      (std::vector<std::string>{"will present", "will dismiss", "did dismiss"}));
        // Turned off again because m_settings is shared by both passes, and the next pass loads
        // with it off.
        m_settings.set("vc_so_app_orient", false);
    }
}

TEST_F(DVAInterstitialTest, InASplitScreenTheAdMustFitTheWindowWithinItsThreshold)
{
    struct Case {
        platform::Size ad;
        platform::Size window;
        double threshold;
        bool fits;
    };
    // An ad fits when both sides differ from the window by less than the threshold, in either
    // orientation. 760x1020 in 768x1024 differs by 8 and 4, under 10, so it fits. 758 differs by
    // exactly 10 and does not fit. A threshold of 0 fails even for equal sizes, and 320x480 is far
    // off both ways.
    const Case cases[] = {
        {{320, 480}, {768, 1024}, 10, false},
        {{768, 1024}, {768, 1024}, 10, true},
        {{1024, 768}, {768, 1024}, 10, true}, // turned
        {{760, 1020}, {768, 1024}, 10, true},
        {{758, 1024}, {768, 1024}, 10, false}, // exactly the threshold off does not fit
        {{768, 1024}, {768, 1024}, 0, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.ad.width << "x" << testCase.ad.height << " in "
                                        << testCase.window.width << "x" << testCase.window.height);
        EXPECT_EQ(DVAInterstitial::canFitAdSizeInWindowSizeWithThreshold(testCase.ad, testCase.window,
                                                                         testCase.threshold),
                  testCase.fits);
    }
}

TEST_F(DVAInterstitialTest, ItsAdViewsRewardMessagesReachARewardDelegateWithTheAdsOwnRewardFirst)
{
    RewardRecordingDelegate rewardDelegate;
    m_interstitial.setDelegate(&rewardDelegate);
    m_interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    auto& slot = *m_interstitial.slot();
    DVARewardBasedVideoAdDMSGHandler handler;
    auto send = [&](const std::string& query) {
        // Each message is sent as a dmsg reward URL to the slot's ad view, and the handler must
        // accept it.
        EXPECT_TRUE(handler.handleRequest(platform::URL::parse("dmsg://ad/reward?" + query).value(),
                                          &slot.adView()->DMSGAdView()));
    };

    auto ad = std::make_shared<DVAAd>();
    slot.finishedLoadingAdResponse(ad);
    send("action=video_start");
    send("action=grant&type=coins&amount=3");
    // Once the ad carries its own reward, the same grant message reports gems 7 instead of the
    // message's coins 3.
    ad->setReward(DVAAdReward{"gems", 7});
    send("action=grant&type=coins&amount=3");
    send("action=video_complete");
    // Metadata changes reach the delegate through the slot's owner.
    slot.owner()->slotDidChangeAdMetadataWithInfo(slot, "name", "info");
    EXPECT_EQ(rewardDelegate.calls, (std::vector<std::string>{"start", "reward coins 3", "reward gems 7",
                                                              "complete", "metadata name info"}));

    // A delegate that takes no rewarded-video events hears none.
    m_interstitial.setDelegate(&m_delegate);
    send("action=video_start");
    EXPECT_TRUE(m_delegate.calls.empty());
}

} // namespace
} // namespace ads
