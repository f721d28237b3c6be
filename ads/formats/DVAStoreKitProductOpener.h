#pragma once

// Opens a store product full screen for the slot, once. With no store sheet on this system an open
// always ends in one of the request errors (code 11) below, on the main queue: nothing is presented,
// so there is never a sheet to dismiss.
//
// Owned by the click-through opener for its latest store click. Main thread only.

#include "ads/display/DVAOpener.h"
#include "ads/formats/DVAStoreKitProduct.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class ViewController;
}

namespace ads {

class DVAStoreKitProductOpener final : public platform::Weakable {
public:
    static constexpr const char* kUnfetchedMessage = "Can't open unfetched store kit product instances.";
    static constexpr const char* kNoProductViewControllerMessage =
        "No store kit product view controller instances to open.";

    using OpenCompletion = std::function<void(bool success, const std::optional<platform::Error>&)>;

    // Null for a product that has been used; otherwise the product is now used.
    static std::unique_ptr<DVAStoreKitProductOpener>
        initWithStoreKitProduct(std::shared_ptr<DVAStoreKitProduct>);
    explicit DVAStoreKitProductOpener(std::shared_ptr<DVAStoreKitProduct> product)
        : m_product(std::move(product))
    {
    }

    void openWithRootViewControllerSlotCompletionBlock(platform::ViewController* rootViewController,
                                                       platform::WeakPtr<DVAOpenerSlot> slot,
                                                       OpenCompletion completion);

private:
    std::shared_ptr<DVAStoreKitProduct> m_product;
};

} // namespace ads
