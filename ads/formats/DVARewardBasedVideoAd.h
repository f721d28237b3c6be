#pragma once

// The public rewarded video ad: the app loads an ad for an ad unit, hears when it is ready, presents
// it, and hears when the user earned the reward. Publishers use the process-wide instance
// (sharedInstance()); the SDK's own mediation adapter makes instances of its own (create()). A load asks
// the SDK core for the ad URL (or takes a debug ad the request carries), fetches the ad, and then shows
// a web ad through an internal DVAInterstitial, whose events become rewarded-ad events, or runs the
// rewarded mediation waterfall of the mediation library (DVARewardBasedVideoAdMediation).
//
// Shared-owned (the SDK core and the fetcher hold it weakly while they work for it); owns its internal
// interstitial and its waterfall; holds its delegate weakly. Main thread only; every delegate call
// comes on the main thread.

#include "ads/core/DVAAdReward.h"
#include "ads/core/DVASDKCoreControllerDelegate.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVARewardBasedVideoAdMediation.h"
#include "ads/foundation/DVARequester.h"
#include "ads/loading/DVAAdFetcher.h"
#include "ads/loading/DVARequest.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAd;
class DVARewardBasedVideoAd;

// Told what becomes of a rewarded ad; only the reward must be heard. Main thread.
class DVARewardBasedVideoAdDelegate {
public:
    virtual ~DVARewardBasedVideoAdDelegate() = default;
    virtual void rewardBasedVideoAdDidRewardUserWithReward(DVARewardBasedVideoAd&, const DVAAdReward&) = 0;
    virtual void rewardBasedVideoAdDidFailToLoadWithError(DVARewardBasedVideoAd&, const platform::Error&) {}
    virtual void rewardBasedVideoAdDidReceiveAd(DVARewardBasedVideoAd&) {}
    virtual void rewardBasedVideoAdDidOpen(DVARewardBasedVideoAd&) {}
    virtual void rewardBasedVideoAdDidStartPlaying(DVARewardBasedVideoAd&) {}
    virtual void rewardBasedVideoAdDidCompletePlaying(DVARewardBasedVideoAd&) {}
    virtual void rewardBasedVideoAdDidClose(DVARewardBasedVideoAd&) {}
    virtual void rewardBasedVideoAdWillLeaveApplication(DVARewardBasedVideoAd&) {}
    virtual void rewardBasedVideoAdDidReceiveAdClick(DVARewardBasedVideoAd&) {}
    virtual void rewardBasedVideoAdMetadataDidChange(DVARewardBasedVideoAd&) {}
};

class DVARewardBasedVideoAd final : public platform::Weakable,
                                    public DVAInterstitialDelegate,
                                    public DVAInterstitialRewardBasedVideoAdDelegate,
                                    public DVARewardBasedVideoAdMediationHost,
                                    public DVASDKCoreControllerDelegate,
                                    public DVAAdFetcherDelegate,
                                    public std::enable_shared_from_this<DVARewardBasedVideoAd> {
    struct PrivateTag {};

public:
    static constexpr const char* kLoadInProgressMessage =
        "Ignoring request. Another request is already in progress.";

    // The process-wide instance, made at the first call.
    static DVARewardBasedVideoAd& sharedInstance();
    static std::shared_ptr<DVARewardBasedVideoAd> create();
    explicit DVARewardBasedVideoAd(PrivateTag);
    ~DVARewardBasedVideoAd() override;

    DVARewardBasedVideoAdDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVARewardBasedVideoAdDelegate> delegate) { m_delegate = delegate; }
    // The publisher's user, named in reward pings.
    const std::optional<std::string>& userIdentifier() const override { return m_userIdentifier; }
    void setUserIdentifier(std::optional<std::string> userIdentifier)
    {
        m_userIdentifier = std::move(userIdentifier);
    }

    // Refused (and logged) while a load runs; a ready ad is dropped by a new load.
    void loadRequestWithAdUnitID(const DVARequest& request, std::string adUnitID);
    bool isReady() const { return m_ready; }
    bool isLoading() const { return m_requestInProgress; }
    // Shows the ready ad; nothing otherwise. Presenting uses the ad up.
    void presentFromRootViewController(platform::ViewController& rootViewController);
    // The adapter class of the network whose ad is held; nothing before a mediated ad.
    const std::optional<std::string>& adNetworkClassName() const { return m_adNetworkClassName; }
    // The ad's metadata while an ad is held and no load runs.
    std::optional<platform::Dictionary> adMetadata() const;
    // The internal interstitial of a web ad; null before one.
    DVAInterstitial* interstitial() const { return m_interstitial.get(); }

    // DVARewardBasedVideoAdMediationHost.
    const std::string& adUnitID() const override { return m_adUnitID; }
    const DVARequest* request() const override { return m_request.get(); }
    void mediationDidReceiveAdFromAdapter(const std::string& adapterClassName) override;
    void mediationDidFailToLoadWithError(const platform::Error& error) override;
    void mediatedAdDidOpen() override;
    void mediatedAdDidStartPlaying() override;
    void mediatedAdDidCompletePlaying() override;
    void mediatedAdDidClose() override;
    void mediatedAdWillLeaveApplication() override;
    void mediatedAdDidRewardUserWithReward(const DVAAdReward& reward) override;
    void mediatedAdDidChangeAdMetadata(const std::optional<platform::Dictionary>& metadata) override;

    // DVASDKCoreControllerDelegate: the SDK core's answers.
    std::shared_ptr<DVACSITimeRecorder> adLoadActionTimeRecorder() const override { return nullptr; }
    platform::Dictionary requestParameters() override;
    int64_t requestedAdType() const override { return 2; }
    // The SDK core's ID of the ad call, sent back with the request's parameters.
    void setRequestID(std::string requestID) override { m_requestID = std::move(requestID); }
    void loadAdURLWithParameters(const platform::Dictionary& parameters) override;
    void loadAdHeaders(const platform::Dictionary& ad, const platform::Dictionary& headers) override;
    void invalidJavaScriptRequest() override;
    void failedJavaScriptFile() override;

    // DVAAdFetcherDelegate.
    void adFetcherDidFetchAd(DVAAdFetcher&, const std::shared_ptr<DVAAd>& ad) override;
    void adFetcherDidFailToFetchAdWithErrorResponseCode(DVAAdFetcher&, const std::shared_ptr<DVAAd>&,
                                                        const platform::Error& error, int64_t) override;

    // DVAInterstitialDelegate and DVAInterstitialRewardBasedVideoAdDelegate: the web ad's events.
    void interstitialDidReceiveAd(DVAInterstitial&) override;
    void interstitialDidFailToReceiveAdWithError(DVAInterstitial&, const platform::Error& error) override;
    void interstitialWillPresentScreen(DVAInterstitial&) override;
    void interstitialDidDismissScreen(DVAInterstitial&) override;
    void interstitialWillLeaveApplication(DVAInterstitial&) override;
    void interstitialDidReceiveAdClick(DVAInterstitial&) override;
    void interstitialDidStartPlayingRewardBasedVideoAd(DVAInterstitial&) override;
    void interstitialDidCompletePlayingRewardBasedVideoAd(DVAInterstitial&) override;
    void interstitialDidRewardUserWithReward(DVAInterstitial&, const DVAAdReward& reward) override;
    void interstitialDidChangeAdMetadataWithInfo(DVAInterstitial&, const std::string& name,
                                                 const std::string& info) override;

private:
    DVARewardBasedVideoAdMediation* mediation();
    void fetchAdForRequest();
    // Takes the debug ad the request's extras carry; false when there is none.
    bool loadAdFromExtras();
    void fetchAdWithHeaders(std::shared_ptr<DVAAd> ad, const std::optional<platform::Dictionary>& headers);
    void loadFetchedAd(const std::shared_ptr<DVAAd>& ad);
    // Whether a mediation adapter made the request being loaded ("gw" in its extras).
    bool isMediatedRequest() const;
    void loadInterstitialWithAd(const std::shared_ptr<DVAAd>& ad);
    void adLoadedSuccessfully();
    void failedToLoadAdWithError(const platform::Error& error);
    void setAdMetadata(std::optional<platform::Dictionary> metadata);
    // Calls the delegate, if there is one.
    template<typename Call> void tellDelegate(Call call);

    bool m_ready{false};
    bool m_requestInProgress{false};
    // An analytics exposure of the ad unit is open while a mediated ad is on screen.
    bool m_adUnitExposureBegan{false};
    std::string m_adUnitID;
    std::optional<std::string> m_userIdentifier;
    std::optional<std::string> m_requestID;
    std::optional<std::string> m_adNetworkClassName;
    std::optional<platform::Dictionary> m_adMetadata;
    std::unique_ptr<DVARequest> m_request;
    std::shared_ptr<DVAAd> m_ad;
    std::shared_ptr<DVAAdFetcher> m_adFetcher;
    std::unique_ptr<DVAInterstitial> m_interstitial;
    std::unique_ptr<DVARewardBasedVideoAdMediation> m_mediation;
    platform::WeakPtr<DVARewardBasedVideoAdDelegate> m_delegate;
    DVARequester m_requester;
};

} // namespace ads
