#pragma once

// One app of the store an app-install ad advertises: it loads the product once for everyone waiting
// and is opened (or rendered) by its first user only. There is no store on this system, so a load
// always fails, on the main queue, with "No store kit product view controller instances to open."
// (request error 11); callers then take their fallbacks. A failed load may be tried again.
//
// Shared by the click-through opener, its sheet opener and the ad view's prefetched products; the
// load's answer holds it weakly. Main thread only.

#include "ads/display/DVAAdView.h"
#include "platform/foundation/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAStoreKitProduct final : public DVACachedStoreProduct,
                                 public std::enable_shared_from_this<DVAStoreKitProduct> {
    struct PrivateTag {};

public:
    using FetchCompletion = std::function<void(bool success, const std::optional<platform::Error>&)>;

    static std::shared_ptr<DVAStoreKitProduct> initWithProductID(int64_t productID);
    // The product the ad view's page fetched ahead under the id, taken out of its prefetched products;
    // else a new one.
    static std::shared_ptr<DVAStoreKitProduct> takeFromAdViewOrMake(DVAAdView*, const std::string& productID);
    // The leading decimal number of the text, as the store reads a product id; 0 when there is none.
    static int64_t productIDFromString(const std::string&);
    DVAStoreKitProduct(PrivateTag, int64_t productID) : m_productID(productID) {}

    int64_t productID() const { return m_productID; }
    bool isUsed() const { return m_isUsed; }
    void setUsed() { m_isUsed = true; }
    bool isFetchInProgress() const { return m_isFetchInProgress; }
    bool fetchSucceeded() const { return m_fetchSucceeded; }

    // Answers at once after a successful load; otherwise waits for the load, starting one when none
    // runs. Blocks are answered in the order they came.
    void fetchInAppStoreWithCompletionBlock(FetchCompletion completion);
    void finishFetchingAndNotifyCompletionBlockWithResultError(bool success,
                                                               const std::optional<platform::Error>& error);

private:
    int64_t m_productID;
    std::vector<FetchCompletion> m_fetchCompletionBlocks;
    bool m_isUsed{false};
    bool m_isFetchInProgress{false};
    bool m_fetchSucceeded{false};
};

} // namespace ads
