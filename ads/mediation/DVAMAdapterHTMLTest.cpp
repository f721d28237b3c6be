/*
 * Unit tests of the HTML adapter and its rendering check, run on a manual clock with recording web
 * views in place of real ones. The fixture's factory starts every web view with the same blank
 * picture and keeps a pointer to each, so a test can swap a view's snapshot, simulate its
 * navigations and count the pictures taken. askForBanner runs a whole banner request through a
 * real banner connector and drains the main loop, leaving in m_delegate.results what reached the
 * ad manager. checkTimes then fires the rendering timer once per step.
 */
#include "ads/mediation/DVAMAdapterHTML.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMAdNetworkConnectorInterstitial.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Image.h"
#include "platform/web/RecordingWebView.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Synthetic pictures: `backgroundPixels` of 100 pixels in the background colour, the rest drawn.
std::vector<uint8_t> pixels(int backgroundPixels, std::array<uint8_t, 4> background,
                            std::array<uint8_t, 4> drawn)
{
    // Four bytes per pixel, so every picture is 400 bytes. For example, backgroundPixels of 90
    // gives 90 background pixels followed by 10 drawn ones.
    std::vector<uint8_t> bytes;
    for (int pixel = 0; pixel < 100; ++pixel) {
        auto& colour = pixel < backgroundPixels ? background : drawn;
        bytes.insert(bytes.end(), colour.begin(), colour.end());
    }
    return bytes;
}

TEST(DVAMWebViewRenderedCheckerTest, APictureIsRenderedBelowNineTenthsOfBackground)
{
    constexpr std::array<uint8_t, 4> clear{0, 0, 0, 0};
    constexpr std::array<uint8_t, 4> red{255, 0, 0, 255};
    constexpr std::array<uint8_t, 4> white{255, 255, 255, 255};
    // Half-transparent white as a premultiplied picture holds it.
    constexpr std::array<uint8_t, 4> halfWhite{128, 128, 128, 128};
    struct Case {
        const char* name;
        std::vector<uint8_t> picture;
        platform::Color background;
        bool rendered;
    };
    // The boundary is strict: exactly nine tenths of background is still blank, while 89 of 100
    // counts as rendered. White over a clear background counts as drawn because it differs from
    // the background colour. The half-transparent case shows the background is matched as
    // premultiplied bytes. An empty picture counts as not rendered.
    const Case cases[] = {
        {"95 % background", pixels(95, clear, red), platform::Color::clearColor(), false},
        {"90 % background", pixels(90, clear, red), platform::Color::clearColor(), false},
        {"89 % background", pixels(89, clear, red), platform::Color::clearColor(), true},
        {"85 % background", pixels(85, clear, red), platform::Color::clearColor(), true},
        {"all drawn", pixels(0, clear, red), platform::Color::clearColor(), true},
        {"a white background, 85 % of it", pixels(85, white, red), platform::Color::whiteColor(), true},
        {"white on a clear background", pixels(100, white, white), platform::Color::clearColor(), true},
        {"a half-transparent background as premultiplied bytes", pixels(95, halfWhite, red),
         platform::Color::whiteColor().withAlphaComponent(0.5), false},
        {"no pixels", {}, platform::Color::clearColor(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DVAMWebViewRenderedChecker::backgroundShareOfPixels(c.picture, c.background) <
                      DVAMWebViewRenderedChecker::kRenderedBelowBackgroundShare,
                  c.rendered);
    }
    EXPECT_FALSE(DVAMWebViewRenderedChecker::isPictureRendered(nullptr, platform::Color::clearColor()));
}

class DVAMAdapterHTMLTest : public DVAMMediationTest {
protected:
    DVAMAdapterHTMLTest()
    {
        // Each web view the adapter makes is a recording one that draws pixels and starts with the
        // fixture's blank picture. The raw pointers stay usable only while something still owns
        // the view.
        platform::WebView::setFactoryForTesting([this](const platform::WebViewConfiguration& configuration) {
            auto view = std::make_unique<platform::RecordingWebView>(configuration);
            view->setDrawsPixels(true);
            view->setSnapshot(m_picture);
            m_webViews.push_back(view.get());
            return std::unique_ptr<platform::WebView>(std::move(view));
        });
    }
    ~DVAMAdapterHTMLTest() override
    {
        // Undone so that later tests get ordinary web views and an empty placeholder.
        platform::WebView::setFactoryForTesting(nullptr);
        DVAApplication::sharedInstance().resetPlaceholderViewForTesting();
    }

    // The banner connector of an entry served by the HTML adapter with these credentials, asked for a
    // 320x50 banner.
    std::shared_ptr<DVAMAdNetworkConnector> askForBanner(const std::string& data)
    {
        // data is spliced in as the entry's raw credentials JSON, so a case can give a passback of
        // any JSON type.
        m_config = DVAMConfigFromJSON(
            R"({"ad_networks": [{"id": "n", "adapters": ["DVAMAdapterHTML"], "data": )" + data + "}]}");
        auto connector = DVAMAdNetworkConnectorBanner::initWithConfigNetworkConfig(
            m_config, m_config->adNetworkConfigs().front());
        connector->setAdManager(&m_delegate);
        connector->setUpAdapter();
        connector->getAdFromAdapterWithType(
            DVAAdType::bannerAdTypeForSize(DVAMakeAdSizeFromCGSize({320, 50})));
        // Results the connector posts to the main loop are in m_delegate.results once this
        // returns.
        platform::drainMainLoop();
        return connector;
    }
    DVAMAdapterHTML& adapter(DVAMAdNetworkConnector& connector)
    {
        return dynamic_cast<DVAMAdapterHTML&>(*connector.adapter());
    }
    void checkTimes(int checks)
    {
        for (int check = 0; check < checks; ++check) {
            // One step equals the adapter's 200 ms interval, so each turn fires the rendering
            // timer exactly once.
            m_clock.advance(200ms);
            platform::drainMainLoop();
        }
    }
    bool navigate(const std::string& url)
    {
        auto parsed = platform::URL::parse(url);
        EXPECT_FALSE(parsed.isError()) << url;
        // True only when the adapter let the simulated navigation start.
        return !parsed.isError() && m_webViews.back()->simulateNavigation({platform::URLRequest(*parsed)});
    }

    platform::ScopedManualClock m_clock;
    // A colour of all-zero bytes matches the web view's clear background, so by default every
    // check sees a blank page.
    std::shared_ptr<const platform::Image> m_picture = platform::Image::createFilled({320, 50}, 0x00000000);
    std::vector<platform::RecordingWebView*> m_webViews;
    DVAMScopedAdapterClass m_adapterClass{DVAMAdapterHTML::adapterClass()};
    std::shared_ptr<DVASlot> m_slot{DVASlot::initWithoutAdView()};
    DVAMRecordingConnectorDelegate m_delegate{m_slot};
    std::shared_ptr<DVAMConfig> m_config;
};

TEST_F(DVAMAdapterHTMLTest, TheEntrysHTMLLoadsOnlyWithUsableCredentials)
{
    struct Case {
        const char* name;
        const char* data;
        std::vector<std::string> results;
        bool loads;
    };
    const Case cases[] = {
        {"HTML without a passback", R"({"adxtym_html": "<p>ad</p>"})", {}, true},
        {"HTML and a passback URL",
         R"({"adxtym_html": "<p>ad</p>", "adxtym_passback_url": "https://x.test/pb"})",
         {},
         true},
        {"an empty passback URL",
         R"({"adxtym_html": "<p>ad</p>", "adxtym_passback_url": ""})",
         {"failed 2 Empty passback URL in TYM response."},
         false},
        {"a passback that is no URL",
         R"({"adxtym_html": "<p>ad</p>", "adxtym_passback_url": "http://[::1"})",
         {"failed 2 Invalid passback URL in TYM response."},
         false},
        {"a passback that is no text",
         R"({"adxtym_html": "<p>ad</p>", "adxtym_passback_url": 7})",
         {"failed 2 Invalid passback URL in TYM response."},
         false},
        {"no HTML", R"({"pubid": "p"})", {"failed 2 Missing HTML in TYM response."}, false},
        {"empty HTML", R"({"adxtym_html": ""})", {"failed 2 Missing HTML in TYM response."}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_webViews.clear();
        m_delegate.results.clear();
        auto connector = askForBanner(c.data);
        EXPECT_EQ(m_delegate.results, c.results);
        // A failing case must create no web view at all, since the credentials are checked before
        // one is made.
        ASSERT_EQ(m_webViews.size(), c.loads ? 1u : 0u);
        if (!c.loads)
            continue;
        ASSERT_EQ(m_webViews[0]->htmlLoads().size(), 1u);
        EXPECT_EQ(m_webViews[0]->htmlLoads()[0].html, "<p>ad</p>");
        // The HTML loads with the adapter's https base URL, in a frame of the 320x50 asked for,
        // inside the placeholder view until it is handed over.
        EXPECT_EQ(m_webViews[0]->htmlLoads()[0].baseURL->scheme(), "https");
        EXPECT_EQ(m_webViews[0]->frame(), (platform::Rect{0, 0, 320, 50}));
        EXPECT_EQ(m_webViews[0]->superview(), &DVAApplication::sharedInstance().placeholderView());
    }

    // The last case's configuration also serves an interstitial connector, which the adapter
    // refuses with code 0.
    auto interstitial = DVAMAdNetworkConnectorInterstitial::initWithConfigNetworkConfig(
        m_config, m_config->adNetworkConfigs().front());
    interstitial->setAdManager(&m_delegate);
    interstitial->setUpAdapter();
    m_delegate.results.clear();
    interstitial->getAdFromAdapterWithType(DVAAdType::interstitialAdType());
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate.results, std::vector<std::string>{"failed 0 Interstitials not supported."});
}

TEST_F(DVAMAdapterHTMLTest, ABlankPageIsCheckedAHundredTimesThenLeftAlone)
{
    auto connector = askForBanner(R"({"adxtym_html": "<body></body>"})");
    // Of 150 ticks, only 101 take a picture: the count must pass 100 before the timer stops, and
    // the other 49 ticks find no timer. A blank page reports nothing, neither an ad nor a failure.
    checkTimes(150);
    EXPECT_EQ(m_webViews[0]->snapshotsTaken(), 101);
    EXPECT_EQ(adapter(*connector).checkRenderingCount(), 101u);
    EXPECT_TRUE(m_delegate.results.empty());
}

TEST_F(DVAMAdapterHTMLTest, ADrawnPageIsHandedOverOnceAtTheFirstCheckThatSeesIt)
{
    auto connector = askForBanner(R"({"adxtym_html": "<body style='background:red'></body>"})");
    checkTimes(3);
    EXPECT_TRUE(m_delegate.results.empty());
    // After three blank checks the picture turns red. The fourth check sees it, hands the view
    // over and stops the timer, so the next four ticks take no picture: 4 snapshots in all.
    m_webViews[0]->setSnapshot(platform::Image::createFilled({320, 50}, 0xffff0000));
    checkTimes(5);
    EXPECT_EQ(m_delegate.results, std::vector<std::string>{"view"});
    EXPECT_EQ(m_webViews[0]->snapshotsTaken(), 4);
    ASSERT_EQ(m_delegate.views.size(), 1u);
    EXPECT_EQ(m_delegate.views[0].get(), m_webViews[0]);
    EXPECT_EQ(m_webViews[0]->superview(), nullptr) << "the connector's owner places it";
}

TEST_F(DVAMAdapterHTMLTest, APassbackEndsTheAttemptAsNoFillAndOnlyWebAndBlankPagesLoad)
{
    struct Case {
        const char* url;
        bool loads;
        std::vector<std::string> results;
    };
    const std::vector<std::string> noFill{"failed 1 Ad network returned no ad."};
    // Only http(s) and about: URLs load; other schemes are refused with no report. A passback
    // matches on host and path alone, so a trailing slash, another scheme or a query still count,
    // while a longer path is an ordinary page.
    const Case cases[] = {
        {"https://ads.example.test/landing", true, {}},
        {"http://ads.example.test/frame.html", true, {}},
        {"about:blank", true, {}},
        {"file:///etc/passwd", false, {}},
        {"javascript:alert(1)", false, {}},
        {"data:text/html,x", false, {}},
        {"tel:123", false, {}},
        {"passback:nothing", false, noFill},
        {"https://pass.example.test/back", false, noFill},
        {"https://pass.example.test/back/", false, noFill},
        {"http://pass.example.test/back?x=1", false, noFill},
        {"https://pass.example.test/back/more", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        m_delegate.results.clear();
        // A fresh request per case, so each navigation meets a web view with its own timer and
        // passback URL.
        auto connector = askForBanner(
            R"({"adxtym_html": "<p>ad</p>", "adxtym_passback_url": "https://pass.example.test/back"})");
        EXPECT_EQ(navigate(c.url), c.loads);
        platform::drainMainLoop();
        EXPECT_EQ(m_delegate.results, c.results);
    }

    // Another web view's navigations are refused.
    auto connector = askForBanner(R"({"adxtym_html": "<p>ad</p>"})");
    // A web view the adapter did not make is refused, even for an https page.
    platform::RecordingWebView stranger;
    EXPECT_FALSE(adapter(*connector)
                     .webViewShouldStartLoadWithRequest(stranger, {platform::URLRequest(*platform::URL::parse(
                                                                      "https://ads.example.test/"))}));
}

} // namespace
} // namespace ads
