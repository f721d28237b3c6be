/*
 * Opens a store product's sheet full screen, once, through the sheet's overlay proxy. An open
 * needs the product still held, a load that succeeded or is running, a sheet, a proxy, and an idle
 * opener. Any miss posts an internal error to the completion on the main queue. A successful open
 * makes the sheet own the opener and drops the product, so a second open fails as already opened.
 * Presentation moves the opener from presenting to presented, reports success, then carries out
 * any close that came meanwhile.
 */
#include "ads/formats/DVAStoreKitProductOpener.h"

#include "ads/display/DVAOverlayProxy.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::shared_ptr<DVAStoreKitProductOpener>
DVAStoreKitProductOpener::initWithStoreKitProduct(std::shared_ptr<DVAStoreKitProduct> product)
{
    if (!product || product->isUsed())
        return nullptr;
    product->setUsed();
    return std::make_shared<DVAStoreKitProductOpener>(PrivateTag{}, std::move(product));
}

void DVAStoreKitProductOpener::openWithRootViewControllerSlotCompletionBlock(
    platform::ViewController* rootViewController, platform::WeakPtr<DVAOpenerSlot> slot,
    OpenCompletion completion)
{
    MAIN_THREAD_ONLY();
    // Each failure path returns right after calling this, so the completion is moved out at most
    // once per open.
    auto fail = [&completion](const char* reason) {
        if (!completion)
            return;
        // Even on the main thread the error is posted, so the caller never hears back inside its
        // own call.
        platform::DispatchQueue::main().async([completion = std::move(completion), reason] {
            completion(false, DVARequestErrorWithDescription(kDVAErrorInternalError, reason));
        });
    };
    // Null after a successful open or after dismissal, both of which drop the product.
    if (!m_storeKitProduct)
        return fail(kAlreadyOpenedMessage);
    if (!m_storeKitProduct->fetchSucceeded() && !m_storeKitProduct->isFetchInProgress())
        return fail(kUnfetchedMessage);
    auto sheet = m_storeKitProduct->controller();
    if (!sheet)
        return fail(kNoProductViewControllerMessage);
    sheet->setDelegate(this);
    auto* proxy = DVAOverlayProxy::overlayProxyForViewController(*sheet);
    if (!proxy)
        proxy = DVAOverlayProxy::initWithViewController(sheet);
    if (m_isPresenting || m_isPresented || m_dismissed || !proxy)
        return fail(kBusyMessage);
    // While the sheet is presented it keeps this opener alive, as its delegate must outlive the
    // click.
    sheet->setAssociatedOpener(shared_from_this());
    // Held weakly so dismiss() can reach the sheet without keeping it.
    m_weakController = sheet;
    m_storeKitProduct.reset();
    m_isPresenting = true;
    auto* owner = slot.get();
    // A slot that has gone leaves the proxy with no slot.
    proxy->setSlot(owner ? owner->slot() : nullptr);
    proxy->presentFromViewController(rootViewController,
                                     [weakThis = weak_from_this(), completion = std::move(completion)] {
                                         // If the opener has been released by the time
                                         // presentation ends, neither success nor a held close is
                                         // reported.
                                         auto self = weakThis.lock();
                                         if (!self)
                                             return;
                                         self->m_isPresenting = false;
                                         self->m_isPresented = true;
                                         if (completion)
                                             completion(true, std::nullopt);
                                         // The person closed the sheet while it was still arriving.
                                         if (std::exchange(self->m_shouldDismissAfterPresentation, false))
                                             self->dismiss();
                                     });
}

void DVAStoreKitProductOpener::dismiss()
{
    MAIN_THREAD_ONLY();
    // Before any successful open there is no sheet to reach, so this does nothing and the opener
    // is not marked dismissed.
    if (auto sheet = m_weakController.lock())
        productViewControllerDidFinish(*sheet);
}

void DVAStoreKitProductOpener::productViewControllerDidFinish(platform::StoreProductViewController& sheet)
{
    MAIN_THREAD_ONLY();
    // A second close, whether from the person or from dismiss(), does nothing.
    if (m_dismissed)
        return;
    // A close during presentation is held; the presentation's completion calls dismiss() once the
    // sheet is on screen.
    if (m_isPresenting) {
        m_shouldDismissAfterPresentation = true;
        return;
    }
    m_dismissed = true;
    m_storeKitProduct.reset();
    // A sheet closed before it was ever presented only marks the opener dismissed; there is
    // nothing on screen to remove.
    if (!m_isPresented)
        return;
    // A sheet inside a full-screen session leaves through its proxy; otherwise its presenter
    // dismisses it.
    if (auto* proxy = DVAOverlayProxy::overlayProxyForViewController(sheet)) {
        proxy->relinquishScreenWithCompletion(nullptr);
        return;
    }
    if (auto* presenter = sheet.presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

} // namespace ads
