#pragma once

// The store's payment side as the phone OS offers it to an app: transactions the app's purchases go
// through, reported to observers, and the products the store sells, looked up by identifier. This
// system has no store: the default queue never has a transaction and knows no product (every
// identifier asked about comes back invalid). It exists so that code written for a store, such as
// the ad SDK's purchase reporting, runs unchanged; tests install a queue of recorded transactions.
//
// Main thread only: observers are called and product answers delivered there.

#include "platform/foundation/Error.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

enum class PaymentTransactionState : int64_t {
    Purchasing = 0,
    Purchased = 1,
    Failed = 2,
    Restored = 3,
    Deferred = 4,
};

struct PaymentTransaction {
    PaymentTransactionState state{PaymentTransactionState::Purchasing};
    // The payment's product.
    std::optional<std::string> productIdentifier;
    int64_t quantity{1};
    std::optional<std::string> transactionIdentifier;
    // Seconds since 1970.
    std::optional<double> transactionDate;
};

struct PaymentProduct {
    std::string productIdentifier;
    // The exact decimal text of the price ("0.99"); nothing when the store gives none.
    std::optional<std::string> price;
    // The currency of the price's locale ("USD").
    std::optional<std::string> currencyCode;
};

struct PaymentProductsResponse {
    std::vector<PaymentProduct> products;
    std::set<std::string> invalidProductIdentifiers;
};

class PaymentQueue;

class PaymentTransactionObserver {
public:
    virtual void paymentQueueUpdatedTransactions(PaymentQueue&, const std::vector<PaymentTransaction>&) = 0;

protected:
    ~PaymentTransactionObserver() = default;
};

class PaymentQueue {
public:
    using ProductsCompletion = std::function<void(ErrorOr<PaymentProductsResponse>)>;

    // The installed queue: the system's (which has no store), or a test's.
    static PaymentQueue& defaultQueue();
    // Null puts the system's queue back.
    static void setDefaultQueueForTesting(PaymentQueue* queue);

    virtual ~PaymentQueue() = default;

    // Observers are held weakly; adding one twice keeps one.
    virtual void addTransactionObserver(WeakPtr<PaymentTransactionObserver> observer) = 0;
    virtual void removeTransactionObserver(PaymentTransactionObserver& observer) = 0;
    // Asks the store about the products; the answer comes on a later turn of the main loop.
    virtual void requestProducts(std::set<std::string> productIdentifiers, ProductsCompletion completion) = 0;
};

} // namespace platform
