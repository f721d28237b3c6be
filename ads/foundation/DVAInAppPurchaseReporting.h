#pragma once

// What the early activities need of the full-screen formats library's in-app-purchase transaction
// reporter: to enable it when it should be; and what the publisher's switch needs of it: to turn it off.
// That library implements it and registers it at start-up; with none registered, no purchase is
// reported. Called on the main thread.

#include "ads/foundation/DVANeighbourRegistration.h"

namespace ads {

class DVAInAppPurchaseReporting {
public:
    virtual ~DVAInAppPurchaseReporting() = default;
    virtual bool shouldBeEnabled() = 0;
    // Starts observing the store's transactions.
    virtual void enableReporting() = 0;
    // Stops observing them for the rest of the process.
    virtual void disableReporting() = 0;
};

inline void DVARegisterInAppPurchaseReporting(std::shared_ptr<DVAInAppPurchaseReporting> implementation)
{
    DVANeighbourRegistration<DVAInAppPurchaseReporting>::set(std::move(implementation));
}

inline std::shared_ptr<DVAInAppPurchaseReporting> DVARegisteredInAppPurchaseReporting()
{
    return DVANeighbourRegistration<DVAInAppPurchaseReporting>::get();
}

} // namespace ads
