#pragma once

// The connector of an interstitial network: asks the adapter for an interstitial, tells the waterfall
// when it is ready, and passes the network's presentation events on to the slot (the impression
// counts when the network presents). Shared-owned; main thread only but for the adapter's calls (see
// DVAMAdNetworkConnector).

#include "ads/mediation/DVAMAdNetworkConnector.h"

#include <memory>

namespace ads {

class DVAMAdNetworkConnectorInterstitial final : public DVAMAdNetworkConnector {
public:
    static std::shared_ptr<DVAMAdNetworkConnectorInterstitial>
    initWithConfigNetworkConfig(std::shared_ptr<const DVAMConfig> mediationConfig,
                                std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
    {
        return makeConnector<DVAMAdNetworkConnectorInterstitial>(std::move(mediationConfig),
                                                                 std::move(networkConfig));
    }
    DVAMAdNetworkConnectorInterstitial(ConnectorTag, std::shared_ptr<const DVAMConfig> mediationConfig,
                                       std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
        : DVAMAdNetworkConnector(std::move(mediationConfig), std::move(networkConfig))
    {
    }

    std::string className() const override { return "DVAMAdNetworkConnectorInterstitial"; }

    void getAdFromAdapterWithType(const std::optional<DVAAdType>& adType) override;

private:
    void didReceiveInterstitial() override;
    void willPresentInterstitial() override;
    void willDismissInterstitial() override;
    void didDismissInterstitial() override;

    bool m_calledWillDismissInterstitial{false};
};

} // namespace ads
