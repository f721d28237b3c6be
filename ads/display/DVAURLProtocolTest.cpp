/*
 * Tests the URL protocol against the shared ad URL stash. The fixture builds an ad view with a
 * recording web-view factory and reports the page's own load to the stash, so any request whose
 * main document is that page belongs to the ad. Most tests call canHandle directly to see which
 * loads are taken. Others register the protocol and run real session loads, against a local ad
 * server or an address nothing answers, to check redirects and the MRAID answer. Settings are
 * scoped to each test; the destructor turns the network logger off and drains the main loop after
 * dropping the ad view.
 */
#include "ads/display/DVAURLProtocol.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASafeBrowsingReporter.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ads {
namespace {

// Set as the main document of every request the tests build, which is how the stash ties them to
// the ad view.
constexpr std::string_view kPage = "http://ads.example/creative";

platform::URLRequest pageRequest(std::string_view url)
{
    platform::URLRequest request(platform::URL::parse(url).value());
    request.setMainDocumentURL(platform::URL::parse(kPage).value());
    return request;
}

// An ad view whose page the shared stash knows, as after the ad's own fetch was reported.
class DVAURLProtocolTest : public testing::Test {
protected:
    DVAURLProtocolTest() : m_adView(DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory()))
    {
        // Recording the page's own load under the ad view is what lets the stash map the page's
        // other requests to it.
        DVAAdURLStash::sharedInstance().adViewWillLoadURLRequest(m_adView.get(), pageRequest(kPage));
    }
    ~DVAURLProtocolTest() override
    {
        // The logger switch is set through the shared injected settings, so it is turned off
        // explicitly to keep later tests from having every load taken.
        setNetworkLoggerEnabled(false);
        m_adView.reset();
        // The ad view goes first, then pending main-loop work runs before the next test starts.
        platform::drainMainLoop();
    }

    // Shows an ad at the page's address whose safe-browsing settings are these (none: no reporter).
    void showAdWithSafeBrowsingSettings(const std::optional<platform::Dictionary>& settings)
    {
        auto ad = std::make_shared<DVAAd>();
        ad->setAdHTML("<p>ad</p>");
        ad->setAdURL(platform::URL::parse(kPage).value());
        ad->setAdBaseURL(platform::URL::parse(kPage).value());
        if (settings)
            ad->setSafeBrowsingReporter(DVASafeBrowsingReporter::initWithDictionary(*settings));
        // Each call replaces the view's ad, so each case starts from its own safe-browsing
        // settings.
        m_adView->setAd(std::move(ad));
    }
    static void setNetworkLoggerEnabled(bool enabled)
    {
        DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
            platform::Dictionary{{"verbose_logging", enabled}});
    }

    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    std::unique_ptr<DVAAdView> m_adView;
    DVAURLProtocol m_protocol;
};

TEST_F(DVAURLProtocolTest, TheAdsSafeBrowsingSettingsDecideWhetherItsOtherLoadsAreTaken)
{
    // Nothing listens there, so the report sent when an ad leaves goes nowhere.
    const platform::Dictionary reporter{{"click_string", "c"}, {"report_url", "https://127.0.0.1:9/report"}};
    // Copies the reporter's two required keys and adds or overrides the case's extra keys.
    auto with = [&](platform::Dictionary extra) {
        auto settings = reporter;
        for (const auto& [key, value] : extra)
            settings.set(key, value);
        return std::optional(settings);
    };
    struct Case {
        const char* name;
        std::optional<std::string> sbResponse;
        std::optional<platform::Dictionary> safeBrowsing;
        bool taken;
    };
    // The switch must be "YES" and a reporter must exist; only then do the reporter's settings
    // decide, so protection_enabled true is taken and false is not.
    const Case cases[] = {
        {"switch absent", std::nullopt, with({{"non_malicious_reporting_enabled", true}}), false},
        {"switch off", "NO", with({{"non_malicious_reporting_enabled", true}}), false},
        {"no reporter", "YES", std::nullopt, false},
        {"malicious ads with protection on", "YES", with({{"protection_enabled", true}}), true},
        {"malicious ads with protection off", "YES", with({{"protection_enabled", false}}), false},
        {"benign ads", "YES",
         with({{"malicious_reporting_enabled", false}, {"non_malicious_reporting_enabled", true}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set or removed in every case, so one case's switch never carries over to the next.
        if (c.sbResponse)
            m_settings.set("sb_response", *c.sbResponse);
        else
            DVARemoveSettingsObject("sb_response");
        showAdWithSafeBrowsingSettings(c.safeBrowsing);
        auto pixel = pageRequest("http://ads.example/pixel.png");
        // The logger is off and the pixel is not "mraid.js", so the stash's rule alone decides.
        EXPECT_EQ(m_protocol.canHandle(pixel), c.taken);
        // Taken or not, the load is recorded for the ad.
        EXPECT_EQ(DVAAdURLStash::sharedInstance().adViewForURLRequest(pixel), m_adView.get());
    }
}

TEST_F(DVAURLProtocolTest, ARedirectGoesBackToTheLoadingSystemWhichBringsTheNextLoadBack)
{
    // Registering makes the shared session's loads pass through the protocol.
    DVARegisterURLProtocol();
    auto started = adserver::AdServer::start({});
    ASSERT_FALSE(started.isError());
    auto server = std::move(started.value());
    // "/hop" answers only with a redirect to "/final".
    server->addFixture("/hop", adserver::Fixture{.redirectLocation = server->url("/final")});
    server->addFixture("/final", adserver::Fixture{.contentType = "text/plain", .body = "done"});
    // With the network logger on, every load of the ad's page is taken.
    setNetworkLoggerEnabled(true);

    // Filled by the completion block; spinUntil runs the loop until it is set or gives up.
    std::optional<platform::ErrorOr<platform::URLResponseAndData>> outcome;
    platform::URLSession::shared()
        .dataTask(
            pageRequest(server->url("/hop")),
            [&](platform::ErrorOr<platform::URLResponseAndData> result) { outcome = std::move(result); })
        ->resume();
    ASSERT_TRUE(platform::spinUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->isError());
    EXPECT_EQ(outcome->value().response.url().absoluteString(), server->url("/final"));
    EXPECT_EQ(std::string(outcome->value().data.begin(), outcome->value().data.end()), "done");
    // One request for each path: the protocol's task does not follow the redirect, so only the
    // loading system's new load fetches "/final".
    EXPECT_EQ(server->requestsForPath("/hop").size(), 1u);
    EXPECT_EQ(server->requestsForPath("/final").size(), 1u);
    // The next load came back to the protocol, so its body is filed under its own address.
    auto& stash = DVAAdURLStash::sharedInstance();
    auto body = stash.responseBodyForRequest(pageRequest(server->url("/final")));
    ASSERT_TRUE(body);
    EXPECT_EQ(std::string(body->begin(), body->end()), "done");
    // For "/hop" the stash saw only the redirect response and no data, so it holds no body.
    EXPECT_EQ(stash.responseBodyForRequest(pageRequest(server->url("/hop"))), std::nullopt);
}

TEST_F(DVAURLProtocolTest, TakesAnAdsMRAIDScriptAndWithTheNetworkLoggerOnEveryLoadOfItsPages)
{
    // Carries the mark, so it looks like the protocol's own load.
    auto marked = pageRequest("http://ads.example/mraid.js");
    marked.setProtocolProperty(DVAURLProtocol::kHandledRequestKey, true);
    // Has no main document, so the stash ties it to no ad view.
    platform::URLRequest elsewhere(platform::URL::parse("http://ads.example/mraid.js").value());
    struct Case {
        const char* name;
        platform::URLRequest request;
        bool taken;
    };
    // With the logger off, only the ad page's "mraid.js" is taken.
    const Case cases[] = {
        {"the ad's MRAID script", pageRequest("http://ads.example/mraid.js"), true},
        {"another load of the ad", pageRequest("http://ads.example/pixel.png"), false},
        {"already the protocol's own", marked, false},
        {"no ad's page", elsewhere, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_protocol.canHandle(c.request), c.taken);
    }

    // Turning the logger on takes the pixel too; the marked request is still refused, since the
    // mark is checked before the logger.
    DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
        platform::Dictionary{{"verbose_logging", true}});
    EXPECT_TRUE(m_protocol.canHandle(pageRequest("http://ads.example/pixel.png")));
    EXPECT_FALSE(m_protocol.canHandle(marked));
}

TEST_F(DVAURLProtocolTest, AnMRAIDScriptIsAnsweredUnderItsOwnURLWithTheSDKsImplementationNeverCached)
{
    DVARegisterURLProtocol();
    // Nothing listens there: only the protocol can answer.
    auto request = pageRequest("http://127.0.0.1:9/ads/mraid.js");
    request.setMainDocumentURL(platform::URL::parse(kPage).value());
    std::optional<platform::ErrorOr<platform::URLResponseAndData>> outcome;
    platform::URLSession::shared()
        .dataTask(
            request,
            [&](platform::ErrorOr<platform::URLResponseAndData> result) { outcome = std::move(result); })
        ->resume();
    ASSERT_TRUE(platform::spinUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->isError());
    const auto& [response, body] = outcome->value();
    // The protocol synthesised the answer, because nothing listens at that address.
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_EQ(response.url(), request.url());
    EXPECT_EQ(response.valueForHTTPHeaderField("Cache-Control"), "no-store, no-cache, private, max-age=0");
    // The same address the protocol used to pick the implementation.
    auto address = m_adView->MRAIDJavaScriptURLStringForWebView(m_adView->webView());
    ASSERT_TRUE(address);
    EXPECT_EQ(std::string(body.begin(), body.end()),
              DVAMRAIDInterceptor::sharedInstance().implementationScriptForURLString(*address));
    // The synthesised body passed through the stash too, filed under the request as for a network
    // load.
    EXPECT_EQ(DVAAdURLStash::sharedInstance().responseBodyForRequest(request), body);
}

} // namespace
} // namespace ads
