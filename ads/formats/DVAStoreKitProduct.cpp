/*
 * Makes store products by id or takes them from an ad view's prefetched products, and runs one
 * shared store load per product. The first fetch makes a new sheet and starts its load; fetches
 * during the load queue behind it; the answer flushes the queue in arrival order. Success is
 * remembered, so later fetches answer at once. A failure clears the in-progress flag, so the next
 * fetch starts over in a fresh sheet.
 */
#include "ads/formats/DVAStoreKitProduct.h"

#include "platform/runloop/MainThread.h"

#include <charconv>

namespace ads {

std::shared_ptr<DVAStoreKitProduct> DVAStoreKitProduct::initWithProductID(int64_t productID)
{
    return std::make_shared<DVAStoreKitProduct>(PrivateTag{}, productID);
}

std::shared_ptr<DVAStoreKitProduct> DVAStoreKitProduct::takeFromAdViewOrMake(DVAAdView* adView,
                                                                             const std::string& productID)
{
    if (adView) {
        auto& cache = adView->cachedStoreKitProducts();
        if (auto cached = cache.find(productID); cached != cache.end()) {
            // The entry is erased even when it is not a DVAStoreKitProduct; a new product is then
            // made from the id.
            auto product = std::dynamic_pointer_cast<DVAStoreKitProduct>(cached->second);
            cache.erase(cached);
            if (product)
                return product;
        }
    }
    return initWithProductID(productIDFromString(productID));
}

int64_t DVAStoreKitProduct::productIDFromString(const std::string& text)
{
    int64_t value = 0;
    // The sign is skipped before parsing and applied after: "-123abc" parses 123 and returns -123,
    // while "abc" leaves value at 0.
    auto start = text.data() + (text.starts_with('-') || text.starts_with('+') ? 1 : 0);
    std::from_chars(start, text.data() + text.size(), value);
    return text.starts_with('-') ? -value : value;
}

void DVAStoreKitProduct::fetchInAppStoreWithCompletionBlock(FetchCompletion completion)
{
    MAIN_THREAD_ONLY();
    // While a load runs, callers only queue; a null completion simply joins nothing.
    if (m_isFetchInProgress) {
        if (completion)
            m_fetchCompletionBlocks.push_back(std::move(completion));
        return;
    }
    if (m_fetchSucceeded) {
        if (completion)
            completion(true, std::nullopt);
        return;
    }
    if (completion)
        m_fetchCompletionBlocks.push_back(std::move(completion));
    m_isFetchInProgress = true;
    // Each new load gets its own sheet, replacing the sheet of any earlier failed load.
    m_controller = std::make_shared<DVAStoreKitProductViewController>();
    m_controller->loadProductWithParameters(
        {{platform::StoreProductParameterITunesItemIdentifier, m_productID}},
        [weakThis = weak_from_this()](bool success, const std::optional<platform::Error>& error) {
            if (auto self = weakThis.lock())
                self->finishFetchingAndNotifyCompletionBlockWithResultError(success, error);
        });
}

void DVAStoreKitProduct::finishFetchingAndNotifyCompletionBlockWithResultError(
    bool success, const std::optional<platform::Error>& error)
{
    m_isFetchInProgress = false;
    m_fetchSucceeded = success;
    // The queue is moved out before any block runs, so a block that fetches again starts a fresh
    // queue (and load) instead of changing the list being walked.
    auto blocks = std::move(m_fetchCompletionBlocks);
    m_fetchCompletionBlocks.clear();
    for (const auto& block : blocks)
        block(success, error);
}

} // namespace ads
