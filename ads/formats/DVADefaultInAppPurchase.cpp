/*
 * Keeps the product ID, quantity and transaction handed to the constructor; enabling or disabling
 * the default purchase flow and finishing a transaction have empty bodies and change nothing.
 */
#include "ads/formats/DVADefaultInAppPurchase.h"

namespace ads {

DVADefaultInAppPurchase::DVADefaultInAppPurchase(std::string productID, int64_t quantity,
                                                 platform::PaymentTransaction paymentTransaction)
    : m_productID(std::move(productID)), m_quantity(quantity),
      m_paymentTransaction(std::move(paymentTransaction))
{
}

void DVADefaultInAppPurchase::enableDefaultPurchaseFlowWithDelegate(
    platform::WeakPtr<DVADefaultInAppPurchaseDelegate>)
{
}

void DVADefaultInAppPurchase::disableDefaultPurchaseFlow() {}

void DVADefaultInAppPurchase::finishTransaction() {}

} // namespace ads
