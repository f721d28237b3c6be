#pragma once

// The connector of a banner network: asks the adapter for a banner of the slot's size (or the size
// the response reserved for the slot), hands each view the adapter delivers to the waterfall (a
// second view is the network's own refresh), counts the view's impression by the response's
// impression definition, and passes the network's screen events and app events on to the slot.
// Shared-owned; main thread only but for the adapter's calls (see DVAMAdNetworkConnector).

#include "ads/loading/DVAImpressionMonitoring.h"
#include "ads/mediation/DVAMAdNetworkConnector.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <cstddef>
#include <memory>

namespace ads {

class DVAMAdNetworkConnectorBanner final : public DVAMAdNetworkConnector {
public:
    // The most app events kept for an owner that does not take them itself.
    static constexpr std::size_t kMaxQueuedAppEvents = 100;

    static std::shared_ptr<DVAMAdNetworkConnectorBanner>
    initWithConfigNetworkConfig(std::shared_ptr<const DVAMConfig> mediationConfig,
                                std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
    {
        return makeConnector<DVAMAdNetworkConnectorBanner>(std::move(mediationConfig),
                                                           std::move(networkConfig));
    }
    DVAMAdNetworkConnectorBanner(ConnectorTag, std::shared_ptr<const DVAMConfig> mediationConfig,
                                 std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
        : DVAMAdNetworkConnector(std::move(mediationConfig), std::move(networkConfig))
    {
    }
    ~DVAMAdNetworkConnectorBanner() override;

    std::string className() const override { return "DVAMAdNetworkConnectorBanner"; }

    void getAdFromAdapterWithType(const std::optional<DVAAdType>& adType) override;
    // The size the response reserved for the slot: the network's first slot size, else the response's
    // default; zero when neither names one.
    platform::Size reservedSlotSize() const;

    // The app events the network's ad sent while the slot's owner did not take them: {"name", "info"}.
    const platform::Array& queuedAppEvents() const { return m_queuedAppEvents; }
    // Hands the queue over and empties it.
    platform::Array takeQueuedAppEvents() { return std::exchange(m_queuedAppEvents, {}); }

private:
    // Hears the impression monitor for the connector: a monitor holds its delegate by a platform weak
    // reference, which a shared-owned connector cannot give.
    class ImpressionMonitorListener final : public platform::Weakable,
                                            public DVAImpressionMonitoringDelegate {
    public:
        explicit ImpressionMonitorListener(DVAMAdNetworkConnectorBanner& connector) : m_connector(connector)
        {
        }
        void impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&) override;

    private:
        DVAMAdNetworkConnectorBanner& m_connector;
    };

    void didFailAd(const platform::Error& error) override;
    void didReceiveAdView(std::unique_ptr<platform::View> view) override;
    void willPresentFullScreenModal() override;
    void willDismissFullScreenModal() override;
    void didDismissFullScreenModal() override;
    void didReceiveAppEventWithInfo(const std::string& name, const std::optional<std::string>& info) override;

    void monitorImpressionOfView(platform::View& view);
    void impressionMonitorDidMonitorImpression();

    bool m_didNetworkReturn{false};
    platform::Array m_queuedAppEvents;
    ImpressionMonitorListener m_impressionMonitorListener{*this};
    std::unique_ptr<DVAImpressionMonitoring> m_impressionMonitor;
};

} // namespace ads
