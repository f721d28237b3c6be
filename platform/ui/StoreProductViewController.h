// The store's product sheet: a screen that loads one app of the app store and shows it (its name and
// its seller), with a "Done" button that tells its delegate the person is finished with it. The
// products come from the store catalog. There is no app store on this system: the platform's catalog
// answers every product with "not available" (later, as a store answers), so in the app a sheet never
// shows a product; tests set a catalog of their own. Owned by its presenter while shown; main thread
// only.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Label;

// The parameter that names the product to load: the store's item identifier, a number.
inline constexpr const char* StoreProductParameterITunesItemIdentifier = "id";

struct StoreProduct {
    int64_t identifier{0};
    std::string name;
    std::string seller;
};

class StoreCatalog {
public:
    static constexpr const char* ErrorDomain = "SKErrorDomain";
    static constexpr int64_t ProductNotAvailableCode = 5;

    virtual ~StoreCatalog() = default;
    // Answers later, on the main thread.
    virtual void loadProduct(int64_t identifier, std::function<void(ErrorOr<StoreProduct>)> answer) = 0;

    // The catalog sheets load from: the platform's own, which has no product, unless a test set one.
    static std::shared_ptr<StoreCatalog> shared();
    // Null goes back to the platform's catalog.
    static void setSharedForTesting(std::shared_ptr<StoreCatalog>);
};

class StoreProductViewController;

class StoreProductViewControllerDelegate {
public:
    // The person pressed "Done"; the delegate dismisses the sheet.
    virtual void productViewControllerDidFinish(StoreProductViewController&) = 0;

protected:
    ~StoreProductViewControllerDelegate() = default;
};

class StoreProductViewController : public ViewController {
public:
    using LoadCompletion = std::function<void(bool result, const std::optional<Error>& error)>;

    std::string_view className() const override { return "StoreProductViewController"; }

    // Loads the product the parameters name; the completion hears the outcome later, on the main thread.
    // Parameters without a numeric identifier load nothing and fail.
    void loadProductWithParameters(const Dictionary& parameters, LoadCompletion completion);
    // The product loaded last; nothing before a load succeeded.
    const std::optional<StoreProduct>& product() const { return m_product; }

    StoreProductViewControllerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(WeakPtr<StoreProductViewControllerDelegate> delegate) { m_delegate = delegate; }

protected:
    void loadView() override;

private:
    void showProduct();

    std::optional<StoreProduct> m_product;
    WeakPtr<StoreProductViewControllerDelegate> m_delegate;
    Label* m_productLabel{nullptr};
};

} // namespace platform
