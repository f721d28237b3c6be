#pragma once

// The rewarded video ad's mediation waterfall. Like the banner and interstitial waterfall
// (DVAMAdManager) it asks a mediation response's networks one at a time, each within its time limit,
// and the first to fill wins; unlike it, rewarded adapters are set up first (a network is asked only
// once its adapter's set-up finished), connectors are kept between loads, one per adapter class, and
// adapters may be set up ahead of any load from the app configuration. It relays the shown ad's events
// to the rewarded ad (its host), chooses the reward, and reports fill statistics and pings.
//
// Owned by the rewarded ad (DVARewardBasedVideoAd, through the maker the mediation library registers),
// which outlives it. Main thread only: connectors bring adapters' answers to the main loop, and a step's
// time-out is recognised as stale by the step's connector, entry and number.

#include "ads/formats/DVARewardBasedVideoAdMediation.h"
#include "ads/foundation/DVASlotStatistics.h"
#include "ads/mediation/DVAMConfig.h"
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkConnector.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Timer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ads {

class DVAMRewardBasedVideoAdWaterfall final : public platform::Weakable,
                                              public DVARewardBasedVideoAdMediation,
                                              public DVAMRewardBasedVideoAdConnectorDelegate {
public:
    explicit DVAMRewardBasedVideoAdWaterfall(DVARewardBasedVideoAdMediationHost& host);
    ~DVAMRewardBasedVideoAdWaterfall() override;

    // DVARewardBasedVideoAdMediation.
    void processMediationAd(const std::shared_ptr<DVAAd>& ad) override;
    void presentFromRootViewController(platform::ViewController& rootViewController) override;
    void startObservingApplicationConfiguration() override;
    void stopObservingApplicationConfiguration() override;

    // The live connectors by adapter class name.
    const std::map<std::string, std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector>>& connectors() const
    {
        return m_connectors;
    }
    const std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector>& receivedConnector() const
    {
        return m_receivedConnector;
    }
    DVASlotStatistics& adStatistics() { return m_adStatistics; }

    // DVAMRewardBasedVideoAdConnectorDelegate.
    void connectorDidSetUpRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override;
    void connectorDidFailToSetUpRewardBasedVideoAdWithError(DVAMRewardBasedVideoAdNetworkConnector&,
                                                            const platform::Error&) override;
    void connectorDidReceiveRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override;
    void connectorDidFailToReceiveRewardBasedVideoAdWithError(DVAMRewardBasedVideoAdNetworkConnector&,
                                                              const platform::Error&) override;
    void connectorDidReceiveClick(DVAMRewardBasedVideoAdNetworkConnector&) override {}
    void connectorDidRewardUserWithReward(DVAMRewardBasedVideoAdNetworkConnector&,
                                          const std::optional<DVAAdReward>&) override;
    void connectorDidOpenRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override;
    void connectorDidStartPlayingRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override;
    void connectorDidCompletePlayingRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override;
    void connectorDidCloseRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) override;
    void connectorWillLeaveApplication(DVAMRewardBasedVideoAdNetworkConnector&) override;
    void connectorDidReceiveAdMetadataChange(DVAMRewardBasedVideoAdNetworkConnector&,
                                             const std::optional<platform::Dictionary>&) override;

private:
    void setUpAdaptersForAdNetworkConfigs();
    void removeStaleConnectors();
    // Makes, stores and sets up the connector of an adapter class.
    void setUpConnector(const std::string& adapterClassName,
                        const std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector>& connector);
    void buildPendingAdRequestConnectorsList();
    void makeNextAdRequest();
    DVAMRewardBasedVideoAdNetworkConnector* requestingConnector() const;
    void requestAdFromConnector(DVAMRewardBasedVideoAdNetworkConnector& connector,
                                const std::shared_ptr<const DVAMAdNetworkConfig>& networkConfig);
    void pingNoFillURLs();
    void resetFillStatus();
    void setUpAdaptersFromApplicationConfiguration();
    void setUpAdaptersForAdNetworkConfigsFromAppConfiguration(
        const std::vector<std::shared_ptr<const DVAMAdNetworkConfig>>& networkConfigs);
    // Whether the event comes from the connector whose ad is shown.
    bool isReceivedConnector(const DVAMRewardBasedVideoAdNetworkConnector& connector) const;
    void adapterDidFailToSetUpWithNetworkConfig(const DVAMAdNetworkConfig& networkConfig);
    void connectorDidFailToReceiveAdWithError(const DVAMRewardBasedVideoAdNetworkConnector& connector,
                                              const platform::Error& error);
    void connectorDidReceiveAd(DVAMRewardBasedVideoAdNetworkConnector& connector);

    DVARewardBasedVideoAdMediationHost& m_host;
    std::shared_ptr<DVAMConfig> m_mediationConfig;
    std::shared_ptr<DVAAd> m_ad;
    std::deque<std::shared_ptr<const DVAMAdNetworkConfig>> m_pendingAdNetworkConfigurations;
    std::vector<std::string> m_allocationIDs;
    std::shared_ptr<const DVAMAdNetworkConfig> m_requestingConfiguration;
    std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector> m_receivedConnector;
    // Adapter classes whose set-up has not finished, with the milliseconds it began at.
    std::map<std::string, uint64_t> m_pendingSetUpConnectorsTimestamp;
    std::map<std::string, std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector>> m_connectors;
    uint64_t m_adRequestID{0};
    std::shared_ptr<platform::Timer> m_timeoutTimer;
    DVASlotStatistics m_adStatistics;
    std::unique_ptr<platform::ObserverToken> m_configurationObserver;
};

} // namespace ads
