#pragma once

// The connector of a native network, for an ad loader: asks the adapter for native ads of the
// loader's types with its options, and hands each native ad the adapter delivers to the waterfall
// wrapped as a mediated native ad. Clicks and impressions reach the network through that ad, so the
// adapter's own click and screen events go nowhere here. Shared-owned; main thread only but for the
// adapter's calls (see DVAMAdNetworkConnector).

#include "ads/mediation/DVAMAdNetworkConnector.h"
#include "ads/mediation/DVAMediatedNativeAd.h"

#include <memory>

namespace ads {

class DVAMAdNetworkConnectorNativeAd final : public DVAMAdNetworkConnector {
public:
    static std::shared_ptr<DVAMAdNetworkConnectorNativeAd>
    initWithConfigNetworkConfig(std::shared_ptr<const DVAMConfig> mediationConfig,
                                std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
    {
        return makeConnector<DVAMAdNetworkConnectorNativeAd>(std::move(mediationConfig),
                                                             std::move(networkConfig));
    }
    DVAMAdNetworkConnectorNativeAd(ConnectorTag, std::shared_ptr<const DVAMConfig> mediationConfig,
                                   std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
        : DVAMAdNetworkConnector(std::move(mediationConfig), std::move(networkConfig))
    {
    }

    std::string className() const override { return "DVAMAdNetworkConnectorNativeAd"; }

    void getAdFromAdapterWithType(const std::optional<DVAAdType>& adType) override;

    // From the adapter (any thread): a native ad of the classic kinds, or a unified one.
    void adapterDidReceiveMediatedNativeAd(DVAMAdNetworkAdapter& adapter,
                                           std::shared_ptr<DVAMAdapterNativeAd> ad);
    void adapterDidReceiveMediatedUnifiedNativeAd(DVAMAdNetworkAdapter& adapter,
                                                  std::shared_ptr<DVAMAdapterNativeAd> ad);
    // The SDK's own native ad, which an ad loader takes as it is.
    void adapterDidReceiveOwnNativeAd(DVAMAdNetworkAdapter& adapter, std::shared_ptr<DVAMOwnNativeAd> ad);

private:
    void didReceiveNativeAd(std::shared_ptr<DVAMediatedNativeAd> mediated);
    void didGetAdClick() override {}
    void willLeaveApplication() override {}
};

} // namespace ads
