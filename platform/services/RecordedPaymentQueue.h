#pragma once

// Test support (platform_services_testsupport): a payment queue that replays the transactions a test
// gives it to its observers and answers product questions from a catalogue, as a store would, a turn
// of the main loop later. Installed as the default queue while it lives. Main thread only.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/services/PaymentQueue.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

class RecordedPaymentQueue final : public PaymentQueue {
public:
    RecordedPaymentQueue() { setDefaultQueueForTesting(this); }
    ~RecordedPaymentQueue() override { setDefaultQueueForTesting(nullptr); }
    RecordedPaymentQueue(const RecordedPaymentQueue&) = delete;
    RecordedPaymentQueue& operator=(const RecordedPaymentQueue&) = delete;

    void addTransactionObserver(WeakPtr<PaymentTransactionObserver> observer) override
    {
        removeObserver(observer.get());
        if (observer)
            m_observers.push_back(observer);
    }
    void removeTransactionObserver(PaymentTransactionObserver& observer) override
    {
        removeObserver(&observer);
    }
    void requestProducts(std::set<std::string> productIdentifiers, ProductsCompletion completion) override
    {
        productRequests.push_back(productIdentifiers);
        auto answer = failure ? ErrorOr<PaymentProductsResponse>(*failure) : response(productIdentifiers);
        DispatchQueue::main().async(
            [answer = std::move(answer), completion = std::move(completion)]() mutable {
                if (completion)
                    completion(std::move(answer));
            });
    }

    // Tells every observer, as the store does when transactions change.
    void updateTransactions(const std::vector<PaymentTransaction>& transactions)
    {
        auto observers = m_observers;
        for (auto& observer : observers)
            if (observer)
                observer->paymentQueueUpdatedTransactions(*this, transactions);
    }
    std::size_t observerCount() const
    {
        std::size_t count = 0;
        for (const auto& observer : m_observers)
            count += observer ? 1 : 0;
        return count;
    }

    // What the store sells; any other identifier is invalid.
    std::map<std::string, PaymentProduct> catalogue;
    // When set, every products request fails with it.
    std::optional<Error> failure;
    std::vector<std::set<std::string>> productRequests;

private:
    void removeObserver(const PaymentTransactionObserver* observer)
    {
        std::erase_if(m_observers, [observer](const auto& kept) { return !kept || kept.get() == observer; });
    }
    PaymentProductsResponse response(const std::set<std::string>& identifiers) const
    {
        PaymentProductsResponse answer;
        for (const auto& identifier : identifiers) {
            if (auto found = catalogue.find(identifier); found != catalogue.end())
                answer.products.push_back(found->second);
            else
                answer.invalidProductIdentifiers.insert(identifier);
        }
        return answer;
    }

    std::vector<WeakPtr<PaymentTransactionObserver>> m_observers;
};

} // namespace platform
