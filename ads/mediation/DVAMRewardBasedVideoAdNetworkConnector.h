#pragma once

// The link between one rewarded video adapter and the rewarded video ad's waterfall: one per adapter
// class, kept across loads. It makes and sets up the adapter, either for one entry of a mediation
// response or, ahead of any load, for the entries the app configuration lists for that class; it
// answers the adapter's questions about the request from the request and ad it was given, relays every
// adapter event to its delegate (the waterfall), and sends the network's click, impression, video
// start and complete, rewarded-user and fill pings.
//
// Adapters call the operations under "From the adapter" from any thread. Each one moves to the main
// loop first and is dropped when it comes from an adapter that is not this connector's own or when the
// connector is gone, so an adapter that answers inside its own call never re-enters the waterfall.
//
// Shared-owned (the waterfall); owns its adapter; holds its delegate weakly. Main thread only apart
// from the adapter's calls.

#include "ads/core/DVAAdReward.h"
#include "ads/mediation/DVAMConfig.h"
#include "ads/mediation/DVAMRequestAnswers.h"
#include "ads/mediation/DVAMRewardBasedVideoAdConnectorDelegate.h"
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkAdapter.h"
#include "platform/foundation/WeakPtr.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAAd;
class DVARequest;

// Whether the entry names an adapter class that can serve rewarded video; a custom-event entry's class
// is resolved first, and a failure to resolve it is written to the public log.
bool DVACheckAdapterClassForNetworkConfig(const DVAMAdNetworkConfig& networkConfig);

class DVAMRewardBasedVideoAdNetworkConnector final
    : public DVAMRequestAnswers,
      public std::enable_shared_from_this<DVAMRewardBasedVideoAdNetworkConnector> {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector> create();
    explicit DVAMRewardBasedVideoAdNetworkConnector(PrivateTag);
    ~DVAMRewardBasedVideoAdNetworkConnector() override;

    // The entry asked; an entry of another adapter class than the one set is ignored, so the
    // connector's adapter always matches its entry.
    const std::shared_ptr<const DVAMAdNetworkConfig>& adNetworkConfig() const { return m_adNetworkConfig; }
    void setAdNetworkConfig(std::shared_ptr<const DVAMAdNetworkConfig> networkConfig);
    // The entries an early set-up is for, all of one adapter class.
    void
    setAdNetworkConfigsFromAppConfiguration(std::vector<std::shared_ptr<const DVAMAdNetworkConfig>> configs)
    {
        m_adNetworkConfigsFromAppConfiguration = std::move(configs);
    }
    const std::shared_ptr<const DVAMConfig>& mediationConfig() const { return m_mediationConfig; }
    void setMediationConfig(std::shared_ptr<const DVAMConfig> config)
    {
        m_mediationConfig = std::move(config);
    }
    void setAd(std::shared_ptr<DVAAd> ad) { m_ad = std::move(ad); }
    void setRequest(const DVARequest& request);
    DVAMRewardBasedVideoAdConnectorDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAMRewardBasedVideoAdConnectorDelegate> delegate)
    {
        m_delegate = delegate;
    }

    // Makes and sets up the adapter; a failure reaches the delegate on a later turn of the main loop.
    void setUpAdapter();
    DVAMRewardBasedVideoAdNetworkAdapter* adapter() const { return m_adapter.get(); }
    void requestRewardBasedVideoAd();
    void stopLoadingRewardBasedVideoAd();
    // The impression counts when the ad is presented.
    void presentRewardBasedVideoAdFromRootViewController(platform::ViewController& rootViewController);
    void askAdapterToStopBeingDelegate();

    // Pings, each through the click trackers with the mediation macros filled in.
    void pingClickURLs();
    void pingImpressionURLs();
    void pingVideoStartPlayingURLs();
    void pingVideoCompleteURLs();
    void pingFillURLsWithFillStatus(std::string fillStatus);
    // The user identifier and the reward's type go into the templates escaped; no identifier reads "".
    void pingRewardedUserURLsWithRewardUserIdentifier(const DVAAdReward& reward,
                                                      const std::optional<std::string>& userIdentifier);

    // The request's answers (DVAMediationAdRequestInternal); any location the request has is shared
    // when the credentials allow it.
    std::optional<std::string> publisherId() const override;
    std::optional<platform::Dictionary> credentials() const override { return m_networkData; }
    std::optional<platform::Dictionary> inlineAd() const override;
    std::optional<platform::Dictionary> extras() const override;
    std::vector<std::vector<std::string>> adapterNames() const override;
    std::optional<std::string> currentAdapterName() const override;
    bool isLocationShared() const override { return m_isLocationShared; }

    // From the adapter (any thread).
    void adapterDidSetUpRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkAdapter& adapter);
    void adapterDidFailToSetUpRewardBasedVideoAdWithError(DVAMRewardBasedVideoAdNetworkAdapter& adapter,
                                                          const platform::Error& error);
    void adapterDidGetAdClick(DVAMRewardBasedVideoAdNetworkAdapter& adapter);
    void adapterDidReceiveRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkAdapter& adapter);
    void adapterDidOpenRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkAdapter& adapter);
    void adapterDidStartPlayingRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkAdapter& adapter);
    void adapterDidCompletePlayingRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkAdapter& adapter);
    void adapterDidCloseRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkAdapter& adapter);
    void adapterDidRewardUserWithReward(DVAMRewardBasedVideoAdNetworkAdapter& adapter,
                                        std::optional<DVAAdReward> reward);
    void adapterWillLeaveApplication(DVAMRewardBasedVideoAdNetworkAdapter& adapter);
    void adapterDidFailToLoadRewardBasedVideoAdwithError(DVAMRewardBasedVideoAdNetworkAdapter& adapter,
                                                         const platform::Error& error);
    void adapterDidReceiveAdMetadataChange(DVAMRewardBasedVideoAdNetworkAdapter& adapter,
                                           std::optional<platform::Dictionary> metadata);

private:
    // DVAMRequestAnswers.
    const DVARequest* answeredRequest() const override { return m_request.get(); }
    std::shared_ptr<DVAAd> answeredAd() const override { return m_ad; }
    std::shared_ptr<const DVAMAdapterClass> answeringAdapterClass() const override;
    bool sharesOnlyPreciseLocation() const override { return false; }

    // The single entry, or else the first entry of an early set-up.
    const DVAMAdNetworkConfig* leadingNetworkConfig() const;
    void setUpWithAdNetworkConfig();
    void setUpWithMultipleAdNetworkConfigs();
    void failSetUp(std::string description);
    // Runs `work` with the delegate on the main loop when the adapter that called is still this
    // connector's own and the delegate is there.
    void afterHopFromAdapter(
        const DVAMRewardBasedVideoAdNetworkAdapter& adapter,
        std::function<void(DVAMRewardBasedVideoAdNetworkConnector&, DVAMRewardBasedVideoAdConnectorDelegate&)>
            work);
    void pingURLs(const std::optional<platform::Array>& templates,
                  const std::optional<std::string>& defaultTemplate, std::optional<std::string> fillStatus,
                  std::string eventType);

    std::unique_ptr<DVAMRewardBasedVideoAdNetworkAdapter> m_adapter;
    std::optional<platform::Dictionary> m_networkData;
    bool m_isLocationShared{false};
    std::shared_ptr<const DVAMConfig> m_mediationConfig;
    std::shared_ptr<const DVAMAdNetworkConfig> m_adNetworkConfig;
    std::vector<std::shared_ptr<const DVAMAdNetworkConfig>> m_adNetworkConfigsFromAppConfiguration;
    std::shared_ptr<DVAAd> m_ad;
    platform::WeakPtr<DVAMRewardBasedVideoAdConnectorDelegate> m_delegate;
    std::unique_ptr<DVARequest> m_request;
};

} // namespace ads
