#include "ads/formats/DVAStoreKitProductInlineRenderer.h"

#include "ads/display/DVAAdView.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::shared_ptr<DVAStoreKitProductInlineRenderer>
DVAStoreKitProductInlineRenderer::initWithStoreKitProduct(std::shared_ptr<DVAStoreKitProduct> product)
{
    if (!product || product->isUsed())
        return nullptr;
    product->setUsed();
    return std::make_shared<DVAStoreKitProductInlineRenderer>(std::move(product));
}

void DVAStoreKitProductInlineRenderer::renderInViewDismissalCompletionBlock(DVADMSGAdView&,
                                                                            std::function<void()> dismissal)
{
    MAIN_THREAD_ONLY();
    // A sheet shows only once its product loads or while it loads, and no store sheet exists here to
    // load it: the sheet counts as closed at once.
    if (dismissal)
        dismissal();
}

std::shared_ptr<DVAStoreKitProductInlineRendering>
DVAStoreKitProductInlineRendererFactory::makeRendererForProductIDAdView(const std::string& productID,
                                                                        DVADMSGAdView& adView)
{
    MAIN_THREAD_ONLY();
    auto product = DVAStoreKitProduct::takeFromAdViewOrMake(DVAAdView::fromDMSGAdView(&adView), productID);
    product->fetchInAppStoreWithCompletionBlock(nullptr);
    return DVAStoreKitProductInlineRenderer::initWithStoreKitProduct(std::move(product));
}

} // namespace ads
