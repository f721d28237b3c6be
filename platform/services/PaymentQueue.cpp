/*
 * Supplies the main-thread default payment queue: a test's queue when one is installed, otherwise
 * a store-less queue. The store-less queue ignores observers. It answers each product request on a
 * later main-queue turn, with no products and every asked identifier marked invalid.
 */
#include "platform/services/PaymentQueue.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace platform {

namespace {

// No store: no transaction ever happens, so no observer is ever told anything, and no product exists.
class StorelessPaymentQueue final : public PaymentQueue {
public:
    void addTransactionObserver(WeakPtr<PaymentTransactionObserver>) override {}
    void removeTransactionObserver(PaymentTransactionObserver&) override {}
    void requestProducts(std::set<std::string> productIdentifiers, ProductsCompletion completion) override
    {
        // Without a completion, nothing is queued.
        if (!completion)
            return;
        DispatchQueue::main().async(
            [identifiers = std::move(productIdentifiers), completion = std::move(completion)]() mutable {
                completion(PaymentProductsResponse{{}, std::move(identifiers)});
            });
    }
};

PaymentQueue* s_testQueue = nullptr;

} // namespace

PaymentQueue& PaymentQueue::defaultQueue()
{
    MAIN_THREAD_ONLY();
    if (s_testQueue)
        return *s_testQueue;
    // Built on first use and kept for the life of the process.
    static auto* s_storeless = new StorelessPaymentQueue;
    return *s_storeless;
}

void PaymentQueue::setDefaultQueueForTesting(PaymentQueue* queue)
{
    MAIN_THREAD_ONLY();
    s_testQueue = queue;
}

} // namespace platform
