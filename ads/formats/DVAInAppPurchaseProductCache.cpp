/*
 * Keeps store products by identifier, with the map touched only on a serial lock queue. Lookups
 * read the map synchronously on that queue. Requests ask the payment queue from the main thread,
 * and the answer is merged into the map on the lock queue before the caller's completion is posted
 * to the caller's queue. Returned products are added or replaced, identifiers the store calls
 * invalid are removed, and an error changes nothing.
 */
#include "ads/formats/DVAInAppPurchaseProductCache.h"

#include "ads/foundation/DVAThreading.h"

namespace ads {

DVAInAppPurchaseProductCache& DVAInAppPurchaseProductCache::sharedInstance()
{
    // Never destroyed: report work on a global queue may read it while the process exits.
    static auto* s_cache = new DVAInAppPurchaseProductCache;
    return *s_cache;
}

DVAInAppPurchaseProductCache::DVAInAppPurchaseProductCache()
    : m_products(std::make_shared<Products>(DVACreateDispatchQueueWithQoS(DVAQueueLabel("iap-cache"))))
{
}

std::optional<platform::PaymentProduct>
DVAInAppPurchaseProductCache::cachedProductForProductID(const std::string& productID) const
{
    std::optional<platform::PaymentProduct> product;
    // sync makes the copy complete before it is returned to the caller.
    m_products->lockQueue->sync([&] {
        ON_QUEUE(*m_products->lockQueue);
        auto found = m_products->validProductIDs.find(productID);
        if (found != m_products->validProductIDs.end())
            product = found->second;
    });
    return product;
}

void DVAInAppPurchaseProductCache::requestProductsWithProductIdentifiersQueueCompletionHandler(
    std::set<std::string> productIdentifiers, std::shared_ptr<platform::DispatchQueue> queue,
    Completion completion)
{
    // Without a queue or a completion the request is dropped before the store is asked.
    if (!queue || !completion)
        return;
    // m_products is captured as a shared pointer, so pending store and queue work keeps the map
    // alive even if this cache is gone.
    platform::runOnMainThread([identifiers = std::move(productIdentifiers), products = m_products,
                               queue = std::move(queue), completion = std::move(completion)]() mutable {
        platform::PaymentQueue::defaultQueue().requestProducts(
            std::move(identifiers),
            [products, queue = std::move(queue), completion = std::move(completion)](auto answer) mutable {
                products->lockQueue->async([answer = std::move(answer), products, queue = std::move(queue),
                                            completion = std::move(completion)]() mutable {
                    ON_QUEUE(*products->lockQueue);
                    std::map<std::string, platform::PaymentProduct> received;
                    std::set<std::string> invalid;
                    std::optional<platform::Error> error;
                    // On error, received and invalid stay empty, so the map is unchanged and the
                    // completion sees two empty collections plus the error.
                    if (answer.isError()) {
                        error = answer.releaseError();
                    } else {
                        for (auto& product : answer->products)
                            received.insert_or_assign(product.productIdentifier, product);
                        invalid = std::move(answer->invalidProductIdentifiers);
                    }
                    // Additions come before removals, so an identifier that is both returned and
                    // listed as invalid ends up removed.
                    for (const auto& [identifier, product] : received)
                        products->validProductIDs.insert_or_assign(identifier, product);
                    for (const auto& identifier : invalid)
                        products->validProductIDs.erase(identifier);
                    // The completion gets only this answer's products, not the whole cache.
                    queue->async([received = std::move(received), invalid = std::move(invalid),
                                  error = std::move(error), completion = std::move(completion)] {
                        completion(received, invalid, error);
                    });
                });
            });
    });
}

} // namespace ads
