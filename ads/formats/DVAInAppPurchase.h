#pragma once

// A purchase that an in-app-purchase ad offers, as the publisher's purchase code would meet it. Part of
// the public interface only: on this system no ad offers a purchase, so none is ever handed out, and
// the outcome the publisher reports goes nowhere.
//
// A plain value; made only with its product and quantity.

#include <cstdint>
#include <string>

namespace ads {

// The publisher's side of in-app-purchase ads, which a banner or an interstitial names; since no ad
// offers a purchase, nothing is asked of it.
class DVAInAppPurchaseDelegate {
protected:
    ~DVAInAppPurchaseDelegate() = default;
};

class DVAInAppPurchase {
public:
    DVAInAppPurchase(std::string productID, int64_t quantity);

    const std::string& productID() const { return m_productID; }
    int64_t quantity() const { return m_quantity; }

    // The outcome of the publisher's purchase flow; nothing listens.
    void reportPurchaseStatus(int64_t status);

private:
    std::string m_productID;
    int64_t m_quantity;
};

} // namespace ads
