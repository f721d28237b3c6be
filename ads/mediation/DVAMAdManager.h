#pragma once

// The mediation waterfall of one slot. Given a mediation response, it asks the response's ad networks
// one at a time for an ad, each through a connector of the kind the owner of the slot's ad names
// (banner, interstitial or native), gives each network a time limit, and moves on after a failure, a time-out
// or a network without an adapter. The first network that delivers wins: its banner view is shown in
// the slot, its interstitial is ready, or its native ad goes to the owner. Every network's exit code,
// fill status and time go to the slot's statistics and CSI timings; the fill, or the no-fill once the
// networks are exhausted, is reported once per waterfall.
//
// Made by the slot, which owns it for its life (through the maker the mediation library registers);
// it holds the slot weakly. Main thread only; connectors bring adapters' answers to the main loop.

#include "ads/loading/DVAAdType.h"
#include "ads/loading/DVASlotMediationManager.h"
#include "ads/mediation/DVAMAdNetworkConnector.h"
#include "ads/mediation/DVAMConfig.h"
#include "ads/mediation/DVAMConnectorDelegate.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Timer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAAdMediationDelegate;
class DVACSITimeRecorder;

class DVAMAdManager final : public platform::Weakable,
                            public DVASlotMediationManager,
                            public DVAMConnectorDelegate {
public:
    // Exit codes and fill statuses of one network, as the statistics keep them.
    enum ExitCode : int64_t { AdReceived = 0, NoFill = 1, Error = 2, TimedOut = 3, NoAdapter = 4 };
    enum FillStatus : int64_t {
        Filled = 0,
        NotFilled = 1,
        FillTimedOut = 2,
        FillNoAdapter = 3,
        Cancelled = 4,
        FillError = 6,
    };

    explicit DVAMAdManager(std::weak_ptr<DVASlot> slot);
    ~DVAMAdManager() override;

    // DVASlotMediationManager. A waterfall starts only when none is asking a network; otherwise only
    // the type and configuration to use change.
    platform::ErrorOr<void> readMediationResponse(const std::string& appKey,
                                                  const platform::Dictionary& response) override;
    double refreshInterval() const override { return m_config ? m_config->refreshInterval() : 0; }
    void mediateForAdType(const DVAAdType& adType) override { mediateForAdTypeConfig(adType, m_config); }
    // The waterfall over a configuration, read by this manager or given whole.
    void mediateForAdTypeConfig(const DVAAdType& adType, std::shared_ptr<const DVAMConfig> config);
    // Stops the waterfall: a network being asked counts as cancelled, and the no-fill goes out when
    // neither a fill nor a no-fill was reported yet.
    void cancel() override;
    bool changeAdTypeTo(const DVAAdType& adType) override;
    std::optional<std::string> receivedAdapterClassName() const override;
    void reportManualImpression() override;
    void presentInterstitialFromRootViewController(platform::ViewController& rootViewController) override;

    const std::shared_ptr<const DVAMConfig>& config() const { return m_config; }
    const std::optional<DVAAdType>& adType() const { return m_adType; }
    const std::shared_ptr<DVAMAdNetworkConnector>& requestingConnector() const
    {
        return m_requestingConnector;
    }
    const std::shared_ptr<DVAMAdNetworkConnector>& receivedConnector() const { return m_receivedConnector; }
    // Adopts a connector that filled for another slot: it reports to this waterfall's slot from now on.
    void adoptReceivedConnector(std::shared_ptr<DVAMediationConnector> connector) override;
    bool requestInProgress() const { return m_requestInProgress; }
    bool hasAdNetworkTimeoutTimer() const { return m_adNetworkTimeoutTimer != nullptr; }

    // DVAMConnectorDelegate.
    std::shared_ptr<DVASlot> slot() const override { return m_slot.lock(); }
    void adRequestReturnsFromConnectorWithView(DVAMAdNetworkConnector&,
                                               std::unique_ptr<platform::View>) override;
    void adRequestReturnsFromConnectorWithInterstitial(DVAMAdNetworkConnector&) override;
    void adRequestReturnsFromConnectorWithMediatedAd(DVAMAdNetworkConnector&,
                                                     std::shared_ptr<DVAMediatedAd>) override;
    void adRequestFailedFromConnectorWithError(DVAMAdNetworkConnector&, const platform::Error&) override;
    bool connectorShouldReturnMediatedAd(DVAMAdNetworkConnector&) override;

private:
    void makeAdRequest();
    std::shared_ptr<const DVAMAdNetworkConfig> dequeueAdNetworkConfig();
    // Ends the waterfall: the no-fill goes out and the slot's load fails.
    void failWaterfallWithError(const platform::Error& error);
    void reportNoFill();
    void resetRequestingState();
    void adNetworkTimeoutHandler(const std::shared_ptr<DVAMAdNetworkConnector>& connector);
    // Stops the time limit and answers whether the connector is still heard.
    bool shouldProcessResponseFromConnector(const DVAMAdNetworkConnector& connector);
    void cancelPendingActions();
    // The connector fills in place of the one received before: its fill goes out, unless this waterfall
    // already reported one; answers whether it did.
    bool adoptFillingConnector(DVAMAdNetworkConnector& connector);
    void updateAdapterTimingsForConnectorError(const DVAMAdNetworkConnector& connector,
                                               const platform::Error& error);
    void endTimingAdapterWithFillStatus(const DVAMAdNetworkConnector& connector, FillStatus status);
    void startCSITiming();
    void endCSITimingWithSucceededAdapter(const std::optional<std::string>& adapterName);
    void endCSITimingWithFailedAdapter(const std::optional<std::string>& adapterName);
    std::shared_ptr<DVACSITimeRecorder> mediationTimeRecorder() const;
    // The owner of the slot's current ad, which names the kind of connector; null without one.
    DVAAdMediationDelegate* mediationDelegate() const;

    std::deque<std::shared_ptr<const DVAMAdNetworkConfig>> m_adNetworkConfigQueue;
    // Generation of the waterfall's deferred steps: cancelling moves it on, and a step (or a time-out)
    // of an older generation does nothing.
    int64_t m_pendingActionGroup{0};
    std::vector<std::string> m_failedAdapterNamesAndDurations;
    bool m_fillStatusPingsSent{false};
    bool m_requestInProgress{false};
    std::shared_ptr<const DVAMConfig> m_config;
    std::optional<DVAAdType> m_adType;
    std::shared_ptr<DVAMAdNetworkConnector> m_requestingConnector;
    std::shared_ptr<DVAMAdNetworkConnector> m_receivedConnector;
    std::weak_ptr<DVASlot> m_slot;
    std::shared_ptr<platform::Timer> m_adNetworkTimeoutTimer;
};

} // namespace ads
