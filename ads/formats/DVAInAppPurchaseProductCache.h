#pragma once

// The store's products the purchase reports have looked up, by product identifier, so that a report
// can carry the price and currency. It grows only by products the store knows and forgets those the
// store calls invalid.
//
// sharedInstance() lives for the process. Any thread: the products are kept on the cache's serial
// queue ("iap-cache"); questions go to the store from the main thread.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/services/PaymentQueue.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ads {

class DVAInAppPurchaseProductCache final {
public:
    using Completion = std::function<void(const std::map<std::string, platform::PaymentProduct>& products,
                                          const std::set<std::string>& invalidProductIdentifiers,
                                          const std::optional<platform::Error>& error)>;

    static DVAInAppPurchaseProductCache& sharedInstance();
    DVAInAppPurchaseProductCache();

    std::optional<platform::PaymentProduct> cachedProductForProductID(const std::string& productID) const;
    // Asks the installed payment queue about the products; the cache learns the answer first, then the
    // completion runs on `queue`. Nothing happens without a queue or a completion.
    void requestProductsWithProductIdentifiersQueueCompletionHandler(
        std::set<std::string> productIdentifiers, std::shared_ptr<platform::DispatchQueue> queue,
        Completion completion);

private:
    // Shared with the queue's pending work, which may outlive a test's cache.
    struct Products {
        explicit Products(std::shared_ptr<platform::DispatchQueue> queue) : lockQueue(std::move(queue)) {}
        const std::shared_ptr<platform::DispatchQueue> lockQueue;
        std::map<std::string, platform::PaymentProduct> validProductIDs GUARDED_BY(*lockQueue);
    };
    const std::shared_ptr<Products> m_products;
};

} // namespace ads
