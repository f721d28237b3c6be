#pragma once

// A store with the products a test gives it, answering later on the main thread as a store does.
// Installed as the shared catalog for its lifetime. Test support (platform_ui_testsupport); main
// thread only.

#include "platform/runloop/RunLoop.h"
#include "platform/ui/StoreProductViewController.h"

#include <chrono>
#include <map>
#include <memory>

namespace platform {

class FakeStoreCatalog final : public StoreCatalog {
public:
    static std::shared_ptr<FakeStoreCatalog> install()
    {
        auto catalog = std::make_shared<FakeStoreCatalog>();
        StoreCatalog::setSharedForTesting(catalog);
        return catalog;
    }
    ~FakeStoreCatalog() override = default;

    void loadProduct(int64_t identifier, std::function<void(ErrorOr<StoreProduct>)> answer) override
    {
        ++loads;
        auto found = products.find(identifier);
        ErrorOr<StoreProduct> result =
            found == products.end()
                ? ErrorOr<StoreProduct>(Error(ErrorDomain, ProductNotAvailableCode, "Not in this store."))
                : ErrorOr<StoreProduct>(found->second);
        RunLoop::main().performAfterDelay(std::chrono::milliseconds(0),
                                          [answer = std::move(answer), result = std::move(result)]() mutable {
                                              answer(std::move(result));
                                          });
    }

    std::map<int64_t, StoreProduct> products;
    int loads{0};
};

// Installs a fake store for a test's scope and puts the platform's own back afterwards.
class ScopedFakeStoreCatalog {
public:
    ScopedFakeStoreCatalog() : m_catalog(FakeStoreCatalog::install()) {}
    ~ScopedFakeStoreCatalog() { StoreCatalog::setSharedForTesting(nullptr); }
    FakeStoreCatalog& operator*() { return *m_catalog; }
    FakeStoreCatalog* operator->() { return m_catalog.get(); }

private:
    std::shared_ptr<FakeStoreCatalog> m_catalog;
};

} // namespace platform
