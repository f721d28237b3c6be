/*
 * Tests the ad fetcher against a local ad server and an in-process URL protocol. The fixture
 * starts a server for each test and empties the connection cache. Its fetch() helper gives each
 * load a new fetcher and spins the main loop until the recording delegate writes one outcome line.
 * adFromHeaders() applies headers to an ad that already holds HTML, so the header table, settings
 * writes and classification can be checked without a network. Outcomes are compared as "fetched
 * <type>" or "failed <code> <status>" strings, and the last test goes through the slot's fetcher
 * instead.
 */
#include "ads/loading/DVAAdFetcher.h"

#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "ads/telemetry/DVANetworkLogger.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLProtocol.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace ads {
namespace {

using adserver::Fixture;
using adserver::FixtureFailure;

// Writes the outcome down as one line: "fetched <type>" or "failed <code> <status>".
class RecordingDelegate final : public DVAAdFetcherDelegate {
public:
    // One entry per delegate call. Tests compare the whole vector, so a second notice for the same
    // fetch fails the check.
    std::vector<std::string> outcomes;
    // The latest failure, kept so a test can look into its user info.
    std::optional<platform::Error> error;

    void adFetcherDidFetchAd(DVAAdFetcher&, const std::shared_ptr<DVAAd>& ad) override
    {
        // The response type is written as its integer value, so cases expect lines such as
        // "fetched 1".
        outcomes.push_back("fetched " + std::to_string(static_cast<uint64_t>(ad->responseType())));
    }
    void adFetcherDidFailToFetchAdWithErrorResponseCode(DVAAdFetcher&, const std::shared_ptr<DVAAd>&,
                                                        const platform::Error& failure,
                                                        int64_t responseCode) override
    {
        // The code is the error's own code. The status is whatever response code the fetcher
        // passed, which may be 0 or -1 as well as an HTTP status.
        outcomes.push_back("failed " + std::to_string(failure.code()) + " " + std::to_string(responseCode));
        error = failure;
    }
};

class DVAAdFetcherTest : public testing::Test {
protected:
    DVAAdFetcherTest()
    {
        // The connection cache outlives a fixture, so it is emptied first. Otherwise an answer
        // cached by an earlier test could satisfy a load here.
        DVAURLConnection::clearCache();
        // Starts with no fixtures; each test adds the paths it needs, and some tests replace this
        // server with one that reads a fixture folder.
        auto started = adserver::AdServer::start({});
        EXPECT_FALSE(started.isError());
        m_server = started.releaseValue();
    }
    ~DVAAdFetcherTest() override
    {
        // Runs pending main-queue work, such as a completion posted by a fetch without a request,
        // while the server still exists.
        platform::drainMainLoop();
        m_server.reset();
    }

    // Applies headers to a new ad the way a fetch does, without loading anything.
    std::shared_ptr<DVAAd> adFromHeaders(const platform::Dictionary& headers,
                                         std::function<void(DVAAd&)> prepare = {})
    {
        // The headers are applied during the fetch call itself, so callers read the ad right after
        // this returns without running the loop.
        auto ad = std::make_shared<DVAAd>();
        ad->setAdHTML("<p>ad</p>");
        // Runs before the headers, so a seeded value shows whether a header replaced it or left it
        // alone.
        if (prepare)
            prepare(*ad);
        auto fetcher = DVAAdFetcher::create();
        EXPECT_FALSE(
            fetcher->fetchRequestURLDelegateResponseHeadersResponseAd(std::nullopt, m_delegate, headers, ad)
                .isError());
        return ad;
    }

    // Fetches the ad URL into a new ad and runs the main loop until the delegate hears.
    std::shared_ptr<DVAAd> fetch(const std::string& url)
    {
        // Cleared on each call so every case sees only its own outcome.
        m_delegate->outcomes.clear();
        auto ad = std::make_shared<DVAAd>();
        ad->setAdURL(platform::URL::parse(url).value());
        // Kept in m_fetcher so the fetch stays alive while the loop spins, and so a test can try
        // to reuse the same fetcher afterwards.
        m_fetcher = DVAAdFetcher::create();
        EXPECT_FALSE(
            m_fetcher->fetchRemainingContentForAdHeadersDelegate(ad, std::nullopt, m_delegate).isError());
        // Returns after the first outcome. Tests that must rule out a second one spin again before
        // comparing.
        EXPECT_TRUE(platform::spinUntil([&] { return !m_delegate->outcomes.empty(); }));
        return ad;
    }

    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server;
    // Shared-owned because the fetch calls take the delegate as a weak_ptr.
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<DVAAdFetcher> m_fetcher;
};

std::vector<std::string> urlTexts(const DVAAd::URLSet& set)
{
    std::vector<std::string> texts;
    for (const auto& [text, url] : set)
        texts.push_back(text);
    return texts;
}

// Each case applies one header set to a new ad whose reload interval is seeded to 7. A refused
// refresh rate leaves 7 in place, while an accepted one replaces it, 0 included.
TEST_F(DVAAdFetcherTest, TheHeaderTableReadsOnlyStringsOfTheExpectedShape)
{
    struct Case {
        const char* name;
        platform::Dictionary headers;
        std::function<void(const DVAAd&)> check;
    };
    const Case cases[] = {
        {"names in any case",
         {{"X-ZEVA-Refresh-Rate", "30"}, {"x-Zeva-Ad-Size", "320x50"}},
         [](const DVAAd& ad) {
             // Names match in any letter case because processHTTPHeaders lower-cases them before
             // the table reads them.
             EXPECT_EQ(ad.reloadInterval(), 30);
             EXPECT_EQ(ad.customAdSizeString(), "320x50");
         }},
        {"negative refresh rate",
         {{"x-zeva-refresh-rate", "-5"}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.reloadInterval(), 7); }},
        {"zero refresh rate",
         {{"x-zeva-refresh-rate", "0"}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.reloadInterval(), 0); }},
        {"empty refresh rate",
         {{"x-zeva-refresh-rate", ""}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.reloadInterval(), 7); }},
        {"infinite refresh rate",
         {{"x-zeva-refresh-rate", "1e999"}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.reloadInterval(), 7); }},
        {"numeric refresh rate",
         {{"x-zeva-refresh-rate", 30}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.reloadInterval(), 7); }},
        {"orientation",
         {{"x-zeva-orientation", "landscape"}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.supportedOrientations(), 24u); }},
        {"orientation with a capital",
         {{"x-zeva-orientation", "Portrait"}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.supportedOrientations(), 30u); }},
        {"tracking URLs with junk",
         {{"x-zeva-tracking-urls",
           "  https://a.test/i\tjavascript:alert(1) %% file:///etc/hosts\nhttp://b.test/i "}},
         [](const DVAAd& ad) {
             // Only the two web URLs survive; the javascript:, file: and %% tokens are dropped.
             // Tabs, newlines and runs of spaces all separate entries, and the outer spaces are
             // trimmed.
             EXPECT_EQ(urlTexts(ad.impressionURLs()),
                       (std::vector<std::string>{"http://b.test/i", "https://a.test/i"}));
         }},
        {"empty and non-string URL lists",
         {{"x-zeva-click-tracking-urls", ""},
          {"x-zeva-manual-tracking-urls", platform::Array{"https://a.test/m"}}},
         [](const DVAAd& ad) {
             // An empty string gives no URLs, and an array value is ignored because only string
             // values are read.
             EXPECT_TRUE(ad.clickURLs().empty());
             EXPECT_TRUE(ad.manualImpressionURLs().empty());
         }},
        {"every URL list",
         {{"x-zeva-click-tracking-urls", "https://a.test/c"},
          {"x-zeva-downloaded-impression-urls", "https://a.test/d"},
          {"x-zeva-manual-tracking-urls", "https://a.test/m"}},
         [](const DVAAd& ad) {
             // Each URL-list header fills its own list on the ad.
             EXPECT_EQ(urlTexts(ad.clickURLs()), std::vector<std::string>{"https://a.test/c"});
             EXPECT_EQ(urlTexts(ad.downloadedImpressionURLs()), std::vector<std::string>{"https://a.test/d"});
             EXPECT_EQ(urlTexts(ad.manualImpressionURLs()), std::vector<std::string>{"https://a.test/m"});
         }},
        {"viewability object",
         {{"x-zeva-viewability", R"({"units": [1]})"}},
         [](const DVAAd& ad) {
             // The viewability header is parsed as JSON and kept only when it is an object. The
             // bad-JSON and array cases that follow leave nothing.
             ASSERT_TRUE(ad.viewabilityConfigurations());
             EXPECT_TRUE(ad.viewabilityConfigurations()->contains("units"));
         }},
        {"viewability that is bad JSON",
         {{"x-zeva-viewability", R"({"units": )"}},
         [](const DVAAd& ad) { EXPECT_FALSE(ad.viewabilityConfigurations()); }},
        {"viewability that is not an object",
         {{"x-zeva-viewability", "[1, 2]"}},
         [](const DVAAd& ad) { EXPECT_FALSE(ad.viewabilityConfigurations()); }},
        {"displayed impression",
         {{"x-zeva-use-displayed-impression", "true"}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.impressionDefinition(), 1); }},
        {"displayed impression refused",
         {{"x-zeva-use-displayed-impression", "no"}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.impressionDefinition(), 0); }},
        {"scrolling switched off",
         {{"x-zeva-disable-activation-and-scroll", "1"}},
         [](const DVAAd& ad) { EXPECT_FALSE(ad.isScrollEnabled()); }},
        {"scrolling by default", {}, [](const DVAAd& ad) { EXPECT_TRUE(ad.isScrollEnabled()); }},
        {"fluid height in capitals",
         {{"x-zeva-fluid", "HEIGHT"}},
         [](const DVAAd& ad) { EXPECT_TRUE(ad.isFluid()); }},
        {"fluid width", {{"x-zeva-fluid", "width"}}, [](const DVAAd& ad) { EXPECT_FALSE(ad.isFluid()); }},
        {"custom close blocked",
         {{"x-zeva-custom-close-blocked", "YES"}},
         [](const DVAAd& ad) { EXPECT_TRUE(ad.customCloseBlocked()); }},
        {"texts",
         {{"x-zeva-debug-dialog", "dialog"},
          {"x-zeva-dws-query-id", "q1"},
          {"x-zeva-debug-signals", "signals"}},
         [](const DVAAd& ad) {
             // Text headers are copied to the ad as they stand.
             EXPECT_EQ(ad.debugDialogString(), "dialog");
             EXPECT_EQ(ad.DWSQueryID(), "q1");
             EXPECT_EQ(ad.debugSignalInformation(), "signals");
         }},
        {"safe browsing",
         {{"x-zeva-safe-browsing", R"({"click_string": "cs", "report_url": "https://sb.test/r"})"}},
         [](const DVAAd& ad) {
             // The reporter is built only when report_url is an https URL. The next case, with an
             // http report_url, gets none.
             ASSERT_NE(ad.safeBrowsingReporter(), nullptr);
             EXPECT_EQ(ad.safeBrowsingReporter()->clickString(), "cs");
         }},
        {"safe browsing refused",
         {{"x-zeva-safe-browsing", R"({"click_string": "cs", "report_url": "http://sb.test/r"})"}},
         [](const DVAAd& ad) { EXPECT_EQ(ad.safeBrowsingReporter(), nullptr); }},
        {"texts of the wrong type",
         {{"x-zeva-debug-dialog", 1},
          {"x-zeva-ad-size", platform::Dictionary{}},
          {"x-zeva-dws-query-id", true}},
         [](const DVAAd& ad) {
             // Numbers, dictionaries and booleans are ignored rather than converted to text.
             EXPECT_FALSE(ad.debugDialogString());
             EXPECT_FALSE(ad.customAdSizeString());
             EXPECT_FALSE(ad.DWSQueryID());
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The seed of 7 is what lets the refresh-rate cases tell an ignored value from a read one.
        auto ad = adFromHeaders(testCase.headers, [](DVAAd& fresh) { fresh.setReloadInterval(7); });
        testCase.check(*ad);
    }
}

// The use_https setting changes only when the header is present as a string. A missing or
// non-string header leaves whatever was stored, including no value at all.
TEST_F(DVAAdFetcherTest, OnlyAServerThatSaysSoChangesTheHTTPSChoice)
{
    struct Case {
        const char* name;
        std::optional<bool> stored;
        platform::Dictionary headers;
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"absent, nothing stored", std::nullopt, {}, std::nullopt},
        {"absent, https stored", true, {}, true},
        {"absent, http stored", false, {}, false},
        {"switched off", true, {{"X-Zeva-Use-Https", "0"}}, false},
        {"switched on", false, {{"x-zeva-use-https", "true"}}, true},
        {"not a string", true, {{"x-zeva-use-https", false}}, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case sets its own starting state, because the previous case's header may have
        // written the setting.
        if (testCase.stored)
            DVASetSettingsObject("use_https", *testCase.stored);
        else
            DVARemoveSettingsObject("use_https");
        adFromHeaders(testCase.headers);
        auto stored = DVASettingsObject("use_https");
        // A setting that is absent compares as nullopt, so the first case also shows that no value
        // is created.
        EXPECT_EQ(stored ? std::optional(stored->boolValue()) : std::nullopt, testCase.expected);
    }
}

// The opt-out header controls content_url_enabled: "false" stores true and "true" removes it.
TEST_F(DVAAdFetcherTest, ContentURLsAreCollectedOnlyWhileTheServerSaysTheUserHasNotOptedOut)
{
    adFromHeaders({{"x-zeva-content-url-opted-out", "false"}});
    // The default passed here is false, so a missing setting would fail this check.
    EXPECT_TRUE(DVASettingsBool("content_url_enabled", false));
    adFromHeaders({{"x-zeva-content-url-opted-out", "true"}});
    EXPECT_FALSE(DVASettingsObject("content_url_enabled"));
    adFromHeaders({{"x-zeva-content-url-opted-out", "false"}});
    // Right after a "false" header, a header set without the opt-out header still ends with the
    // setting absent.
    adFromHeaders({});
    EXPECT_FALSE(DVASettingsObject("content_url_enabled"));
}

// Classification is a static function of lower-cased headers, so no fetcher or server is needed.
TEST(DVAAdFetcherClassificationTest, TheHeadersDecideTheResponseType)
{
    struct Case {
        const char* name;
        platform::Dictionary headers;
        // Failure comes with the error.
        DVAAdResponseType type;
        std::optional<int64_t> errorCode;
    };
    const Case cases[] = {
        {"plain", {}, DVAAdResponseType::HTML, std::nullopt},
        {"mediation JSON",
         {{"x-zeva-mediation", "true"}, {"content-type", "application/json"}},
         DVAAdResponseType::Mediation,
         std::nullopt},
        {"mediation JSON with a charset",
         {{"x-zeva-mediation", "1"}, {"content-type", "application/json; charset=utf-8"}},
         DVAAdResponseType::Mediation,
         std::nullopt},
        {"mediation as HTML",
         {{"x-zeva-mediation", "true"}, {"content-type", "text/html"}},
         DVAAdResponseType::Failure,
         kDVAErrorServerError},
        {"mediation without a content type",
         {{"x-zeva-mediation", "true"}},
         DVAAdResponseType::Failure,
         kDVAErrorServerError},
        {"mediation switched off",
         {{"x-zeva-mediation", "false"}, {"x-zeva-ad-format", "native"}},
         DVAAdResponseType::Native,
         std::nullopt},
        {"mediation that is not a string",
         {{"x-zeva-mediation", true}},
         DVAAdResponseType::HTML,
         std::nullopt},
        {"native in capitals", {{"x-zeva-ad-format", "NATIVE"}}, DVAAdResponseType::Native, std::nullopt},
        {"other format", {{"x-zeva-ad-format", "banner"}}, DVAAdResponseType::HTML, std::nullopt},
        {"custom rendering",
         {{"x-zeva-custom-rendering-allowed", "1"}},
         DVAAdResponseType::CustomRendering,
         std::nullopt},
        {"native before custom rendering",
         {{"x-zeva-ad-format", "native"}, {"x-zeva-custom-rendering-allowed", "1"}},
         DVAAdResponseType::Native,
         std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases show the order of the checks. A mediation header given as a true string needs
        // a JSON content type, charset allowed, or the result is a server error. A false or
        // non-string mediation header falls through to the ad format, where native in any case
        // wins over custom rendering, and anything else is HTML.
        auto type = DVAAdFetcher::adResponseTypeFromHeadersRequestError(testCase.headers);
        // A failed classification is compared as DVAAdResponseType::Failure together with its
        // error code; a success carries no code.
        EXPECT_EQ(type.isError() ? DVAAdResponseType::Failure : type.value(), testCase.type);
        EXPECT_EQ(type.isError() ? std::optional(type.error().code()) : std::nullopt, testCase.errorCode);
    }
}

// Each path gets one kind of answer and is fetched with a new fetcher. A short spin after the
// outcome gives any second notice time to arrive, and every failed fetch must leave the ad without
// the served body.
TEST_F(DVAAdFetcherTest, EachKindOfAnswerEndsTheFetchOnce)
{
    // Sent with capitals, this header must still reach the ad through the lower-casing merge.
    m_server->addFixture("/html", Fixture{.headers = {{"X-Zeva-Ad-Size", "320x50"}}, .body = "<p>ad</p>"});
    m_server->addFixture("/empty", Fixture{.body = ""});
    m_server->addFixture("/bad-request", Fixture{.status = 400, .body = "<p>no</p>"});
    m_server->addFixture("/missing", Fixture{.status = 404, .body = "<p>not here</p>"});
    m_server->addFixture("/broken", Fixture{.status = 500, .body = "<p>oops</p>"});
    m_server->addFixture("/not-modified", Fixture{.status = 304});
    m_server->addFixture(
        "/mediation",
        Fixture{.headers = {{"x-zeva-mediation", "1"}}, .contentType = "application/json", .body = "{}"});
    m_server->addFixture(
        "/mediation-as-html",
        Fixture{.headers = {{"x-zeva-mediation", "1"}}, .contentType = "text/html", .body = "{}"});
    m_server->addFixture("/native", Fixture{.headers = {{"x-zeva-ad-format", "native"}}, .body = "{}"});
    m_server->addFixture("/custom",
                         Fixture{.headers = {{"x-zeva-custom-rendering-allowed", "1"}}, .body = "<p/>"});
    m_server->addFixture("/not-utf-8", Fixture{.body = std::string("\xff\xfe", 2)});
    m_server->addFixture("/dropped", Fixture{.failure = FixtureFailure::CloseConnection});
    // An ad whose body stops short of what was announced is no ad, however much of it came.
    const std::string banner =
        "<html><body><img src=\"banner.png\">" + std::string(2000, ' ') + "</body></html>";
    // cutAfterBytes 600 stops the body partway: the banner is over 2000 bytes, because 2000 spaces
    // alone sit between its tags.
    m_server->addFixture("/cut", Fixture{.headers = {{"Connection", "close"}},
                                         .body = banner,
                                         .failure = FixtureFailure::CutBody,
                                         .cutAfterBytes = 600});
    m_server->addFixture(
        "/cut-chunked",
        Fixture{.body = banner, .failure = FixtureFailure::CutChunkedBody, .cutAfterBytes = 600});
    // A redirect to a file URL is refused. The fetcher counts a refused redirect as a missing ad,
    // so this ends as "no ad" with status 0, not as a network failure.
    m_server->addFixture("/to-file", Fixture{.redirectLocation = "file:///etc/hosts"});

    struct Case {
        const char* path;
        const char* outcome;
    };
    // 400 maps to code 0, while 404 and 500 map to code 3. A 304 gives code 2. A connection
    // dropped before any response reports status -1, and a cut body fails with the 200 status its
    // response had already carried.
    const Case cases[] = {
        {"/html", "fetched 1"},           {"/empty", "failed 1 0"},
        {"/bad-request", "failed 0 400"}, {"/missing", "failed 3 404"},
        {"/broken", "failed 3 500"},      {"/not-modified", "failed 2 304"},
        {"/mediation", "fetched 2"},      {"/mediation-as-html", "failed 3 0"},
        {"/native", "fetched 3"},         {"/custom", "fetched 4"},
        {"/not-utf-8", "failed 1 0"},     {"/dropped", "failed 13 -1"},
        {"/to-file", "failed 1 0"},       {"/cut", "failed 2 200"},
        {"/cut-chunked", "failed 2 200"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        auto ad = fetch(m_server->url(testCase.path));
        // Waiting a little after the first outcome lets a second notice, if any, land before the
        // vector is compared.
        platform::spinFor(std::chrono::milliseconds(5));
        EXPECT_EQ(m_delegate->outcomes, std::vector<std::string>{testCase.outcome});
        // An error page never becomes the creative.
        if (std::string_view(testCase.outcome).starts_with("failed")) {
            // A failed fetch may leave adHTML unset or empty, but never holding the error page's
            // body.
            EXPECT_TRUE(!ad->adHTML() || ad->adHTML()->empty());
        }
    }
}

// A 404 failure carries its status under kDVAHTTPStatusErrorKey. A fetched ad keeps its body,
// records the loaded URL, query included, as both base URL and original request, and gets a
// request identifier.
TEST_F(DVAAdFetcherTest, AnHTTPFailureNamesItsStatusAndAFetchedAdKeepsItsBody)
{
    m_server->addFixture("/missing", Fixture{.status = 404});
    fetch(m_server->url("/missing"));
    ASSERT_TRUE(m_delegate->error);
    // Only the key's presence is checked, not its value.
    EXPECT_TRUE(m_delegate->error->userInfo().contains(kDVAHTTPStatusErrorKey));

    m_server->addFixture("/html", Fixture{.body = "<p>ad</p>"});
    auto ad = fetch(m_server->url("/html?x=1"));
    EXPECT_EQ(ad->adHTML(), "<p>ad</p>");
    // The query string stays part of the base URL.
    EXPECT_EQ(ad->adBaseURL()->absoluteString(), m_server->url("/html?x=1"));
    EXPECT_EQ(ad->originalRequest(), platform::Value(m_server->url("/html?x=1")));
    EXPECT_TRUE(ad->requestIdentifier());
}

// The hop's headers are merged first and the final response's headers over them. A name both send
// takes the final value, while a name only the hop sends survives.
TEST_F(DVAAdFetcherTest, ARedirectsHeadersComeFirstAndTheFinalResponsesWin)
{
    m_server->addFixture("/hop",
                         Fixture{.headers = {{"x-zeva-ad-size", "1x1"}, {"x-zeva-dws-query-id", "hop"}},
                                 .redirectLocation = "/final"});
    m_server->addFixture("/final", Fixture{.headers = {{"x-zeva-ad-size", "320x50"}}, .body = "<p>ad</p>"});
    auto ad = fetch(m_server->url("/hop"));
    EXPECT_EQ(m_delegate->outcomes, std::vector<std::string>{"fetched 1"});
    ASSERT_TRUE(ad->responseHeaders());
    EXPECT_EQ(*ad->responseHeaders()->get("x-zeva-ad-size"), platform::Value("320x50"));
    // Sent only by the hop, yet still present after the final response.
    EXPECT_EQ(*ad->responseHeaders()->get("x-zeva-dws-query-id"), platform::Value("hop"));
    EXPECT_EQ(ad->customAdSizeString(), "320x50");
    // redirects() holds one entry for each hop's target, here the single hop to /final.
    EXPECT_EQ(ad->redirects(), (platform::Array{m_server->url("/final")}));
    EXPECT_EQ(ad->adBaseURL()->path(), "/final");
}

// Both answers carry a ten-minute cache lifetime. A second fetch with a different query reuses the
// first body only for a mediation answer; an HTML answer is loaded again.
TEST_F(DVAAdFetcherTest, OnlyMediationAnswersAreServedFromTheMemoryCache)
{
    struct Case {
        const char* name;
        platform::Dictionary headers;
        const char* secondBody;
    };
    const Case cases[] = {
        {"mediation", {{"x-zeva-mediation", "1"}}, "first"},
        {"HTML", {}, "second"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case starts with an empty cache, so the HTML case cannot be answered by the entry
        // the mediation case left.
        DVAURLConnection::clearCache();
        std::vector<std::pair<std::string, std::string>> headers{{"Cache-Control", "max-age=600"}};
        for (const auto& [name, value] : testCase.headers)
            headers.emplace_back(name, value.stringValue());
        std::string body = "first";
        // Registering the path again replaces its answer. body is captured by reference, so the
        // second call serves "second".
        auto serve = [&] {
            m_server->addFixture(
                "/ad", Fixture{.headers = headers, .contentType = "application/json", .body = body});
        };
        serve();
        EXPECT_EQ(fetch(m_server->url("/ad?slotname=s&n=1"))->adHTML(), "first");
        body = "second";
        serve();
        // The second URL differs in its n parameter, yet the mediation case still gets the first
        // body, so that parameter does not stop the cache from matching.
        EXPECT_EQ(fetch(m_server->url("/ad?slotname=s&n=2"))->adHTML(), testCase.secondBody);
    }
}

// Verbose logging is switched on and every logged line is captured. After the network logger
// drains, the text must hold the request, response and body events, and the ad's request
// identifier after an "ad_request_" prefix.
TEST_F(DVAAdFetcherTest, TheNetworkLogTiesAFetchsEventsToItsAdRequest)
{
    DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
        platform::Dictionary{{"verbose_logging", true}});
    // Guards text, which the writer appends to and the checks below read.
    platform::Mutex mutex;
    std::string text;
    DVALogger::sharedInstance().setLineWriter([&](const std::string& line) {
        platform::MutexLocker lock(mutex);
        text += line;
    });
    m_server->addFixture("/html", Fixture{.body = "<p>ad</p>"});
    auto ad = fetch(m_server->url("/html"));
    // Waits for queued logging, so every line from this fetch reaches the writer before the writer
    // is removed.
    DVANetworkLogger::sharedInstance().waitForLogging();
    // Removed before the checks because the writer's lambda refers to locals of this test.
    DVALogger::sharedInstance().setLineWriter({});
    DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
        platform::Dictionary{{"verbose_logging", false}});

    platform::MutexLocker lock(mutex);
    for (const std::string& expected :
         {std::string("onNetworkRequest"), std::string("onNetworkResponse"),
          std::string("onNetworkResponseBody"), "ad_request_" + *ad->requestIdentifier()}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos);
    }
}

TEST_F(DVAAdFetcherTest, AnAnswerLargerThanTheCapIsAFailure)
{
    // The cap is one byte below the 65-byte body, the smallest overrun there is.
    DVASetSettingsObject("dvas:max_response_size", 64);
    m_server->addFixture("/large", Fixture{.body = std::string(65, 'a')});
    auto ad = fetch(m_server->url("/large"));
    // The announced length is refused before any response reaches the fetcher.
    EXPECT_EQ(m_delegate->outcomes, std::vector<std::string>{"failed 13 -1"});
    // With the response refused, the ad never receives any HTML.
    EXPECT_FALSE(ad->adHTML());
}

// A file URL as the ad URL loads nothing and ends as no ad, code 1 with status 0.
TEST_F(DVAAdFetcherTest, AnAdURLThatIsNotOnTheWebLoadsNothing)
{
    fetch("file:///etc/hosts");
    EXPECT_EQ(m_delegate->outcomes, std::vector<std::string>{"failed 1 0"});
}

// The ad already holds its HTML, so its URL is never requested. The outcome comes only once the
// main loop drains, never inside the fetch call.
TEST_F(DVAAdFetcherTest, AnAdWithItsHTMLCompletesOnALaterTurnWithoutALoad)
{
    auto ad = std::make_shared<DVAAd>();
    ad->setAdHTML("<p>inline</p>");
    ad->setAdURL(platform::URL::parse(m_server->url("/never")).value());
    auto fetcher = DVAAdFetcher::create();
    ASSERT_FALSE(fetcher->fetchRemainingContentForAdHeadersDelegate(ad, std::nullopt, m_delegate).isError());
    // Nothing is reported during the call; the completion is posted to the main queue.
    EXPECT_TRUE(m_delegate->outcomes.empty());
    platform::drainMainLoop();
    EXPECT_EQ(m_delegate->outcomes, std::vector<std::string>{"fetched 1"});
    // The server saw no request at all, not even for /never.
    EXPECT_TRUE(m_server->requests().empty());
}

// Reusing a fetcher fails at once with the network error code and a fixed message. It starts no
// second request and adds no second outcome.
TEST_F(DVAAdFetcherTest, AFetcherFetchesOnce)
{
    m_server->addFixture("/html", Fixture{.body = "<p>ad</p>"});
    fetch(m_server->url("/html"));
    auto again = m_fetcher->fetchRequestURLDelegate(
        platform::URLRequest(platform::URL::parse(m_server->url("/html")).value()), m_delegate);
    ASSERT_TRUE(again.isError());
    EXPECT_EQ(again.error().code(), kDVAErrorNetworkError);
    EXPECT_EQ(again.error().localizedDescription(),
              "Could not start fetch. This object has already been used to fetch.");
    // Spinning gives a stray second load time to show up in either count.
    platform::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(m_delegate->outcomes.size(), 1u);
    EXPECT_EQ(m_server->requestsForPath("/html").size(), 1u);
}

// The slow path keeps the load open long enough to stop it after the request reaches the server.
// The fetcher is cancelled in one run and its last reference dropped in the other, and the
// delegate must hear nothing either way.
TEST_F(DVAAdFetcherTest, CancellingOrDroppingAFetcherSilencesIt)
{
    m_server->addFixture("/slow", Fixture{.body = "<p>ad</p>", .delay = std::chrono::milliseconds(10)});
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "cancelled");
        m_server->clearRequests();
        auto fetcher = DVAAdFetcher::create();
        auto ad = std::make_shared<DVAAd>();
        ad->setAdURL(platform::URL::parse(m_server->url("/slow")).value());
        ASSERT_FALSE(
            fetcher->fetchRemainingContentForAdHeadersDelegate(ad, std::nullopt, m_delegate).isError());
        // Waiting for the server to see the request makes sure the load is in flight when it is
        // stopped.
        ASSERT_TRUE(platform::spinUntil([&] { return !m_server->requests().empty(); }));
        if (drop)
            fetcher.reset();
        else
            fetcher->cancel();
        // Twice the server's 10 ms delay, so an answer that was not silenced would have arrived by
        // now.
        platform::spinFor(std::chrono::milliseconds(20));
        EXPECT_TRUE(m_delegate->outcomes.empty());
    }
}

// Answers https://secure.test/ without a network: "/to-http" redirects to `httpURL`, "/to-https" to
// "/final", which is an ad.
class SecureHost final : public platform::URLProtocol {
public:
    explicit SecureHost(std::string httpURL) : m_httpURL(std::move(httpURL)) {}

    // Claims only secure.test, so every other URL still reaches the local server through the
    // normal stack.
    bool canHandle(const platform::URLRequest& request) const override
    {
        return request.url().host() == "secure.test";
    }
    // Each answer is given through the client before this returns, so the load completes or
    // redirects at once.
    std::unique_ptr<platform::URLProtocolLoad> startLoading(const platform::URLRequest& request,
                                                            platform::URLProtocolClient client) override
    {
        auto path = request.url().path();
        // /final answers 200 with HTML and finishes.
        if (path == "/final") {
            client.didReceiveResponse(
                platform::HTTPURLResponse(request.url(), 200, {{"Content-Type", "text/html"}}));
            std::string_view body = "<p>secure</p>";
            client.didLoadData(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
            client.didFinishLoading();
            return nullptr;
        }
        auto target =
            platform::URL::parse(path == "/to-http" ? m_httpURL : "https://secure.test/final").value();
        client.wasRedirectedToRequest(
            platform::URLRequest(target),
            platform::HTTPURLResponse(request.url(), 302, {{"Location", target.absoluteString()}}));
        return nullptr;
    }

private:
    std::string m_httpURL;
};

// With use_https on, an https fetch redirected to http is refused and ends as no ad. With it off
// the same redirect is followed, and with it on an https-to-https redirect still is.
TEST_F(DVAAdFetcherTest, WhileHTTPSIsAskedForAnHTTPSFetchIsNeverRedirectedToHTTP)
{
    m_server->addFixture("/html", Fixture{.body = "<p>ad</p>"});
    auto secureHost = std::make_shared<SecureHost>(m_server->url("/html"));
    // Registered for this test only and unregistered at its end, so secure.test is answered
    // nowhere else.
    platform::URLProtocol::registerProtocol(secureHost);
    struct Case {
        const char* url;
        bool useHTTPS;
        const char* outcome;
    };
    const Case cases[] = {
        {"https://secure.test/to-http", true, "failed 1 0"},
        {"https://secure.test/to-http", false, "fetched 1"},
        {"https://secure.test/to-https", true, "fetched 1"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.url) + (testCase.useHTTPS ? " with https" : " without"));
        // The setting is written before each fetch, because a fetch records whether it needs https
        // when it starts.
        DVASetSettingsObject("use_https", testCase.useHTTPS);
        fetch(testCase.url);
        EXPECT_EQ(m_delegate->outcomes, std::vector<std::string>{testCase.outcome});
    }
    platform::URLProtocol::unregisterProtocol(secureHost);
}

// Loads the server's fixture folder, whose ads name sink URLs on the same server. Each kind of ad
// must fetch as its response type, with its tracking lists pointing back at those sinks.
TEST_F(DVAAdFetcherTest, EveryKindOfOurServersAdsFetchesAsItsKindWithTrackingURLsBackToTheServer)
{
    // Replaces the fixture's server; the old one is destroyed when m_server is reassigned.
    auto started = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(started.isError());
    m_server = started.releaseValue();
    // The one-element list a fixture's tracking header should produce: the sink path for that list
    // plus a creative query naming the ad.
    auto sink = [&](const char* name, const char* creative) {
        return std::vector<std::string>{m_server->url("/sink/") + name + "?creative=" + creative};
    };
    struct Case {
        const char* path;
        const char* outcome;
        std::function<void(const DVAAd&)> check;
    };
    const Case cases[] = {
        {"/ads/banner.html?ad_unit=u&request_id=1", "fetched 1",
         [&](const DVAAd& ad) {
             EXPECT_EQ(urlTexts(ad.impressionURLs()), sink("impression", "banner"));
             EXPECT_EQ(urlTexts(ad.clickURLs()), sink("click", "banner"));
             EXPECT_EQ(urlTexts(ad.downloadedImpressionURLs()), sink("downloaded", "banner"));
             EXPECT_EQ(urlTexts(ad.manualImpressionURLs()), sink("manual", "banner"));
             // The banner fixture's refresh rate of 60 is read into the reload interval.
             EXPECT_EQ(ad.reloadInterval(), 60);
         }},
        {"/ads/interstitial.html", "fetched 1",
         [](const DVAAd& ad) { EXPECT_EQ(ad.supportedOrientations(), kDVAOrientationMaskPortrait); }},
        {"/ads/redirect", "fetched 1",
         [&](const DVAAd& ad) {
             // Two hops end at banner.html.
             EXPECT_EQ(ad.redirects().size(), 2u);
             EXPECT_EQ(ad.adBaseURL()->path(), "/ads/banner.html");
             // The final answer wins over the first hop's.
             EXPECT_EQ(ad.DWSQueryID(), "tpc-banner");
             EXPECT_EQ(ad.customAdSizeString(), "320x50");
         }},
        {"/ads/mediation.json", "fetched 2",
         [&](const DVAAd& ad) {
             // The mediation JSON is kept as the ad's HTML text and still contains its impression
             // sink URL.
             EXPECT_NE(ad.adHTML()->find(m_server->url("/sink/impression?creative=mediated")),
                       std::string::npos);
         }},
        {"/ads/native.json", "fetched 3", [&](const DVAAd& ad) { EXPECT_EQ(ad.clickURLs().size(), 1u); }},
        {"/ads/custom-rendering.html", "fetched 4",
         [&](const DVAAd& ad) { EXPECT_EQ(urlTexts(ad.impressionURLs()), sink("impression", "custom")); }},
        {"/ads/mediation-as-html.json", "failed 3 0", {}},
        {"/ads/empty", "failed 1 0", {}},
        {"/ads/bad-request", "failed 0 400", {}},
        {"/ads/missing", "failed 3 404", {}},
        {"/ads/server-error", "failed 3 500", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        auto ad = fetch(m_server->url(testCase.path));
        EXPECT_EQ(m_delegate->outcomes, std::vector<std::string>{testCase.outcome});
        if (testCase.check)
            testCase.check(*ad);
    }
}

// An ad made from a dictionary as network JavaScript with a passback URL is fetched like any
// other. It keeps both settings, and the fetched script text contains the passback URL.
TEST_F(DVAAdFetcherTest, AnAdNetworksScriptIsFetchedWithItsPassbackKept)
{
    auto started = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(started.isError());
    m_server = started.releaseValue();
    auto passback = m_server->url("/ads/passback.html");
    auto ad = std::shared_ptr<DVAAd>(DVAAd::initWithDictionary({
        {"ad_url", m_server->url("/ads/network-script.html")},
        {"ad_is_javascript", true},
        {"ad_passback_url", passback},
    }));
    m_fetcher = DVAAdFetcher::create();
    ASSERT_FALSE(
        m_fetcher->fetchRemainingContentForAdHeadersDelegate(ad, std::nullopt, m_delegate).isError());
    ASSERT_TRUE(platform::spinUntil([&] { return !m_delegate->outcomes.empty(); }));
    EXPECT_EQ(m_delegate->outcomes, std::vector<std::string>{"fetched 1"});
    EXPECT_TRUE(ad->hasAdNetworkJavaScript());
    // The passback URL comes from the dictionary, not from the fetched response.
    EXPECT_EQ(ad->adNetworkPassbackURL()->absoluteString(), passback);
    // The script navigates to the same passback when the network has no ad.
    EXPECT_NE(ad->adHTML()->find(passback), std::string::npos);
}

// What the slot sees.
class RecordingSlotDelegate final : public DVASlotAdFetcherDelegate {
public:
    std::vector<std::string> outcomes;
    // The ad each notice carried, to compare with the ads the test created.
    std::vector<std::shared_ptr<DVAAd>> ads;
    // Called after every record, so a test can react from inside the notice.
    std::function<void()> onOutcome;

    void adFetcherDidFetchAd(const std::shared_ptr<DVAAd>& ad) override { record(ad, "fetched"); }
    void adFetcherDidFailToFetchAdWithErrorResponseCode(const std::shared_ptr<DVAAd>& ad,
                                                        const platform::Error& error,
                                                        int64_t responseCode) override
    {
        record(ad, "failed " + std::to_string(error.code()) + " " + std::to_string(responseCode));
    }

private:
    void record(const std::shared_ptr<DVAAd>& ad, std::string outcome)
    {
        ads.push_back(ad);
        outcomes.push_back(std::move(outcome));
        if (onOutcome)
            onOutcome();
    }
};

// The slot's fetcher is checked with one success and one 404, with the fetch handle dropped from
// inside the delegate's callback. Then a slow load is cancelled through its handle.
TEST_F(DVAAdFetcherTest, TheSlotHearsAboutItsOwnAdAndMayDropItsFetchWhenItDoes)
{
    m_server->addFixture("/html", Fixture{.body = "<p>ad</p>"});
    m_server->addFixture("/missing", Fixture{.status = 404});
    auto slotFetcher = DVACreateSlotAdFetcher();
    auto delegate = std::make_shared<RecordingSlotDelegate>();
    std::unique_ptr<DVASlotAdFetch> fetch;
    // Dropping the handle inside the callback is the drop the test allows; the wait below watches
    // for exactly that.
    delegate->onOutcome = [&] { fetch.reset(); };
    std::vector<std::shared_ptr<DVAAd>> slotAds;
    for (const char* path : {"/html", "/missing"}) {
        // emplace_back's reference is copied into ad, so slotAds holds the same pointer the
        // delegate should report.
        auto ad = slotAds.emplace_back(std::make_shared<DVAAd>());
        ad->setAdURL(platform::URL::parse(m_server->url(path)).value());
        fetch = slotFetcher->fetchRemainingContentForAdHeadersDelegate(
            ad, platform::Dictionary{{"X-Zeva-Fluid", "height"}}, delegate);
        // The handle becomes empty only once onOutcome has run, so this waits for the notice.
        ASSERT_TRUE(platform::spinUntil([&] { return !fetch; }));
    }
    EXPECT_EQ(delegate->outcomes, (std::vector<std::string>{"fetched", "failed 3 404"}));
    // Each notice carries the slot's own ad object, in the order of the fetches.
    EXPECT_EQ(delegate->ads, slotAds);
    EXPECT_EQ(slotAds[0]->adHTML(), "<p>ad</p>");
    // The headers that came with the ad are read too.
    EXPECT_TRUE(slotAds[0]->isFluid());

    m_server->addFixture("/slow", Fixture{.body = "<p>ad</p>", .delay = std::chrono::milliseconds(10)});
    auto slow = std::make_shared<DVAAd>();
    slow->setAdURL(platform::URL::parse(m_server->url("/slow")).value());
    // A plain assignment, not through onOutcome; the handle stays alive until the cancel.
    fetch = slotFetcher->fetchRemainingContentForAdHeadersDelegate(slow, std::nullopt, delegate);
    ASSERT_TRUE(platform::spinUntil([&] { return !m_server->requestsForPath("/slow").empty(); }));
    // Cancelling through the handle must keep a third outcome from arriving, so the count stays at
    // the two earlier ones.
    fetch->cancel();
    platform::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(delegate->outcomes.size(), 2u);
}

} // namespace
} // namespace ads
