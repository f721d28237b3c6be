/*
 * Tests the product's shared load and the sheet opener against a fake store catalog. Callers
 * queued on one load hear it in order; a loaded product answers at once, and a failed one loads
 * again. With no store the load fails with the sheet's error. An opener opens once, and only after
 * a load has started. A close either after the sheet shows or while it is still arriving ends with
 * the sheet dismissed.
 */
#include "ads/formats/DVAStoreKitProduct.h"

#include "ads/display/DVAOverlayProxy.h"
#include "ads/display/DVARecordingOpener.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/formats/DVAStoreKitProductOpener.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/FakeStoreCatalog.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using Strings = std::vector<std::string>;

// Turns an answer into "loaded" or "failed <code> <description>", such as "failed 5 Not in this
// store.".
std::string describe(bool success, const std::optional<platform::Error>& error)
{
    return std::string(success ? "loaded" : "failed") +
           (error ? " " + std::to_string(error->code()) + " " + error->localizedDescription() : "");
}

TEST(DVAStoreKitProductTest, EveryCallerWaitingForTheLoadHearsItInOrderAndALoadedProductAnswersAtOnce)
{
    platform::ScopedFakeStoreCatalog store;
    store->products[42] = {42, "Tonal Phrases", "Example Publisher"};
    // Product 42 is in the catalog and 43 is not, so the same steps cover a successful and a
    // failed load.
    for (int64_t productID : {42, 43}) {
        SCOPED_TRACE(productID);
        auto product = DVAStoreKitProduct::initWithProductID(productID);
        Strings answers;
        product->fetchInAppStoreWithCompletionBlock(
            [&](bool success, const auto& error) { answers.push_back("first " + describe(success, error)); });
        product->fetchInAppStoreWithCompletionBlock([&](bool success, const auto& error) {
            answers.push_back("second " + describe(success, error));
        });
        EXPECT_TRUE(product->isFetchInProgress());
        // The catalog counts loads across both passes: 42's single load makes 1, and 43's first
        // load makes 2.
        EXPECT_EQ(store->loads, productID == 42 ? 1 : 2) << "one load for both callers";
        EXPECT_TRUE(answers.empty()) << "a load answers later";
        platform::drainMainLoop();
        const std::string outcome = productID == 42 ? "loaded" : "failed 5 Not in this store.";
        EXPECT_EQ(answers, (Strings{"first " + outcome, "second " + outcome}));
        EXPECT_FALSE(product->isFetchInProgress());

        // For 42 this answers synchronously; for 43 it starts a new load, which the drain below
        // answers.
        product->fetchInAppStoreWithCompletionBlock(
            [&](bool success, const auto& error) { answers.push_back("again " + describe(success, error)); });
        if (productID == 42) {
            EXPECT_EQ(answers.back(), "again loaded") << "a loaded product answers at once";
            continue;
        }
        EXPECT_TRUE(product->isFetchInProgress()) << "a failed load is tried again";
        platform::drainMainLoop();
        EXPECT_EQ(answers.back(), "again " + outcome);
    }
}

TEST(DVAStoreKitProductTest, WithoutAStoreTheLoadFailsWithTheSheetsError)
{
    // No fake catalog is installed, so the sheet itself reports that there is no store.
    auto product = DVAStoreKitProduct::initWithProductID(42);
    std::optional<std::string> answer;
    product->fetchInAppStoreWithCompletionBlock(
        [&](bool success, const auto& error) { answer = describe(success, error); });
    platform::drainMainLoop();
    EXPECT_EQ(answer, "failed 5 There is no app store on this system.");
}

// A store sheet opener for the slot's ad on the app's screen, over a store that has the product.
class DVAStoreKitProductOpenerTest : public testing::Test {
protected:
    DVAStoreKitProductOpenerTest() { m_store->products[42] = {42, "Tonal Phrases", "Example Publisher"}; }
    // Settling lets any presentation or dismissal still under way finish before the window goes.
    ~DVAStoreKitProductOpenerTest() override { m_window.settle(); }

    void open()
    {
        // The slot's address becomes the weak slot pointer the opener expects.
        m_sheetOpener->openWithRootViewControllerSlotCompletionBlock(
            &m_window.root(), &m_slot,
            [this](bool success, const auto& error) { m_answers.push_back(describe(success, error)); });
    }
    platform::ViewController* shown() { return m_window.root().presentedViewController(); }

    DVAScopedSettings m_settings;
    platform::ScopedFakeStoreCatalog m_store;
    DVAPresentingWindow m_window;
    DVARecordingOpenerSlot m_slot;
    // m_product is declared before m_sheetOpener, which is made from it, so every test starts with
    // the product already used.
    std::shared_ptr<DVAStoreKitProduct> m_product = DVAStoreKitProduct::initWithProductID(42);
    std::shared_ptr<DVAStoreKitProductOpener> m_sheetOpener =
        DVAStoreKitProductOpener::initWithStoreKitProduct(m_product);
    Strings m_answers;
};

TEST_F(DVAStoreKitProductOpenerTest, AProductOpensOnceAndOnlyOnceItLoadsOrIsLoading)
{
    ASSERT_NE(m_sheetOpener, nullptr);
    EXPECT_TRUE(m_product->isUsed());
    EXPECT_EQ(DVAStoreKitProductOpener::initWithStoreKitProduct(m_product), nullptr)
        << "a product is used once";

    // The product was never fetched, so this open fails, but the error arrives only once the
    // window settles.
    open();
    EXPECT_TRUE(m_answers.empty()) << "outcomes arrive on the main queue";
    m_window.settle();
    m_product->fetchInAppStoreWithCompletionBlock(nullptr);
    // The load is still running, yet this open presents the sheet at once.
    open();
    EXPECT_EQ(shown(), m_product->controller().get()) << "a sheet whose product is loading shows at once";
    ASSERT_NE(DVAOverlayProxy::overlayProxyForViewController(*shown()), nullptr)
        << "the sheet takes part in the slot's full-screen session";
    // The earlier open dropped the product, so this fails as already opened.
    open();
    m_window.settle();
    // The answers come in the order the opens were made: unfetched, loaded, already opened.
    EXPECT_EQ(m_answers, (Strings{"failed 11 Can't open unfetched store kit product instances.", "loaded",
                                  "failed 11 Can't open already opened storekit product instance."}));
}

TEST_F(DVAStoreKitProductOpenerTest, DoneClosesTheSheetAndACloseWhileItArrivesWaitsForIt)
{
    for (bool closedWhileArriving : {false, true}) {
        SCOPED_TRACE(closedWhileArriving ? "closed while arriving" : "closed once shown");
        // A fresh product and opener each pass, since an opener opens only once.
        m_product = DVAStoreKitProduct::initWithProductID(42);
        m_sheetOpener = DVAStoreKitProductOpener::initWithStoreKitProduct(m_product);
        // Called before any open, so there is no sheet to reach and nothing happens.
        m_sheetOpener->dismiss();
        EXPECT_FALSE(m_sheetOpener->dismissed()) << "a sheet never opened is not dismissed";
        m_product->fetchInAppStoreWithCompletionBlock(nullptr);
        open();
        auto& sheet = *m_product->controller();
        // The sheet is still being presented, so the opener only holds this close.
        if (closedWhileArriving)
            sheet.delegate()->productViewControllerDidFinish(sheet);
        // In both cases nothing is dismissed yet: the held close waits for the presentation to
        // end.
        EXPECT_FALSE(m_sheetOpener->dismissed());
        // Settling ends the presentation; a held close then dismisses the sheet.
        m_window.settle();
        if (!closedWhileArriving) {
            EXPECT_EQ(shown(), &sheet);
            auto* window = static_cast<platform::Window*>(sheet.view().window());
            // The sheet's own Done button, found in its window by accessibility label; tapping it
            // closes the sheet through its delegate.
            auto* done = dynamic_cast<platform::Button*>(window->viewWithAccessibilityLabel("Done"));
            ASSERT_NE(done, nullptr);
            done->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
            m_window.settle();
        }
        EXPECT_TRUE(m_sheetOpener->dismissed());
        EXPECT_EQ(shown(), nullptr);
    }
}

} // namespace
} // namespace ads
