// Both engines of the ad web view over WebKitGTK under the display ./test provides: the content
// fingerprint reads the text of the older engine's page as the engine lays it out, and leaves the
// full engine's page unread.

#include "ads/display/DVADisplayHostWindow.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVAWebView.h"
#include "platform/web/WebKitGtkWebView.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

class FinishedLoads final : public platform::Weakable, public DVAWebViewDelegate {
public:
    void webViewDidFinishLoad(DVAWebView&) override { ++count; }
    int count{0};
};

TEST(DVAWebViewDisplayTest, TheContentFingerprintReadsTheOlderEnginesPageOnly)
{
    DVAScopedSettings settings;
    DVADisplayHostWindow host(320, 480);
    platform::ScopedManualClock clock;
    DVAKeyWindowScreen screen{platform::Rect(0, 0, 320, 480)};
    FinishedLoads loads;
    struct Engine {
        const char* classKey;
        const char* html;
    };
    for (const auto& engine :
         {Engine{"ui", "<!DOCTYPE html><html><body><p>Learn to say hello in Chinese "
                       "today</p><p>你好朋友们早上好</p><p>ok</p></body></html>"},
          Engine{"wk",
                 "<!DOCTYPE html><html><body><p>Where is the train station please</p></body></html>"}}) {
        platform::Dictionary options{{"class_key", engine.classKey}};
        auto& view = screen.view().addSubview(DVAWebView::create(
            {0, 0, 320, 50}, DVAWebViewConfiguration(&options),
            [](const platform::WebViewConfiguration& configuration) {
                return std::unique_ptr<platform::WebView>(new platform::WebKitGtkWebView(configuration));
            }));
        view.setDelegate(&loads);
        view.loadHTMLStringBaseURL(engine.html,
                                   platform::URL::parse("https://ads.example.test/creative").releaseValue());
    }
    ASSERT_TRUE(platform::spinUntil([&] { return loads.count == 2; }, 20s));

    // The older engine's page alone (its two long paragraphs), worked out by hand in the
    // foundation's tests.
    auto content = DVAHarvestKeyWindowOnce(clock, 20s);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->fingerprint(), "78DqPR0iNt9ptblm2Qq6r4R0QFA=");
}

} // namespace
} // namespace ads
