#include "ads/formats/DVAStoreKitProductOpener.h"

#include "ads/foundation/DVARequestError.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::unique_ptr<DVAStoreKitProductOpener>
DVAStoreKitProductOpener::initWithStoreKitProduct(std::shared_ptr<DVAStoreKitProduct> product)
{
    if (!product || product->isUsed())
        return nullptr;
    product->setUsed();
    return std::make_unique<DVAStoreKitProductOpener>(std::move(product));
}

void DVAStoreKitProductOpener::openWithRootViewControllerSlotCompletionBlock(platform::ViewController*,
                                                                             platform::WeakPtr<DVAOpenerSlot>,
                                                                             OpenCompletion completion)
{
    MAIN_THREAD_ONLY();
    // A product must be loaded or loading; one that is would be presented in its sheet, which no
    // product has here.
    const char* failure = !m_product->fetchSucceeded() && !m_product->isFetchInProgress()
                              ? kUnfetchedMessage
                              : kNoProductViewControllerMessage;
    if (!completion)
        return;
    platform::DispatchQueue::main().async([completion = std::move(completion), failure] {
        completion(false, DVARequestErrorWithDescription(kDVAErrorInternalError, failure));
    });
}

} // namespace ads
