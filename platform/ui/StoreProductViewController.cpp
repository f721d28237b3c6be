/*
 * Loads one product into a store sheet through the shared store catalog and shows its name and
 * seller in a label once both the product and the view exist. The shared catalog is a test's
 * catalog when one is set, otherwise a built-in one that fails every load. Every load answers
 * through the main run loop, never inside the call, including the case where the parameters name
 * no product. The sheet is held weakly while a load is pending, and its "Done" button reaches the
 * delegate the same way, so neither a destroyed sheet nor a destroyed delegate is touched.
 */
#include "platform/ui/StoreProductViewController.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

#include <chrono>

namespace platform {

namespace {

// The platform's own catalog: there is no app store here, so no product is ever available.
class NoStoreCatalog final : public StoreCatalog {
public:
    void loadProduct(int64_t, std::function<void(ErrorOr<StoreProduct>)> answer) override
    {
        // A zero delay still queues the answer on the main run loop, so it arrives only after
        // loadProduct has returned.
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [answer = std::move(answer)] {
            answer(Error(ErrorDomain, ProductNotAvailableCode, "There is no app store on this system."));
        });
    }
};

// A function-local static holds the test override; null means no override.
std::shared_ptr<StoreCatalog>& testCatalog()
{
    static std::shared_ptr<StoreCatalog> s_catalog;
    return s_catalog;
}

} // namespace

std::shared_ptr<StoreCatalog> StoreCatalog::shared()
{
    MAIN_THREAD_ONLY();
    static const auto s_noStore = std::make_shared<NoStoreCatalog>();
    // The test catalog wins whenever it is non-null; the built-in one is created once and kept for
    // the program's life.
    return testCatalog() ? testCatalog() : s_noStore;
}

void StoreCatalog::setSharedForTesting(std::shared_ptr<StoreCatalog> catalog)
{
    MAIN_THREAD_ONLY();
    testCatalog() = std::move(catalog);
}

void StoreProductViewController::loadProductWithParameters(const Dictionary& parameters,
                                                           LoadCompletion completion)
{
    MAIN_THREAD_ONLY();
    const Value* identifier = parameters.get(StoreProductParameterITunesItemIdentifier);
    // A missing or non-numeric identifier fails the same way as an unknown product and is also
    // deferred, so callers always hear back later.
    if (!identifier || !identifier->isNumber()) {
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [completion = std::move(completion)] {
            if (completion)
                completion(false, Error(StoreCatalog::ErrorDomain, StoreCatalog::ProductNotAvailableCode,
                                        "No product was named."));
        });
        return;
    }
    // A weak pointer lets the sheet be destroyed before the catalog answers: the product is then
    // dropped, but the completion still runs.
    WeakPtr<StoreProductViewController> weakThis(this);
    StoreCatalog::shared()->loadProduct(
        identifier->integerValue(),
        [weakThis, completion = std::move(completion)](ErrorOr<StoreProduct> answer) {
            // On failure the product from an earlier successful load is kept.
            if (auto* sheet = weakThis.get(); sheet && !answer.isError()) {
                sheet->m_product = answer.value();
                sheet->showProduct();
            }
            if (!completion)
                return;
            if (answer.isError())
                completion(false, answer.error());
            else
                completion(true, std::nullopt);
        });
}

void StoreProductViewController::loadView()
{
    auto root = std::make_unique<View>(Screen::main().bounds());
    root->setBackgroundColor(Color::whiteColor());
    // Placed 80 points from the right edge; the flexible left margin keeps it against the right
    // edge when the root view resizes.
    auto done = std::make_unique<Button>(Rect{root->bounds().width() - 80, 28, 72, 32}, ButtonType::System);
    done->setTitle("Done", ControlState::Normal);
    done->setAutoresizingMask(AutoresizingMask::FlexibleLeftMargin);
    WeakPtr<StoreProductViewController> weakThis(this);
    done->addTarget(
        *this,
        [weakThis](Control&) {
            auto* sheet = weakThis.get();
            if (auto* delegate = sheet ? sheet->m_delegate.get() : nullptr)
                delegate->productViewControllerDidFinish(*sheet);
        },
        ControlEvents::TouchUpInside);
    root->addSubview(std::move(done));
    auto label = std::make_unique<Label>(Rect{16, 80, root->bounds().width() - 32, 60});
    label->setNumberOfLines(2);
    label->setTextAlignment(TextAlignment::Center);
    label->setAutoresizingMask(AutoresizingMask::FlexibleWidth);
    // Only a raw pointer is kept, since the root view owns the label.
    m_productLabel = &root->addSubview(std::move(label));
    setView(std::move(root));
    // Shows a product that finished loading before the view existed.
    showProduct();
}

void StoreProductViewController::showProduct()
{
    // A no-op until both the view is loaded and a product has arrived; whichever of the two comes
    // last triggers the display.
    if (!m_productLabel || !m_product)
        return;
    m_productLabel->setText(m_product->name + "\n" + m_product->seller);
}

} // namespace platform
