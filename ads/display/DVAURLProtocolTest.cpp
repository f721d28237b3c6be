#include "ads/display/DVAURLProtocol.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/core/DVAScopedSettings.h"
#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "platform/net/URLSession.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ads {
namespace {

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
        DVAAdURLStash::sharedInstance().adViewWillLoadURLRequest(m_adView.get(), pageRequest(kPage));
    }
    ~DVAURLProtocolTest() override
    {
        DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
            platform::Dictionary{{"verbose_logging", false}});
        m_adView.reset();
        platform::drainMainLoop();
    }

    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    std::unique_ptr<DVAAdView> m_adView;
    DVAURLProtocol m_protocol;
};

TEST_F(DVAURLProtocolTest, TakesAnAdsMRAIDScriptAndWithTheNetworkLoggerOnEveryLoadOfItsPages)
{
    auto marked = pageRequest("http://ads.example/mraid.js");
    marked.setProtocolProperty(DVAURLProtocol::kHandledRequestKey, true);
    platform::URLRequest elsewhere(platform::URL::parse("http://ads.example/mraid.js").value());
    struct Case {
        const char* name;
        platform::URLRequest request;
        bool taken;
    };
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
    EXPECT_EQ(response.statusCode(), 200);
    EXPECT_EQ(response.url(), request.url());
    EXPECT_EQ(response.valueForHTTPHeaderField("Cache-Control"), "no-store, no-cache, private, max-age=0");
    auto address = m_adView->MRAIDJavaScriptURLStringForWebView(m_adView->webView());
    ASSERT_TRUE(address);
    EXPECT_EQ(std::string(body.begin(), body.end()),
              DVAMRAIDInterceptor::sharedInstance().implementationScriptForURLString(*address));
    EXPECT_EQ(DVAAdURLStash::sharedInstance().responseBodyForRequest(request), body);
}

} // namespace
} // namespace ads
