#pragma once

// What a connector tells the mediation waterfall that asked it for an ad (DVAMAdManager), and what it
// asks of it: the slot it works for. A connector holds its delegate weakly; a waterfall that stops
// hearing a connector lets go of it, and the connector's answers then reach nobody. Main thread only.

#include "platform/foundation/Error.h"

#include <memory>

namespace platform {
class View;
}

namespace ads {

class DVAMAdNetworkConnector;
class DVAMediatedAd;
class DVASlot;

class DVAMConnectorDelegate {
public:
    // The slot the waterfall runs for; null once it is gone.
    virtual std::shared_ptr<DVASlot> slot() const = 0;

    // A banner network's view, owned by whoever shows it from now on.
    virtual void adRequestReturnsFromConnectorWithView(DVAMAdNetworkConnector&,
                                                       std::unique_ptr<platform::View>) = 0;
    // An interstitial network is ready to present.
    virtual void adRequestReturnsFromConnectorWithInterstitial(DVAMAdNetworkConnector&) = 0;
    virtual void adRequestFailedFromConnectorWithError(DVAMAdNetworkConnector&, const platform::Error&) = 0;
    // A network's ad for an owner that takes networks' ads itself.
    virtual void adRequestReturnsFromConnectorWithMediatedAd(DVAMAdNetworkConnector&,
                                                             std::shared_ptr<DVAMediatedAd>) = 0;
    // Whether banner networks' views go to the owner wrapped as mediated ads.
    virtual bool connectorShouldReturnMediatedAd(DVAMAdNetworkConnector&) = 0;

protected:
    ~DVAMConnectorDelegate() = default;
};

} // namespace ads
