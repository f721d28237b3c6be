/*
 * Exercises the load report through a real ad view and the process-wide ad URL stash. Setting an
 * ad must bind its base address to the ad view, with the HTML filed on the last hop. The stash
 * must count one loading ad from setAd until the page finishes or fails. Loads the page reports
 * later must follow it to its next document and disappear with the ad view. Tests drive the web
 * view's start, finish, failure and resource events by hand through the recording factory.
 */
#include "ads/display/DVAAdViewLoadReport.h"

#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace ads {
namespace {

constexpr std::string_view kBase = "https://ads.example.test/creative";
constexpr std::string_view kHTML = "<p>ad</p>";

using platform::values_for_testing::url;

platform::URLRequest requestFromDocument(std::string_view address, std::string_view mainDocument)
{
    platform::URLRequest request(url(address));
    request.setMainDocumentURL(url(mainDocument));
    return request;
}

std::optional<std::string> body(std::string_view address)
{
    // Looks the body up with the base address as main document, so it reads what
    // DVAReportRequestsForAd filed for each hop.
    auto data = DVAAdURLStash::sharedInstance().responseBodyForRequest(requestFromDocument(address, kBase));
    return data ? std::optional(std::string(data->begin(), data->end())) : std::nullopt;
}

// An ad view as a slot makes it; what it tells goes to the process's stash.
class DVAAdViewLoadReportTest : public testing::Test {
protected:
    DVAAdViewLoadReportTest() : m_adView(DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory())) {}
    ~DVAAdViewLoadReportTest() override
    {
        // The ad view is released and queued main-loop work is drained inside the destructor body,
        // while the scoped settings and the factory are still alive.
        m_adView.reset();
        platform::drainMainLoop();
    }

    DVAScopedSettings m_settings;
    DVARecordingWebViewFactory m_factory;
    std::unique_ptr<DVAAdView> m_adView;
};

TEST_F(DVAAdViewLoadReportTest, TheAdsFetchBindsItsBaseAddressToTheAdViewWithTheHTMLOnTheLastHop)
{
    struct Case {
        const char* name;
        std::optional<std::string> originalRequest;
        std::optional<std::string> adURL;
        std::vector<std::string> redirects;
        // Where the HTML is filed; nothing when the fetch names no request at all.
        std::optional<std::string> lastHop;
    };
    // All cases share one ad view and the shared stash, so each setAd must replace what the
    // previous case bound. The last case checks this by expecting no ad view at all.
    const Case cases[] = {
        {"the original request",
         "https://ads.example.test/getad?s=1",
         "https://ads.example.test/other",
         {},
         "https://ads.example.test/getad?s=1"},
        {"through its redirects",
         "https://ads.example.test/getad",
         std::nullopt,
         {"https://hop.example/1", "https://hop.example/2"},
         "https://hop.example/2"},
        {"no original request: the ad URL",
         std::nullopt,
         "https://ads.example.test/ad",
         {},
         "https://ads.example.test/ad"},
        {"neither", std::nullopt, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ad = std::make_shared<DVAAd>();
        ad->setAdHTML(std::string(kHTML));
        ad->setAdBaseURL(url(kBase));
        if (c.originalRequest)
            ad->setOriginalRequest(*c.originalRequest);
        if (c.adURL)
            ad->setAdURL(url(*c.adURL));
        for (const auto& redirect : c.redirects)
            ad->addRedirect(redirect);
        m_adView->setAd(ad);

        // Spelled as a page would name its own document.
        auto* found = DVAAdURLStash::sharedInstance().adViewForURLRequest(requestFromDocument(
            "https://ads.example.test/pixel.png", "https://ads.example.test:443/creative/#top"));
        if (!c.lastHop) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        // The lookup spells the base with its default port, a trailing slash and a fragment, yet
        // must still find the ad view, so the stash treats these spellings as the same document.
        EXPECT_EQ(found, m_adView.get());
        EXPECT_EQ(body(*c.lastHop), kHTML);
        // Intermediate hops are reported without data; only the last one carries the HTML.
        for (const auto& earlier : c.redirects) {
            if (earlier != *c.lastHop) {
                EXPECT_EQ(body(earlier), std::nullopt) << earlier;
            }
        }
    }
}

TEST_F(DVAAdViewLoadReportTest, ALoadIsCountedOnceFromTheAdUntilThePageFinishesOrFails)
{
    auto& stash = DVAAdURLStash::sharedInstance();
    m_adView->setAd(DVAMakeHTMLAd(std::string(kHTML), kBase));
    // setAd reports the ad's own fetch, which already counts as a loading ad before the web view
    // reports anything.
    EXPECT_TRUE(stash.hasLoadingAd());
    // The web view's start is the one the ad already told.
    m_factory.last().simulateStartLoad(url(kBase));
    // Finishing ends that single load; if the web view's start had been counted separately, one ad
    // would still be loading at this point.
    m_factory.last().simulateFinishLoad();
    EXPECT_FALSE(stash.hasLoadingAd());

    // A later navigation of the page starts a load of its own, which a failure ends.
    m_factory.last().simulateStartLoad(url("https://landing.example/"));
    EXPECT_TRUE(stash.hasLoadingAd());
    m_factory.last().simulateFailLoad(platform::Error("test", 1, "failed"));
    EXPECT_FALSE(stash.hasLoadingAd());
}

TEST_F(DVAAdViewLoadReportTest, ThePagesLoadsFollowItToItsNextDocumentAndLeaveWithTheAdView)
{
    auto& stash = DVAAdURLStash::sharedInstance();
    m_adView->setAd(DVAMakeHTMLAd(std::string(kHTML), kBase));
    m_factory.last().simulateStartLoad(url("https://landing.example/next"));
    // Reported under landing/next, this resource binds that document to the ad view, while the old
    // base document no longer finds it.
    m_factory.last().simulateResourceLoad(
        {url("https://landing.example/style.css"), "subresource", {url("https://cdn.example/old.css")}, 200});
    auto next = requestFromDocument("https://cdn.example/x.png", "https://landing.example/next");
    EXPECT_EQ(stash.adViewForURLRequest(next), m_adView.get());
    EXPECT_EQ(stash.adViewForURLRequest(requestFromDocument("https://cdn.example/x.png", kBase)), nullptr);

    // Destroying the ad view removes its bindings from the stash.
    m_adView.reset();
    EXPECT_EQ(stash.adViewForURLRequest(next), nullptr);
}

} // namespace
} // namespace ads
