/*
 * Unit tests for how an ad is built from a server dictionary and how it reports. Each test parses
 * JSON into a dictionary, builds a DVAAd (or DVABannerAd) from it and checks the getters. The
 * cases cover start values, type checks on each field, URL filtering, caps on server lists, and
 * the order and repetition of tracking pings. Tests that ping first install a
 * DVAScopedRecordingAdTracking, so each batch lands in its recorder. The analytics test also
 * installs a recording analytics library and schema settings before it builds the ad.
 */
#include "ads/loading/DVAAd.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAdTestSupport.h"
#include "ads/loading/DVABannerAd.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ads {
namespace {

// A parse failure fails the test with the text attached but still returns an empty dictionary, so
// the test goes on. Valid JSON that is not an object, such as "[1]", also gives an empty
// dictionary, and the test does not fail.
platform::Dictionary dictionaryFromJSON(std::string_view text)
{
    auto value = platform::parseJson(text);
    EXPECT_FALSE(value.isError()) << text;
    return value.isError() || !value->isDictionary() ? platform::Dictionary{} : *value->asDictionary();
}

std::unique_ptr<DVAAd> adFromJSON(std::string_view text)
{
    return DVAAd::initWithDictionary(dictionaryFromJSON(text));
}

// Turns an optional URL into its absolute string so cases can be written and compared as plain
// text; no URL stays empty.
std::optional<std::string> urlText(const std::optional<platform::URL>& url)
{
    return url ? std::optional(url->absoluteString()) : std::nullopt;
}

// Collects the set's text keys in the set's own iteration order, which the ordered comparisons
// below depend on.
std::vector<std::string> keys(const DVAAd::URLSet& set)
{
    std::vector<std::string> result;
    for (const auto& [text, url] : set)
        result.push_back(text);
    return result;
}

// 30 is the same value the "any" orientation gives below. 10000 is the cropped-content threshold
// that a missing or mistyped field also leaves.
TEST(DVAAdTest, AnEmptyDictionaryLeavesTheStartValues)
{
    auto ad = adFromJSON("{}");
    EXPECT_FALSE(ad->adHTML());
    EXPECT_FALSE(ad->adBaseURL());
    EXPECT_FALSE(ad->adURL());
    EXPECT_EQ(ad->supportedOrientations(), 30u);
    EXPECT_TRUE(ad->isScrollEnabled());
    EXPECT_EQ(ad->croppedContentThreshold(), 10000.0);
    EXPECT_EQ(ad->impressionDefinition(), 0);
    EXPECT_EQ(ad->size(), (platform::Size{0, 0}));
    EXPECT_TRUE(ad->clickURLs().empty());
    EXPECT_FALSE(ad->renderTestAdLabel());
}

TEST(DVAAdTest, TheCreativeIsHTMLWithABaseURLOrElseTheAdURL)
{
    struct Case {
        const char* name;
        const char* json;
        std::optional<std::string> html;
        std::optional<std::string> baseURL;
        std::optional<std::string> adURL;
    };
    // HTML wins only when it is a non-empty string and the base URL is http or https, and then
    // adURL stays empty even if ad_url is given. Otherwise ad_url is used, again only if it is a
    // web URL. ad_json stands in for missing HTML and needs no base URL: text is taken as it is, a
    // dictionary is written out compactly, and any other type is ignored.
    const Case cases[] = {
        {"html and base", R"({"ad_html":"<p>","ad_base_url":"https://a.test/","ad_url":"https://b.test/"})",
         "<p>", "https://a.test/", std::nullopt},
        {"html without base", R"({"ad_html":"<p>","ad_url":"https://b.test/"})", std::nullopt, std::nullopt,
         "https://b.test/"},
        {"empty html", R"({"ad_html":"","ad_base_url":"https://a.test/","ad_url":"https://b.test/"})",
         std::nullopt, std::nullopt, "https://b.test/"},
        {"base not a web URL", R"({"ad_html":"<p>","ad_base_url":"file:///etc/","ad_url":"http://b.test/"})",
         std::nullopt, std::nullopt, "http://b.test/"},
        {"ad url not a web URL", R"({"ad_url":"javascript:void"})", std::nullopt, std::nullopt, std::nullopt},
        {"html of the wrong type",
         R"({"ad_html":7,"ad_base_url":"https://a.test/","ad_url":"https://b.test/"})", std::nullopt,
         std::nullopt, "https://b.test/"},
        {"ad_json text fills missing html", R"({"ad_url":"https://b.test/","ad_json":"{\"k\":1}"})",
         R"({"k":1})", std::nullopt, "https://b.test/"},
        {"ad_json dictionary is written out", R"({"ad_json":{"k":[1,"x"]}})", R"({"k":[1,"x"]})",
         std::nullopt, std::nullopt},
        {"ad_json does not replace html",
         R"({"ad_html":"<p>","ad_base_url":"https://a.test/","ad_json":"{}"})", "<p>", "https://a.test/",
         std::nullopt},
        {"ad_json of the wrong type", R"({"ad_json":[1]})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // Names the failing case in gtest's output, since all cases share one test.
        SCOPED_TRACE(testCase.name);
        auto ad = adFromJSON(testCase.json);
        EXPECT_EQ(ad->adHTML(), testCase.html);
        EXPECT_EQ(urlText(ad->adBaseURL()), testCase.baseURL);
        EXPECT_EQ(urlText(ad->adURL()), testCase.adURL);
    }
}

TEST(DVAAdTest, RenderingFlagsAreReadOnlyFromFieldsOfTheRightType)
{
    struct Case {
        const char* name;
        const char* json;
        uint32_t orientations;
        bool scrollEnabled;
        int64_t impressionDefinition;
        bool customCloseBlocked;
        bool closableAreaDisabled;
        bool selfMediated;
    };
    // Flags are taken from booleans or numbers, with 1 counting as true and 0 as false; text or
    // arrays leave the default. Orientation is read only from the strings portrait, landscape and
    // any, which give 6, 24 and 30. Any other value keeps 30.
    const Case cases[] = {
        {"portrait", R"({"orientation":"portrait"})", 6, true, 0, false, false, false},
        {"landscape", R"({"orientation":"landscape"})", 24, true, 0, false, false, false},
        {"any", R"({"orientation":"any"})", 30, true, 0, false, false, false},
        {"unknown orientation", R"({"orientation":"sideways"})", 30, true, 0, false, false, false},
        {"orientation of the wrong type", R"({"orientation":6})", 30, true, 0, false, false, false},
        {"scrolling off", R"({"disable_activation_and_scroll":true})", 30, false, 0, false, false, false},
        {"scrolling off as a number", R"({"disable_activation_and_scroll":1})", 30, false, 0, false, false,
         false},
        {"scrolling flag as text", R"({"disable_activation_and_scroll":"true"})", 30, true, 0, false, false,
         false},
        {"displayed impression", R"({"use_displayed_impression":true})", 30, true, 1, false, false, false},
        {"displayed impression off", R"({"use_displayed_impression":0})", 30, true, 0, false, false, false},
        {"displayed impression as text", R"({"use_displayed_impression":"1"})", 30, true, 0, false, false,
         false},
        {"close flags", R"({"custom_close_blocked":1,"disable_closable_area":true})", 30, true, 0, true, true,
         false},
        {"close flags as text", R"({"custom_close_blocked":"1","disable_closable_area":[]})", 30, true, 0,
         false, false, false},
        {"self mediated", R"({"self_mediation":true})", 30, true, 0, false, false, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto ad = adFromJSON(testCase.json);
        EXPECT_EQ(ad->supportedOrientations(), testCase.orientations);
        EXPECT_EQ(ad->isScrollEnabled(), testCase.scrollEnabled);
        EXPECT_EQ(ad->impressionDefinition(), testCase.impressionDefinition);
        EXPECT_EQ(ad->customCloseBlocked(), testCase.customCloseBlocked);
        EXPECT_EQ(ad->closableAreaDisabled(), testCase.closableAreaDisabled);
        EXPECT_EQ(ad->isSelfMediated(), testCase.selfMediated);
    }
}

TEST(DVAAdTest, SizeComesFromTheSizeTextUnlessBothNativeDimensionsAreNumbers)
{
    struct Case {
        const char* name;
        const char* json;
        platform::Size size;
    };
    // ad_size must be text such as "320x50", which gives {320, 50}. The native interstitial
    // dimensions replace it only when both are numbers. With one missing, or one given as text,
    // the ad_size value stays.
    const Case cases[] = {
        {"size text", R"({"ad_size":"320x50"})", {320, 50}},
        {"size text of the wrong type", R"({"ad_size":320})", {0, 0}},
        {"native dimensions win",
         R"({"ad_size":"320x50","_native_interstitial_size_width":300,)"
         R"("_native_interstitial_size_height":250.5})",
         {300, 250.5}},
        {"one native dimension", R"({"ad_size":"320x50","_native_interstitial_size_width":300})", {320, 50}},
        {"native dimension as text",
         R"({"ad_size":"320x50","_native_interstitial_size_width":"300",)"
         R"("_native_interstitial_size_height":250})",
         {320, 50}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(adFromJSON(testCase.json)->size(), testCase.size);
    }
}

TEST(DVAAdTest, OtherFieldsAreTakenWhenWellTypedAndDroppedOtherwise)
{
    // A fully well-typed dictionary: every field should come through, with the identifier
    // upper-cased and the reward entry turned into a DVAAdReward.
    auto ad = adFromJSON(R"({
        "ad_is_javascript": true, "ad_passback_url": "https://passback.test/p",
        "debug_dialog": "dialog", "viewability": {"interval": 2},
        "_native_cropped_content_threshold": 0.5,
        "_native_original_request": {"url": "https://ad.test/"},
        "_native_request_redirects": ["https://r1.test/", "https://r2.test/"],
        "_native_request_identifier": "0a1b2c3d-4e5f-6789-abcd-ef0123456789",
        "rewards": [{"rb_type": "coins", "rb_amount": 5}],
        "dws_query_id": "query",
        "safe_browsing": {"click_string": "cs", "report_url": "https://sb.test/r"}})");
    EXPECT_TRUE(ad->hasAdNetworkJavaScript());
    EXPECT_EQ(urlText(ad->adNetworkPassbackURL()), "https://passback.test/p");
    EXPECT_EQ(ad->debugDialogString(), "dialog");
    EXPECT_EQ(ad->viewabilityConfigurations(), (platform::Dictionary{{"interval", 2}}));
    EXPECT_EQ(ad->croppedContentThreshold(), 0.5);
    EXPECT_EQ(ad->originalRequest(), platform::Value(platform::Dictionary{{"url", "https://ad.test/"}}));
    EXPECT_EQ(ad->redirects().size(), 2u);
    EXPECT_EQ(ad->requestIdentifier(), "0A1B2C3D-4E5F-6789-ABCD-EF0123456789");
    EXPECT_EQ(ad->reward(), (DVAAdReward{"coins", 5}));
    EXPECT_EQ(ad->DWSQueryID(), "query");
    ASSERT_NE(ad->safeBrowsingReporter(), nullptr);
    EXPECT_EQ(ad->safeBrowsingReporter()->reportURL().absoluteString(), "https://sb.test/r");

    // The same fields with wrong types, or in the identifier's case a non-hex character, each fall
    // back to absent values, an empty redirect list and the 10000 threshold. The passback URL is
    // dropped here although it is the same web URL kept above; the difference is that
    // ad_is_javascript is text rather than true.
    auto wrong = adFromJSON(R"({
        "ad_is_javascript": "yes", "ad_passback_url": "https://passback.test/p",
        "debug_dialog": 1, "viewability": [1],
        "_native_cropped_content_threshold": "0.5",
        "_native_request_redirects": "https://r1.test/",
        "_native_request_identifier": "0a1b2c3d-4e5f-6789-abcd-ef012345678g",
        "rewards": [{"rb_type": "coins", "rb_amount": "5"}],
        "dws_query_id": 4, "safe_browsing": "cs"})");
    EXPECT_FALSE(wrong->hasAdNetworkJavaScript());
    EXPECT_FALSE(wrong->adNetworkPassbackURL());
    EXPECT_FALSE(wrong->debugDialogString());
    EXPECT_FALSE(wrong->viewabilityConfigurations());
    EXPECT_EQ(wrong->croppedContentThreshold(), 10000.0);
    EXPECT_TRUE(wrong->redirects().empty());
    EXPECT_FALSE(wrong->requestIdentifier());
    EXPECT_FALSE(wrong->reward());
    EXPECT_FALSE(wrong->DWSQueryID());
    EXPECT_EQ(wrong->safeBrowsingReporter(), nullptr);

    // A passback URL that is not http or https is dropped even with the JavaScript flag set. A
    // reward needs a non-empty list and an rb_type.
    EXPECT_FALSE(
        adFromJSON(R"({"ad_is_javascript":true,"ad_passback_url":"ftp://p.test/"})")->adNetworkPassbackURL());
    EXPECT_FALSE(adFromJSON(R"({"rewards":[]})")->reward());
    EXPECT_FALSE(adFromJSON(R"({"rewards":[{"rb_amount":5}]})")->reward());
}

TEST(DVAAdTest, TrackingListsKeepWebURLsOnceAndDropTheRest)
{
    // click_urls shows the filtering: the duplicate collapses, and the number, the non-URL text
    // and the file URL are dropped. A list given as a single string is ignored whole. A nested
    // array is skipped while its sibling string is kept.
    auto ad = adFromJSON(R"({
        "click_urls": ["https://c.test/1", "https://c.test/1", "https://c.test/2", 7, "not a url", "file:///x"],
        "impression_urls": ["http://i.test/"],
        "downloaded_impression_urls": "https://d.test/",
        "manual_impression_urls": [["https://m.test/"], "https://m.test/"]})");
    EXPECT_EQ(keys(ad->clickURLs()), (std::vector<std::string>{"https://c.test/1", "https://c.test/2"}));
    EXPECT_EQ(keys(ad->impressionURLs()), (std::vector<std::string>{"http://i.test/"}));
    EXPECT_TRUE(ad->downloadedImpressionURLs().empty());
    EXPECT_EQ(keys(ad->manualImpressionURLs()), (std::vector<std::string>{"https://m.test/"}));
}

TEST(DVAAdTest, ListsAndRedirectsFromTheServerAreCapped)
{
    // 500 entries is well over both caps. The redirects are given as numbers, yet the ad still
    // keeps exactly kDVAAdMaxRedirects of them.
    platform::Array urls;
    platform::Array redirects;
    for (int index = 0; index < 500; ++index) {
        urls.push_back("https://c.test/" + std::to_string(index));
        redirects.push_back(index);
    }
    auto ad = DVAAd::initWithDictionary({{"click_urls", urls}, {"_native_request_redirects", redirects}});
    EXPECT_EQ(ad->clickURLs().size(), kDVAAdMaxURLsPerSet);
    EXPECT_EQ(ad->redirects().size(), kDVAAdMaxRedirects);

    // HTML one character over kDVAAdMaxCreativeLength is rejected outright, not cut, even with a
    // valid base URL.
    auto huge = DVAAd::initWithDictionary(
        {{"ad_html", std::string(kDVAAdMaxCreativeLength + 1, 'x')}, {"ad_base_url", "https://a.test/"}});
    EXPECT_FALSE(huge->adHTML());
}

TEST(DVAAdTest, ClicksPingEveryTimeAndImpressionsOnce)
{
    DVAScopedRecordingAdTracking tracking;
    auto ad = adFromJSON(R"({"click_urls":["https://c.test/b","https://c.test/a"],
        "impression_urls":["https://i.test/"], "downloaded_impression_urls":["https://d.test/"],
        "manual_impression_urls":["https://m.test/"]})");

    // Each set is pinged twice to show which pings repeat.
    ad->pingClickURLs();
    ad->pingClickURLs();
    ad->pingImpressionURLs();
    ad->pingImpressionURLs();
    ad->pingDownloadedImpressionURLs();
    ad->pingDownloadedImpressionURLs();
    ad->pingManualImpressionURLs();
    ad->pingManualImpressionURLs();

    using Batches = std::vector<std::vector<std::string>>;
    // Each ping call that sends anything makes one batch, sorted by the recorder. Clicks send on
    // both calls and keep their set. Each impression kind sends once, and its second call adds no
    // batch. The impression set is empty afterwards.
    EXPECT_EQ(tracking->trackedURLs, (Batches{{"https://c.test/a", "https://c.test/b"},
                                              {"https://c.test/a", "https://c.test/b"},
                                              {"https://i.test/"},
                                              {"https://d.test/"},
                                              {"https://m.test/"}}));
    EXPECT_EQ(ad->clickURLs().size(), 2u);
    EXPECT_TRUE(ad->impressionURLs().empty());
}

TEST(DVAAdTest, WithTheAnalyticsLibraryClickAndImpressionPingsCarryItsAdEventID)
{
    // Declared outside the block, so the inner doubles and the ad are destroyed before it.
    DVAScopedSettings defaults;
    {
        DVAScopedRecordingAdTracking tracking;
        DVARecordingAnalyticsLibrary library;
        // Every ping below matches its event's schema; only clicks and impressions are events.
        DVASetSettingsObject("dvas:sai:click_ping_schema", platform::Array{"\\.test/"});
        DVASetSettingsObject("dvas:sai:impression_ping_schema", platform::Array{"\\.test/"});
        auto ad = adFromJSON(R"({"click_urls":["https://c.test/a"], "impression_urls":["https://i.test/"],
            "downloaded_impression_urls":["https://d.test/"], "manual_impression_urls":["https://m.test/"]})");

        ad->pingClickURLs();
        ad->pingImpressionURLs();
        ad->pingDownloadedImpressionURLs();
        ad->pingManualImpressionURLs();

        using Batches = std::vector<std::vector<std::string>>;
        // Clicks and impressions get the analytics library's ad event ID appended as fbs_aeid.
        // Downloaded and manual impressions go out unchanged and raise no event.
        EXPECT_EQ(tracking->trackedURLs, (Batches{{"https://c.test/a?fbs_aeid=aeid-1"},
                                                  {"https://i.test/?fbs_aeid=aeid-1"},
                                                  {"https://d.test/"},
                                                  {"https://m.test/"}}));
        std::vector<std::string> events;
        for (const auto& event : library.record().events)
            events.push_back(event.name);
        EXPECT_EQ(events, (std::vector<std::string>{"_ac", "_ai"}));
        // The ad keeps its own click URL for the next click.
        EXPECT_EQ(keys(ad->clickURLs()), (std::vector<std::string>{"https://c.test/a"}));
    }
}

TEST(DVAAdTest, URLsAddedLaterJoinTheSetsAndOnlyWebOnesAreKept)
{
    DVAAd ad;
    auto url = [](std::string_view text) { return *platform::URL::parse(text); };
    // A URL joins a set only if it is http or https and not already present, so the mailto URL and
    // the repeat are dropped.
    ad.addImpressionURLsFromArray({url("https://i.test/"), url("mailto:x@y.test"), url("https://i.test/")});
    EXPECT_EQ(keys(ad.impressionURLs()), (std::vector<std::string>{"https://i.test/"}));
}

TEST(DVAAdTest, TheDebugSignalIsSentOnce)
{
    DVAScopedRecordingAdTracking tracking;
    DVAAd ad;
    ad.setAdUnitID("/unit");
    ad.setDebugSignalInformation("info");
    // The second call sends nothing. The signal carries the ad unit ID and the information set
    // before it.
    ad.pingDebugSignal();
    ad.pingDebugSignal();
    EXPECT_EQ(tracking->debugSignals, (std::vector<std::pair<std::string, std::string>>{{"/unit", "info"}}));
}

TEST(DVAAdTest, PingingWithNoTrackingRegisteredStillEmptiesImpressions)
{
    auto ad = adFromJSON(R"({"impression_urls":["https://i.test/"]})");
    // With no tracking registered the URLs go nowhere, but pinging still empties the set.
    ad->pingImpressionURLs();
    EXPECT_TRUE(ad->impressionURLs().empty());
}

TEST(DVAAdTest, ABannerAdReadsANumericRefreshRate)
{
    struct Case {
        const char* name;
        const char* json;
        double reloadInterval;
    };
    // Only an integer or double refresh_rate becomes the reload interval; text, booleans and an
    // absent field leave 0.
    const Case cases[] = {
        {"integer", R"({"refresh_rate":30})", 30},
        {"fraction", R"({"refresh_rate":12.5})", 12.5},
        {"text", R"({"refresh_rate":"30"})", 0},
        {"boolean", R"({"refresh_rate":true})", 0},
        {"absent", R"({})", 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto ad = DVABannerAd::initWithDictionary(dictionaryFromJSON(testCase.json));
        EXPECT_EQ(ad->reloadInterval(), testCase.reloadInterval);
    }
    // A banner ad still reads the base ad fields: "landscape" gives 24, as for a plain ad.
    auto ad = DVABannerAd::initWithDictionary(
        dictionaryFromJSON(R"({"orientation":"landscape","refresh_rate":9})"));
    EXPECT_EQ(ad->supportedOrientations(), 24u);
}

} // namespace
} // namespace ads
