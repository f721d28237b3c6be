#pragma once

// The public full-screen ad. An app makes one per ad unit, sets its delegate, loads a request, asks
// isReady() and presents it once: an interstitial shows at most one ad and refuses every later
// request ("interstitial object has been used", code 6). It loads through a DVASlot of its own (made
// at the first load, never refreshed) and shows a web ad full screen through its
// DVAInterstitialViewController, whose session the app hears as will-present, will-dismiss and
// did-dismiss. A presentation that cannot start is reported as a failure to present, and the
// interstitial is no longer ready.
//
// Owned by the app's screen that offers it; it owns its slot and its controller (which keeps itself
// alive while on screen); the delegate is held weakly. Main thread only; loads start on a later turn
// of the main queue, and every delegate call comes on the main thread.

#include "ads/core/DVAAdReward.h"
#include "ads/core/DVARewardBasedVideoAdDMSGHandler.h"
#include "ads/formats/DVAFormatEventLog.h"
#include "ads/formats/DVAInAppPurchase.h"
#include "ads/foundation/DVARequester.h"
#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlotOwner.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class ViewController;
}

namespace ads {

class DVAInterstitial;
class DVAInterstitialCacheEntry;
class DVAInterstitialOwner;
class DVAInterstitialViewController;

// Told what becomes of an interstitial. Every method is optional and runs on the main thread.
class DVAInterstitialDelegate {
public:
    virtual ~DVAInterstitialDelegate() = default;
    virtual void interstitialDidReceiveAd(DVAInterstitial&) {}
    virtual void interstitialDidFailToReceiveAdWithError(DVAInterstitial&, const platform::Error&) {}
    virtual void interstitialWillPresentScreen(DVAInterstitial&) {}
    // A delegate that answers respondsToInterstitialDidFailToPresentScreen() hears a refused
    // presentation here alone; any other hears will-present, will-dismiss and did-dismiss, each on its
    // own turn of the main queue, so that it still sees the ad close.
    virtual void interstitialDidFailToPresentScreen(DVAInterstitial&) {}
    virtual bool respondsToInterstitialDidFailToPresentScreen() const { return false; }
    virtual void interstitialWillDismissScreen(DVAInterstitial&) {}
    virtual void interstitialDidDismissScreen(DVAInterstitial&) {}
    virtual void interstitialWillLeaveApplication(DVAInterstitial&) {}
    virtual void interstitialDidReceiveAdClick(DVAInterstitial&) {}
};

// Implemented by a delegate that shows rewarded video through the interstitial: it hears the page's
// video and reward events and the ad's metadata. Runs on the main thread.
class DVAInterstitialRewardBasedVideoAdDelegate {
public:
    virtual ~DVAInterstitialRewardBasedVideoAdDelegate() = default;
    virtual void interstitialDidStartPlayingRewardBasedVideoAd(DVAInterstitial&) = 0;
    virtual void interstitialDidCompletePlayingRewardBasedVideoAd(DVAInterstitial&) = 0;
    virtual void interstitialDidRewardUserWithReward(DVAInterstitial&, const DVAAdReward&) = 0;
    virtual void interstitialDidChangeAdMetadataWithInfo(DVAInterstitial&, const std::string& name,
                                                         const std::string& info) = 0;
};

class DVAInterstitial : public platform::Weakable,
                        public DVAAdMediationDelegate,
                        public DVARewardBasedVideoAdDMSGHandlerDelegate,
                        public DVASlotOwner {
public:
    static constexpr const char* kNotReadyMessage = "Cannot present interstitial. It is not ready.";
    static constexpr const char* kUnsupportedOrientationMessage =
        "Ad cannot be presented. Application does not support the ad's orientation.";
    static constexpr const char* kSizeDiffersMessage =
        "The interstitial size differs from the current window size.";

    explicit DVAInterstitial(std::string adUnitID = {});
    ~DVAInterstitial() override;
    DVAInterstitial(const DVAInterstitial&) = delete;
    DVAInterstitial& operator=(const DVAInterstitial&) = delete;

    virtual std::string_view className() const { return "DVAInterstitial"; }
    // "<DVAInterstitial: 0x…>", as public log lines name the interstitial.
    std::string description() const;

    const std::string& adUnitID() const { return m_adUnitID; }
    DVAInterstitialDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAInterstitialDelegate> delegate) { m_delegate = delegate; }
    // Kept for in-app-purchase ads.
    DVAInAppPurchaseDelegate* inAppPurchaseDelegate() const { return m_inAppPurchaseDelegate.get(); }
    void setInAppPurchaseDelegate(platform::WeakPtr<DVAInAppPurchaseDelegate> delegate)
    {
        m_inAppPurchaseDelegate = delegate;
    }

    // Starts on the next turn of the main queue.
    void loadRequest(const DVARequest&);
    // A valid ad that has not been handed to presentation.
    bool isReady() const;
    bool hasBeenUsed() const { return m_hasBeenUsed; }
    // Shows the ad full screen over the controller; an interstitial that was used, is not ready or
    // cannot be shown in this window only logs why (and, for the window, reports a failure to present).
    virtual void presentFromRootViewController(platform::ViewController&);
    // The adapter class of the network whose ad it holds; nothing before an ad.
    std::optional<std::string> adNetworkClassName() const;
    // A mediation adapter (or the rewarded ad) owns this interstitial and shows it for its network.
    void setMediated() { m_isMediated = true; }
    bool isMediated() const { return m_isMediated; }
    // Whether its delegate shows a rewarded video ad through it.
    bool showsRewardBasedVideoAd() const { return rewardBasedVideoAdDelegate(); }

    // The slot and controller, once the first load made them.
    const std::shared_ptr<DVASlot>& slot() const { return m_slot; }
    const std::shared_ptr<DVAInterstitialViewController>& viewController() const { return m_viewController; }
    // Ends the slot's loading for good.
    void cancel();

    // Whether a full-screen ad of the response can be shown in this app: its orientations must be the
    // app's when full-screen ads take the app's (and the screen is not split); else a code-13 error.
    static platform::ErrorOr<void> canShowAdOfResponse(const std::shared_ptr<DVAAd>& ad);
    // Whether an ad of the size fits the window within the threshold, either way round.
    static bool canFitAdSizeInWindowSizeWithThreshold(const platform::Size& adSize,
                                                      const platform::Size& windowSize, double threshold);

    // DVASlotOwner.
    platform::ErrorOr<void> slotShouldLoadRequestError(DVASlot&, const DVARequest&) override;
    int64_t requestedAdType() const override { return 2; }
    void slotDidLoadMRAIDAd(DVASlot&) override;
    void slotDidReceiveAdClick(DVASlot&) override;
    void slotDidChangeAdMetadataWithInfo(DVASlot&, const std::string& name, const std::string& info) override;
    void slotFinishedLoadingAdContent(DVASlot&) override;
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error&) override;
    void slotWillPresentScreen(DVASlot&) override;
    void slotWillDismissScreen(DVASlot&) override;
    void slotDidDismissScreen(DVASlot&) override;
    void slotWillLeaveApplication(DVASlot&) override;
    // An ad whose orientations the app cannot show fails the load.
    platform::ErrorOr<DVASlotAdResponseHandling>
    slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>&) override;
    // The interstitial becomes the ad's mediation delegate.
    void slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>& ad) override;
    // DVAAdMediationDelegate: an interstitial connector.
    std::optional<DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const DVAMediationNetworkConfig&) const override
    {
        return DVAMediationConnectorKind::Interstitial;
    }
    // DVARewardBasedVideoAdDMSGHandlerDelegate: the ad view's reward messages, relayed.
    void
    rewardBasedVideoAdDMSGHandlerDidReceiveStartVideoNotification(DVARewardBasedVideoAdDMSGHandler&) override;
    void
    rewardBasedVideoAdDMSGHandlerDidReceiveRewardNotificationWithRewardItem(DVARewardBasedVideoAdDMSGHandler&,
                                                                            const DVAAdReward&) override;
    void rewardBasedVideoAdDMSGHandlerDidReceiveVideoCompleteNotification(
        DVARewardBasedVideoAdDMSGHandler&) override;

protected:
    // Makes the slot and its controller once; nothing when there is a slot.
    void createSlot();
    // Takes a preloaded interstitial's slot, and what its load already said.
    void loadSlotFromCacheEntry(std::unique_ptr<DVAInterstitialCacheEntry> entry);

private:
    // Becomes the slot's owner and gives it the controller it is shown in.
    void adoptSlot(std::shared_ptr<DVASlot> slot);
    bool canPresentFullScreen();
    void adPresentationDidFail();
    // The delegate when it takes rewarded-video events; null otherwise.
    DVAInterstitialRewardBasedVideoAdDelegate* rewardBasedVideoAdDelegate() const;
    platform::Dictionary eventLogIdentity() const;
    // Calls the delegate, if any, while this interstitial lives.
    void tellDelegateLater(void (DVAInterstitialDelegate::*call)(DVAInterstitial&));

    std::optional<platform::Error> m_alreadyUsedError;
    DVAFormatEventLog m_eventLog{"interstitial", [this] { return eventLogIdentity(); }};
    // An analytics exposure of the ad unit is open, from the screen's start to its end.
    bool m_adUnitExposureBegan{false};
    bool m_hasBeenUsed{false};
    bool m_isMediated{false};
    // The full-screen session told the app it began, since the last presentation started.
    bool m_screenWillPresentWasHeard{false};
    std::string m_adUnitID;
    platform::WeakPtr<DVAInterstitialDelegate> m_delegate;
    platform::WeakPtr<DVAInAppPurchaseDelegate> m_inAppPurchaseDelegate;
    DVARequester m_requester;
    std::shared_ptr<DVAInterstitialViewController> m_viewController;
    std::shared_ptr<DVASlot> m_slot;
    // Ends the slot once its ad is dismissed, or keeps its page running while the creative asks.
    const std::shared_ptr<DVAInterstitialOwner> m_owner;
};

} // namespace ads
