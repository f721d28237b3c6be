/*
 * Tests DVAOverlayView against recording web views. SetUp installs a recording factory before it
 * makes the slot's ad view, so the slot page is the first web view recorded and the overlay's
 * page, made later, is the last. Page messages are simulated by posting the notifications that an
 * ad view's dmsg delegate would post. What each page received is read back from its recorded calls
 * of the receive-message function.
 */
#include "ads/native/DVAOverlayView.h"

#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

class DVAOverlayViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The factory has to be in place before DVAAdView::create so that the slot's web view is
        // recorded.
        platform::WebView::setFactoryForTesting(m_webViews.factory());
        m_slotAdView = DVAAdView::create({0, 0, 320, 250});
        // Taken now, because once an overlay exists, last() returns the overlay's page.
        m_slotPage = &m_webViews.last();
        m_overlay.setAdView(m_slotAdView.get());
    }
    void TearDown() override { platform::WebView::setFactoryForTesting(nullptr); }

    // A message of the page no handler takes, as its ad view's dmsg delegate posts it.
    static void messageFrom(const DVAAdView& adView, const char* name, platform::Dictionary parameters = {})
    {
        // The sender is posted as a View, which matches the sender DVAOverlayView observes.
        platform::NotificationCenter::defaultCenter().post(name, static_cast<const platform::View*>(&adView),
                                                           std::move(parameters));
    }
    // The messages each page received through ZEVA_ReceiveMessage, as "name {json}".
    static std::vector<platform::Array> receivedMessages(const platform::RecordingWebView& page)
    {
        // Pending main-loop work runs first, so calls that were just posted appear in the record.
        platform::drainMainLoop();
        std::vector<platform::Array> messages;
        for (const auto& call : page.functionCalls()) {
            if (call.functionPath == DVAAdView::kReceiveMessageFunction)
                messages.push_back(call.arguments);
        }
        return messages;
    }
    // Valid only after the overlay web view exists, since it is the last web view made.
    platform::RecordingWebView& overlayPage() { return m_webViews.last(); }

    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_webViews;
    std::unique_ptr<DVAAdView> m_slotAdView;
    platform::RecordingWebView* m_slotPage{nullptr};
    // Declared last, so it is destroyed first, while the slot ad view and the factory it uses
    // still exist.
    DVAOverlayView m_overlay{platform::Rect(0, 0, 320, 250)};
};

TEST_F(DVAOverlayViewTest, AnOverlayPageLoadsOnlyWithItsHTMLAndAnHTTPOrBlankBase)
{
    // A new overlay starts hidden.
    EXPECT_TRUE(m_overlay.isHidden());
    // A load with no overlayHtml is ignored, so no web view is made.
    messageFrom(*m_slotAdView, "loadHtml", {{"baseUrl", "https://ads.example/"}});
    EXPECT_EQ(m_overlay.overlayWebView(), nullptr) << "no page, no web view";

    // No base address is about:blank's.
    struct Case {
        const char* name;
        platform::Dictionary parameters;
        std::string expectedBase;
    };
    // Only the https base reaches the page as given; a file or script base ends up with the same
    // empty base as a missing one.
    const Case cases[] = {
        {"no base", {{"overlayHtml", "<p>Install</p>"}}, ""},
        {"https base",
         {{"overlayHtml", "<p>Install</p>"}, {"baseUrl", "https://ads.example/overlay/"}},
         "https://ads.example/overlay/"},
        {"file base", {{"overlayHtml", "<p>Install</p>"}, {"baseUrl", "file:///etc/"}}, ""},
        {"script base", {{"overlayHtml", "<p>Install</p>"}, {"baseUrl", "javascript:alert(1)"}}, ""},
    };
    // Every case after the first reuses the overlay web view made by the first, so back() reads
    // the latest load.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        messageFrom(*m_slotAdView, "loadHtml", testCase.parameters);
        ASSERT_TRUE(m_overlay.overlayWebView());
        EXPECT_EQ(m_overlay.overlayWebView()->superview(), &m_overlay);
        const auto& load = overlayPage().htmlLoads().back();
        EXPECT_EQ(load.html, "<p>Install</p>");
        EXPECT_EQ(load.baseURL ? load.baseURL->absoluteString() : "", testCase.expectedBase);
    }
}

TEST_F(DVAOverlayViewTest, MessagesPassBothWaysAndTakeTheLoadedOverlaysID)
{
    // The id is not adopted until this load finishes.
    messageFrom(*m_slotAdView, "loadHtml", {{"overlayHtml", "<p>Install</p>"}, {"id", "overlay-4"}});
    auto* overlayWebView = m_overlay.overlayWebView();
    ASSERT_TRUE(overlayWebView);
    auto& page = overlayPage();
    // Walking the page through start, commit and finish triggers adViewDidFinishLoad.
    page.simulateStartLoad(*platform::URL::parse("about:blank"));
    page.simulateCommitLoad();
    page.simulateFinishLoad();
    EXPECT_EQ(m_overlay.overlayIdentifier(), "overlay-4");
    // The slot page receives exactly one message: htmlLoaded with the adopted id.
    EXPECT_EQ(receivedMessages(*m_slotPage),
              (std::vector<platform::Array>{
                  {"sendMessageToNativeJs",
                   platform::Dictionary{{"messageType", "htmlLoaded"}, {"id", "overlay-4"}}}}));

    // A slot message reaches the overlay page renamed sendMessageToSdk, with its contents
    // unchanged.
    messageFrom(*m_slotAdView, "sendMessageToNativeJs", {{"event", "expand"}});
    EXPECT_EQ(receivedMessages(page).back(),
              (platform::Array{"sendMessageToSdk", platform::Dictionary{{"event", "expand"}}}));
    // A tap without an id takes "overlay-4"; the next one keeps its own id.
    messageFrom(*overlayWebView, "sendMessageToSdk", {{"event", "tap"}});
    messageFrom(*overlayWebView, "sendMessageToSdk", {{"event", "tap"}, {"id", "its-own"}});
    auto toSlot = receivedMessages(*m_slotPage);
    // Three messages: htmlLoaded plus the two taps.
    ASSERT_EQ(toSlot.size(), 3u);
    EXPECT_EQ(toSlot[1], (platform::Array{"sendMessageToNativeJs",
                                          platform::Dictionary{{"event", "tap"}, {"id", "overlay-4"}}}));
    EXPECT_EQ(toSlot[2], (platform::Array{"sendMessageToNativeJs",
                                          platform::Dictionary{{"event", "tap"}, {"id", "its-own"}}}));

    messageFrom(*m_slotAdView, "showOverlay");
    EXPECT_FALSE(m_overlay.isHidden());
    // The overlay page can also hide the view.
    messageFrom(*overlayWebView, "hideOverlay");
    EXPECT_TRUE(m_overlay.isHidden());

    // A page that fails to load leaves later messages without an id.
    messageFrom(*m_slotAdView, "loadHtml", {{"overlayHtml", "<p>Broken</p>"}, {"id", "overlay-5"}});
    page.simulateFailLoad(platform::Error("test", 1, "gone"));
    EXPECT_FALSE(m_overlay.overlayIdentifier());
    messageFrom(*overlayWebView, "sendMessageToSdk", {{"event", "tap"}});
    EXPECT_EQ(receivedMessages(*m_slotPage).back(),
              (platform::Array{"sendMessageToNativeJs", platform::Dictionary{{"event", "tap"}}}));
}

TEST_F(DVAOverlayViewTest, AnotherAdViewDropsTheOverlayAndHidesIt)
{
    // With no overlay yet, this message makes one.
    messageFrom(*m_slotAdView, "sendMessageToNativeJs", {{"event", "ping"}});
    ASSERT_TRUE(m_overlay.overlayWebView()) << "a message makes the overlay's web view when there is none";
    messageFrom(*m_slotAdView, "showOverlay");
    // Attaching the same ad view again is a no-op, so the overlay and its visibility remain.
    m_overlay.setAdView(m_slotAdView.get());
    EXPECT_TRUE(m_overlay.overlayWebView()) << "the same ad view changes nothing";
    EXPECT_FALSE(m_overlay.isHidden());

    auto other = DVAAdView::create({});
    // A different ad view removes the overlay subview and hides the view.
    m_overlay.setAdView(other.get());
    EXPECT_EQ(m_overlay.overlayWebView(), nullptr);
    EXPECT_EQ(m_overlay.subviewCount(), 0u);
    EXPECT_TRUE(m_overlay.isHidden());
    messageFrom(*m_slotAdView, "showOverlay");
    EXPECT_TRUE(m_overlay.isHidden()) << "the old ad view is not heard any more";
    // Only the newly attached ad view is heard.
    messageFrom(*other, "showOverlay");
    EXPECT_FALSE(m_overlay.isHidden());
}

} // namespace
