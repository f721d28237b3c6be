#pragma once

// Shows a store product's sheet inside the ad view that asked for it, for the page's store animations.
// Each product renders once: a renderer marks its product used. There is no store sheet on this
// system, so nothing is ever shown: a render ends at once with the dismissal block, and there is no
// sheet to move or dismiss afterwards. The renderer keeps its product, whose load answers only while
// someone holds it.
//
// Owned by the animate-view message handler. Main thread only.

#include "ads/core/DVAStoreKitProductInlineRendering.h"
#include "ads/formats/DVAStoreKitProduct.h"

#include <functional>
#include <memory>

namespace ads {

class DVAStoreKitProductInlineRenderer final : public DVAStoreKitProductInlineRendering {
public:
    // Null for a product that has been used; otherwise the product is now used.
    static std::shared_ptr<DVAStoreKitProductInlineRenderer>
        initWithStoreKitProduct(std::shared_ptr<DVAStoreKitProduct>);
    explicit DVAStoreKitProductInlineRenderer(std::shared_ptr<DVAStoreKitProduct> product)
        : m_storeKitProduct(std::move(product))
    {
    }

    void renderInViewDismissalCompletionBlock(DVADMSGAdView&, std::function<void()> dismissal) override;
    void resizeToFrame(const platform::Rect&) override {}
    void dismiss() override {}

private:
    std::shared_ptr<DVAStoreKitProduct> m_storeKitProduct;
};

// The animate-view handler's renderers: the ad view's prefetched product or a new one, its load started.
class DVAStoreKitProductInlineRendererFactory final : public DVAStoreKitProductInlineRendererMaker {
public:
    std::shared_ptr<DVAStoreKitProductInlineRendering>
    makeRendererForProductIDAdView(const std::string& productID, DVADMSGAdView&) override;
};

} // namespace ads
