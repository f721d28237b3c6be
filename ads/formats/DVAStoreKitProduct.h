#pragma once

// One app of the store an app-install ad advertises: it loads the product once, in the store sheet it
// keeps, for everyone waiting, and is opened (or rendered) by its first user only. The sheet loads from
// the platform's store catalog; there is no app store on this system, so in the app every load fails
// (later, with the sheet's error) and callers take their fallbacks. A failed load may be tried again,
// in a new sheet.
//
// Shared by the click-through opener, its sheet opener, the inline renderer and the ad view's
// prefetched products; the load's answer holds it weakly. Main thread only.

#include "ads/display/DVAAdView.h"
#include "platform/foundation/Error.h"
#include "platform/ui/StoreProductViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAStoreKitProductOpener;

// The store sheet of a product. While a sheet opener presents it, the sheet keeps that opener alive: the
// opener is the sheet's delegate, and the person may close the sheet long after the click.
class DVAStoreKitProductViewController final : public platform::StoreProductViewController {
public:
    std::string_view className() const override { return "DVAStoreKitProductViewController"; }
    void setAssociatedOpener(std::shared_ptr<DVAStoreKitProductOpener> opener)
    {
        m_associatedOpener = std::move(opener);
    }

private:
    std::shared_ptr<DVAStoreKitProductOpener> m_associatedOpener;
};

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
    // The sheet of the latest load; null before the first.
    const std::shared_ptr<DVAStoreKitProductViewController>& controller() const { return m_controller; }

    // Answers at once after a successful load; otherwise waits for the load, starting one in a new sheet
    // when none runs. Blocks are answered in the order they came.
    void fetchInAppStoreWithCompletionBlock(FetchCompletion completion);
    void finishFetchingAndNotifyCompletionBlockWithResultError(bool success,
                                                               const std::optional<platform::Error>& error);

private:
    int64_t m_productID;
    std::vector<FetchCompletion> m_fetchCompletionBlocks;
    bool m_isUsed{false};
    std::shared_ptr<DVAStoreKitProductViewController> m_controller;
    bool m_isFetchInProgress{false};
    bool m_fetchSucceeded{false};
};

} // namespace ads
