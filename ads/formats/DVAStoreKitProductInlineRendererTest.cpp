/*
 * Tests the inline renderer on its own and through an ad view's animate-view handler. On its own,
 * a product makes one renderer, and a render with no load running calls its dismissal at once.
 * Through the handler, a page's in_app_store animation shows the prefetched sheet inside the ad at
 * the final box, and closing the sheet tells the page it was dismissed. Without a store the sheet
 * closes at once. A product used by another click shows nothing. The messages the page receives
 * are what the ad-view tests check.
 */
#include "ads/formats/DVAStoreKitProductInlineRenderer.h"

#include "ads/core/DVAAnimateViewDMSGHandler.h"
#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/formats/DVAFormatsRegistration.h"
#include "ads/formats/DVAScopedFormatsRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/foundation/Json.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/FakeStoreCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ads {
namespace {

using Strings = std::vector<std::string>;

TEST(DVAStoreKitProductInlineRendererTest, AProductRendersOnceAndOnlyWhileItLoadsOrHasLoaded)
{
    auto product = DVAStoreKitProduct::initWithProductID(42);
    auto renderer = DVAStoreKitProductInlineRenderer::initWithStoreKitProduct(product);
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(product->isUsed());
    // The first call marked the product used, so a second renderer is refused.
    EXPECT_EQ(DVAStoreKitProductInlineRenderer::initWithStoreKitProduct(product), nullptr)
        << "a product is used once";

    DVARecordingDMSGAdView adView;
    int dismissals = 0;
    // The product was never fetched, so it has no sheet: the block runs synchronously, exactly
    // once.
    renderer->renderInViewDismissalCompletionBlock(adView, [&] { ++dismissals; });
    EXPECT_EQ(dismissals, 1) << "a product that never started loading has no sheet to show";
    EXPECT_FALSE(renderer->isRenderedInline());
}

// An ad view whose page asks to show a store sheet inside the ad, as the SDK's start-up wires it.
class DVAStoreKitProductInlineRendererAdViewTest : public testing::Test {
protected:
    // The page load is finished by hand so the ad view is ready to receive handler messages before
    // any test animates.
    DVAStoreKitProductInlineRendererAdViewTest()
    {
        registerFormats();
        m_adView->loadHTMLStringBaseURL("<p>ad</p>",
                                        platform::URL::parse("https://ads.example.test/").value());
        m_factory.last().simulateFinishLoad();
    }
    // Animations and queued main-loop work finish while the ad view and handler still exist.
    ~DVAStoreKitProductInlineRendererAdViewTest() override
    {
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
    }

    void animate(const std::string& productID)
    {
        // One in_app_store animation under request id d1, moving from a 320x50 box at y 0 to a
        // 320x40 box at y 10.
        const std::string animations =
            R"([{"type":"in_app_store","product_id":")" + productID +
            R"(","request_id":"d1","initial_app_store_box":{"x":0,"y":0,"w":320,"h":50},)"
            R"("final_app_store_box":{"x":0,"y":10,"w":320,"h":40}}])";
        // The notification's request id r1 comes back in the animation-completed message, while d1
        // comes back in the sheet's dismissal message.
        m_handler->handleNotification(*DVANotification::initWithNameParameters(
                                          "animateViews", {{"request_id", "r1"}, {"animations", animations}}),
                                      &m_adView->DMSGAdView());
    }
    void settle()
    {
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
    }
    // The messages the page received, as "<name> <JSON>".
    Strings pageMessages()
    {
        Strings messages;
        // Each recorded call's first argument is the message name and its second the payload,
        // serialized to JSON.
        for (const auto& call : m_factory.last().functionCalls())
            messages.push_back(call.arguments.at(0).stringValue() + " " +
                               platform::toJson(call.arguments.at(1)));
        return messages;
    }

    // Member order matters: m_factory is built before m_adView, which is created through it, and
    // is destroyed after it.
    DVAScopedFormatsRegistration m_registrations;
    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    std::unique_ptr<DVAAdView> m_adView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
    std::shared_ptr<DVAAnimateViewDMSGHandler> m_handler = std::make_shared<DVAAnimateViewDMSGHandler>();
};

TEST_F(DVAStoreKitProductInlineRendererAdViewTest, ThePagesSheetShowsInsideTheAdUntilThePersonClosesIt)
{
    // The fake catalog holds product 42, so this sheet's load succeeds and the sheet stays open.
    platform::ScopedFakeStoreCatalog store;
    store->products[42] = {42, "Tonal Phrases", "Example Publisher"};
    auto prefetched = DVAStoreKitProduct::initWithProductID(42);
    // The key matches the animation's product_id string, so the handler takes this prefetched
    // product instead of making one.
    m_adView->cachedStoreKitProducts()["42"] = prefetched;
    animate("42");
    // Taking the product removes it from the prefetched products.
    EXPECT_TRUE(m_adView->cachedStoreKitProducts().empty());
    EXPECT_TRUE(prefetched->isUsed());
    settle();
    // After settling, the load has answered and the sheet's view is placed in the ad view.
    auto& sheet = *prefetched->controller();
    ASSERT_TRUE(sheet.isViewLoaded());
    EXPECT_EQ(sheet.view().superview(), m_adView.get());
    EXPECT_EQ(sheet.view().frame(), platform::Rect(0, 10, 320, 40)) << "moved to the page's final box";
    EXPECT_EQ(pageMessages(),
              Strings{R"(animation {"action":"completed","animation_enabled":true,"request_id":"r1"})"});

    // Stands in for the person closing the sheet.
    sheet.delegate()->productViewControllerDidFinish(sheet);
    settle();
    EXPECT_EQ(sheet.view().superview(), nullptr);
    // The dismissal reaches the page under the animation's request id d1, after the earlier
    // completed message.
    EXPECT_EQ(pageMessages().back(), R"(in_app_store {"action":"dismissed","request_id":"d1"})");
}

TEST_F(DVAStoreKitProductInlineRendererAdViewTest, WithNoStoreTheSheetClosesAsItComes)
{
    // No fake catalog is installed here, so the load fails and the renderer dismisses the sheet
    // itself.
    animate("42");
    settle();
    auto messages = pageMessages();
    // Sorted, so only which two messages arrive is checked, not their order.
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages,
              (Strings{R"(animation {"action":"completed","animation_enabled":true,"request_id":"r1"})",
                       R"(in_app_store {"action":"dismissed","request_id":"d1"})"}));
}

TEST_F(DVAStoreKitProductInlineRendererAdViewTest, AProductAnotherClickUsedShowsNoSheet)
{
    auto used = DVAStoreKitProduct::initWithProductID(42);
    used->setUsed();
    m_adView->cachedStoreKitProducts()["42"] = used;
    // The used product gives no renderer, so the page hears only the completed animation and no
    // dismissal.
    animate("42");
    settle();
    EXPECT_EQ(pageMessages(),
              Strings{R"(animation {"action":"completed","animation_enabled":true,"request_id":"r1"})"});
}

} // namespace
} // namespace ads
