#pragma once

// Shows a store product's sheet inside the ad view that asked for it, for the page's store animations:
// the sheet's view is lent to the ad view, moved as the page asks, and taken back when the person
// closes the sheet or the renderer dismisses it, which the dismissal block hears once. A sheet renders
// only while its product has loaded or is loading, and closes when the load fails; otherwise the block
// is called at once. There is no app store here, so in the app the sheet closes as it comes. Each product
// renders once: a renderer marks its product used, and keeps it (a product's load answers only while
// someone holds it).
//
// Owned by the animate-view message handler; the sheet's delegate while rendered. Main thread only.

#include "ads/core/DVAStoreKitProductInlineRendering.h"
#include "ads/formats/DVAStoreKitProduct.h"
#include "platform/ui/StoreProductViewController.h"

#include <functional>
#include <memory>

namespace ads {

class DVAStoreKitProductInlineRenderer final : public platform::Weakable,
                                               public DVAStoreKitProductInlineRendering,
                                               public platform::StoreProductViewControllerDelegate {
public:
    // Null for a product that has been used; otherwise the product is now used.
    static std::shared_ptr<DVAStoreKitProductInlineRenderer>
        initWithStoreKitProduct(std::shared_ptr<DVAStoreKitProduct>);
    explicit DVAStoreKitProductInlineRenderer(std::shared_ptr<DVAStoreKitProduct> product)
        : m_storeKitProduct(std::move(product))
    {
    }

    void renderInViewDismissalCompletionBlock(DVADMSGAdView&, std::function<void()> dismissal) override;
    void resizeToFrame(const platform::Rect&) override;
    void dismiss() override;
    bool isRenderedInline() const { return m_renderedInline; }

    // platform::StoreProductViewControllerDelegate: the person closed the sheet.
    void productViewControllerDidFinish(platform::StoreProductViewController&) override;

private:
    std::shared_ptr<DVAStoreKitProduct> m_storeKitProduct;
    bool m_renderedInline{false};
    std::function<void()> m_dismissNotificationBlock;
};

// The animate-view handler's renderers: the ad view's prefetched product or a new one, its load started.
class DVAStoreKitProductInlineRendererFactory final : public DVAStoreKitProductInlineRendererMaker {
public:
    std::shared_ptr<DVAStoreKitProductInlineRendering>
    makeRendererForProductIDAdView(const std::string& productID, DVADMSGAdView&) override;
};

} // namespace ads
