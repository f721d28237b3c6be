#pragma once

// Presents a store product's sheet full screen for the slot, once, inside the slot's full-screen
// session (through the sheet's overlay proxy), and dismisses it when the person closes it. It goes
// from idle to presenting, presented and dismissed; a close that comes while the sheet is still being
// presented is held until it is on screen. Every outcome of an open reaches the caller on the main
// queue: success once the sheet is on screen, or one of the request errors (code 11) below.
//
// Shared-owned: by the click-through opener for its latest store click, and by the sheet while it
// presents it (it is the sheet's delegate). Main thread only.

#include "ads/display/DVAOpener.h"
#include "ads/formats/DVAStoreKitProduct.h"
#include "platform/ui/StoreProductViewController.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class ViewController;
}

namespace ads {

class DVAStoreKitProductOpener final : public platform::Weakable,
                                       public platform::StoreProductViewControllerDelegate,
                                       public std::enable_shared_from_this<DVAStoreKitProductOpener> {
    struct PrivateTag {};

public:
    static constexpr const char* kAlreadyOpenedMessage =
        "Can't open already opened storekit product instance.";
    static constexpr const char* kUnfetchedMessage = "Can't open unfetched store kit product instances.";
    static constexpr const char* kNoProductViewControllerMessage =
        "No store kit product view controller instances to open.";
    static constexpr const char* kBusyMessage =
        "Store kit product view controller is either being opened or is dismissed.";

    using OpenCompletion = std::function<void(bool success, const std::optional<platform::Error>&)>;

    // Null for a product that has been used; otherwise the product is now used.
    static std::shared_ptr<DVAStoreKitProductOpener>
        initWithStoreKitProduct(std::shared_ptr<DVAStoreKitProduct>);
    DVAStoreKitProductOpener(PrivateTag, std::shared_ptr<DVAStoreKitProduct> product)
        : m_storeKitProduct(std::move(product))
    {
    }

    // A product whose load is still running is presented all the same.
    void openWithRootViewControllerSlotCompletionBlock(platform::ViewController* rootViewController,
                                                       platform::WeakPtr<DVAOpenerSlot> slot,
                                                       OpenCompletion completion);
    // Closes the sheet as the person would; nothing for a sheet never opened.
    void dismiss();
    bool dismissed() const { return m_dismissed; }

    // platform::StoreProductViewControllerDelegate: the person closed the sheet.
    void productViewControllerDidFinish(platform::StoreProductViewController&) override;

private:
    std::shared_ptr<DVAStoreKitProduct> m_storeKitProduct;
    std::weak_ptr<DVAStoreKitProductViewController> m_weakController;
    bool m_isPresenting{false};
    bool m_isPresented{false};
    bool m_shouldDismissAfterPresentation{false};
    bool m_dismissed{false};
};

} // namespace ads
