#pragma once

// A purchase made through the store's own purchase flow on behalf of an in-app-purchase ad, and the
// switch that lets the SDK run that flow for the publisher. Part of the public interface only: this
// system has no store (platform::PaymentQueue never has a transaction), so the flow never starts,
// no purchase is handed out, and the switch and finishTransaction() do nothing.
//
// A plain value; made only with its product, quantity and transaction. Main thread only.

#include "platform/foundation/WeakPtr.h"
#include "platform/services/PaymentQueue.h"

#include <cstdint>
#include <string>

namespace ads {

// The publisher's side of the default purchase flow; since the flow never runs, nothing is asked of it.
class DVADefaultInAppPurchaseDelegate {
protected:
    ~DVADefaultInAppPurchaseDelegate() = default;
};

class DVADefaultInAppPurchase {
public:
    DVADefaultInAppPurchase(std::string productID, int64_t quantity,
                            platform::PaymentTransaction paymentTransaction);

    static void
    enableDefaultPurchaseFlowWithDelegate(platform::WeakPtr<DVADefaultInAppPurchaseDelegate> delegate);
    static void disableDefaultPurchaseFlow();

    const std::string& productID() const { return m_productID; }
    int64_t quantity() const { return m_quantity; }
    const platform::PaymentTransaction& paymentTransaction() const { return m_paymentTransaction; }

    // Would tell the store the purchase was delivered; there is no store to tell.
    void finishTransaction();

private:
    std::string m_productID;
    int64_t m_quantity;
    platform::PaymentTransaction m_paymentTransaction;
};

} // namespace ads
