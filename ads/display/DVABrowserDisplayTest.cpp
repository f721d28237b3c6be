// The in-app browser on the full engine under the display ./test provides: it shows the loopback
// server's landing page in a real WebKitWebView, follows a link inside itself, goes back, and Done
// ends the slot's full-screen session it took part in.

#include "ads/display/DVABrowserAdView.h"
#include "ads/display/DVABrowserViewController.h"
#include "ads/display/DVADisplayHostWindow.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVARecordingOpener.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Window.h"
#include "platform/web/WebKitGtkWebView.h"
#include "tools/adserver/AdServer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

TEST(DVABrowserDisplayTest, ShowsTheLandingPageFollowsALinkAndGoesBack)
{
    DVAScopedSettings settings;
    // A loopback ad server serves the landing fixtures and records every request, so the Referer
    // header can be read back.
    auto started = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(started.isError());
    auto server = started.releaseValue();
    DVADisplayHostWindow host(320, 480);
    {
        platform::Window window({0, 0, 320, 480});
        window.setRootViewController(std::make_unique<platform::ViewController>());
        window.makeKeyAndVisible();
        // A slot without an ad view owns the full-screen session, and the recording opener slot
        // carries the statistics the browser counts links into.
        auto owner = DVASlot::initWithoutAdView();
        DVAScreenEventRecorder screenEvents(*owner);
        DVARecordingOpenerSlot slot;
        slot.statistics = DVAStatisticDictionary::create();
        slot.owner = owner;
        auto made = std::make_shared<DVABrowserViewController>(
            [](const platform::WebViewConfiguration& configuration) {
                return std::unique_ptr<platform::WebView>(new platform::WebKitGtkWebView(configuration));
            });
        auto& browser = *made;
        browser.setOpenerSlot(&slot);
        auto landing = platform::URL::parse(server->url("/landing/page.html")).releaseValue();
        browser.loadReferringURL(landing,
                                 platform::URL::parse("https://ads.example.test/creative").releaseValue());
        browser.presentFromViewController(window.rootViewController(), {});
        // The browser is used after this, so from here it lives through its presentation.
        made.reset();
        // Finishing the presentation runs viewWillAppear, which makes the page and loads the
        // landing URL that was kept because no page existed yet.
        platform::Animation::finishAllForTesting();
        ASSERT_NE(browser.adView(), nullptr);
        auto& page = browser.adView()->webView();
        auto showing = [&](std::string_view path) {
            return platform::spinUntil(
                [&] { return !page.isLoading() && page.URL() && page.URL()->path() == path; }, 20s);
        };
        ASSERT_TRUE(showing("/landing/page.html"));
        auto requests = server->requestsForPath("/landing/page.html");
        ASSERT_EQ(requests.size(), 1u);
        auto referrer = std::find_if(requests[0].headers.begin(), requests[0].headers.end(),
                                     [](const auto& header) { return header.first == "Referer"; });
        ASSERT_NE(referrer, requests[0].headers.end());
        EXPECT_EQ(referrer->second, "ads.example.test") << "the referring page's host alone";

        page.evaluateJavaScriptFromString("document.getElementById('next').click();");
        ASSERT_TRUE(showing("/landing/next.html")) << "the link loads in the browser";
        EXPECT_TRUE(page.canGoBack());
        // A link followed inside the browser is no click on the ad.
        EXPECT_EQ(slot.clicks, 0);
        browser.back();
        ASSERT_TRUE(showing("/landing/page.html"));
        EXPECT_TRUE(page.canGoForward());
        platform::drainMainLoop();
        // The one http link followed counts once; going back is no link click.
        EXPECT_EQ(slot.statistics->objectForKeyedSubscript("plpnc"), platform::Value(int64_t{1}));

        // Presenting the browser started the slot's full-screen session.
        EXPECT_EQ(screenEvents.log, (std::vector<std::string>{"posted will-present", "will-present"}));

        browser.doneButtonPressed();
        platform::Animation::finishAllForTesting();
        ASSERT_TRUE(
            platform::spinUntil([&] { return !window.rootViewController()->presentedViewController(); }, 5s));
        platform::drainMainLoop();
        EXPECT_EQ(screenEvents.log, kDVAWholeFullScreenSession)
            << "Done gave the screen back through the session";
    }
}

} // namespace
} // namespace ads
