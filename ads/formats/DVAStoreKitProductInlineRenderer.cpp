/*
 * Lends a store product's sheet view to the ad view that asked for it. Each product yields at most
 * one renderer, which marks it used. A render needs a sheet, a load that succeeded or is running,
 * no render already showing, and a DVAAdView behind the message view; otherwise the dismissal
 * block runs at once. Once rendered, the renderer is the sheet's delegate. The person closing the
 * sheet, dismiss() and a failed load all end in productViewControllerDidFinish, which takes the
 * view back and calls the block once.
 */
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

void DVAStoreKitProductInlineRenderer::renderInViewDismissalCompletionBlock(DVADMSGAdView& adView,
                                                                            std::function<void()> dismissal)
{
    MAIN_THREAD_ONLY();
    const auto& sheet = m_storeKitProduct->controller();
    // A product never fetched has no load to wait for, so there is nothing to show.
    bool loadable = m_storeKitProduct->fetchSucceeded() || m_storeKitProduct->isFetchInProgress();
    auto* shown = DVAAdView::fromDMSGAdView(&adView);
    if (!sheet || !loadable || m_renderedInline || !shown) {
        if (dismissal)
            dismissal();
        return;
    }
    m_renderedInline = true;
    m_dismissNotificationBlock = std::move(dismissal);
    sheet->setDelegate(this);
    sheet->placeViewIn(*shown, shown->bounds());
    // A sheet whose product does not load has nothing to show inside the ad: it closes, as a person
    // would close it, and the page hears it was dismissed.
    platform::WeakPtr<DVAStoreKitProductInlineRenderer> weakThis(this);
    // This joins the running load, or answers at once for a loaded product; only a failure acts.
    m_storeKitProduct->fetchInAppStoreWithCompletionBlock([weakThis](bool success, const auto&) {
        // The load may answer after the renderer is gone; the weak pointer then yields null and
        // nothing happens.
        if (auto* renderer = weakThis.get(); renderer && !success)
            renderer->dismiss();
    });
}

void DVAStoreKitProductInlineRenderer::resizeToFrame(const platform::Rect& frame)
{
    MAIN_THREAD_ONLY();
    // Only a rendered sheet is moved, and only when its view has loaded.
    if (auto* view = m_renderedInline ? m_storeKitProduct->controller()->viewIfLoaded() : nullptr)
        view->setFrame(frame);
}

void DVAStoreKitProductInlineRenderer::dismiss()
{
    MAIN_THREAD_ONLY();
    // Nothing when not rendered, so a second dismiss, or one after the person closed the sheet,
    // calls the block no more.
    if (m_renderedInline)
        productViewControllerDidFinish(*m_storeKitProduct->controller());
}

void DVAStoreKitProductInlineRenderer::productViewControllerDidFinish(
    platform::StoreProductViewController& sheet)
{
    MAIN_THREAD_ONLY();
    // The flag is cleared and the view taken back before the block runs, since the block may
    // release this renderer.
    m_renderedInline = false;
    sheet.takeViewBack();
    // The block may let this renderer go: nothing of it is touched after the call.
    if (auto block = std::exchange(m_dismissNotificationBlock, nullptr))
        block();
}

std::shared_ptr<DVAStoreKitProductInlineRendering>
DVAStoreKitProductInlineRendererFactory::makeRendererForProductIDAdView(const std::string& productID,
                                                                        DVADMSGAdView& adView)
{
    MAIN_THREAD_ONLY();
    // takeFromAdViewOrMake always returns a product, so it is used here without a null check.
    auto product = DVAStoreKitProduct::takeFromAdViewOrMake(DVAAdView::fromDMSGAdView(&adView), productID);
    // The load starts before the renderer exists, so a later render finds the product loading
    // rather than unfetched.
    product->fetchInAppStoreWithCompletionBlock(nullptr);
    // A prefetched product that another click already used gives a null renderer here.
    return DVAStoreKitProductInlineRenderer::initWithStoreKitProduct(std::move(product));
}

} // namespace ads
