/*
 * Holds a product identifier and quantity; the reported purchase status is ignored.
 */
#include "ads/formats/DVAInAppPurchase.h"

namespace ads {

DVAInAppPurchase::DVAInAppPurchase(std::string productID, int64_t quantity)
    : m_productID(std::move(productID)), m_quantity(quantity)
{
}

void DVAInAppPurchase::reportPurchaseStatus(int64_t) {}

} // namespace ads
