/*
 * Checks the reporter's factory and its request building: which settings give no reporter, the
 * defaults of its switches, the header names it always drops, and that a record is posted as
 * single-line JSON that decodes back to the same value. Every test starts from the two required
 * keys, so each failing case points at the one key it changes.
 */
#include "ads/loading/DVASafeBrowsingReporter.h"

#include "ads/foundation/DVAJSON.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The two keys the factory requires; every other test adds its keys on top of a copy of these.
const platform::Dictionary kMinimalSettings{{"click_string", "cs-1"},
                                            {"report_url", "https://sb.example.test/report"}};

// Copies the minimal settings and sets each extra key over them, so a test can replace a required
// key as well as add a new one.
platform::Dictionary withSettings(platform::Dictionary extra)
{
    platform::Dictionary settings = kMinimalSettings;
    for (auto& [key, value] : extra)
        settings.set(key, value);
    return settings;
}

TEST(DVASafeBrowsingReporterTest, SettingsWithoutAClickStringOrAnHttpsReportURLGiveNoReporter)
{
    struct Case {
        const char* name;
        platform::Dictionary settings;
    };
    // Each case breaks exactly one requirement: a missing or non-text click string, a missing,
    // unparsable or non-https report URL, or a click string one character over
    // kDVASafeBrowsingMaxClickStringLength, that is 4097 characters.
    const Case cases[] = {
        {"no click string", {{"report_url", "https://sb.example.test/report"}}},
        {"click string not text", {{"click_string", 7}, {"report_url", "https://sb.example.test/report"}}},
        {"no report URL", {{"click_string", "cs"}}},
        {"report URL not a URL", {{"click_string", "cs"}, {"report_url", "::not a url"}}},
        {"plain http report URL", {{"click_string", "cs"}, {"report_url", "http://sb.example.test/report"}}},
        {"file report URL", {{"click_string", "cs"}, {"report_url", "file:///etc/passwd"}}},
        {"oversized click string",
         {{"click_string", std::string(kDVASafeBrowsingMaxClickStringLength + 1, 'c')},
          {"report_url", "https://sb.example.test/report"}}},
    };
    for (const auto& test : cases) {
        // All cases share one expectation, so the trace names the case that failed.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(DVASafeBrowsingReporter::initWithDictionary(test.settings), nullptr);
    }
}

TEST(DVASafeBrowsingReporterTest, SwitchesDefaultToReportingMaliciousAdsOnly)
{
    auto minimal = DVASafeBrowsingReporter::initWithDictionary(kMinimalSettings);
    ASSERT_NE(minimal, nullptr);
    EXPECT_EQ(minimal->clickString(), "cs-1");
    EXPECT_EQ(minimal->reportURL().absoluteString(), "https://sb.example.test/report");
    EXPECT_TRUE(minimal->shouldReportMaliciousAds());
    EXPECT_FALSE(minimal->shouldReportBenignAds());
    EXPECT_FALSE(minimal->shouldSendRenderedAd());
    EXPECT_FALSE(minimal->autoClickProtection().has_value());

    // The value 1, not a boolean, still turns benign reporting on.
    auto flipped =
        DVASafeBrowsingReporter::initWithDictionary(withSettings({{"malicious_reporting_enabled", false},
                                                                  {"non_malicious_reporting_enabled", 1},
                                                                  {"rendered_ad_enabled", true},
                                                                  {"protection_enabled", false}}));
    ASSERT_NE(flipped, nullptr);
    EXPECT_FALSE(flipped->shouldReportMaliciousAds());
    EXPECT_TRUE(flipped->shouldReportBenignAds());
    EXPECT_TRUE(flipped->shouldSendRenderedAd());
    ASSERT_TRUE(flipped->autoClickProtection().has_value()) << "protection off is still a protection object";
    EXPECT_FALSE(flipped->autoClickProtection()->enabled());
}

TEST(DVASafeBrowsingReporterTest, CredentialHeadersAreAlwaysScrubbedBesideTheServersNames)
{
    // The 5 is not text and is dropped, and "COOKIE" is lower-cased to "cookie", which is already
    // in the set, so the result holds five names rather than six.
    auto reporter = DVASafeBrowsingReporter::initWithDictionary(
        withSettings({{"header_to_scrub", platform::Array{"X-Secret-Token", 5, "COOKIE"}}}));
    ASSERT_NE(reporter, nullptr);
    EXPECT_EQ(reporter->excludedHeaders(),
              (std::set<std::string>{"authorization", "cookie", "proxy-authorization", "set-cookie",
                                     "x-secret-token"}));
    // Without "header_to_scrub" only the four credential headers are left.
    auto plain = DVASafeBrowsingReporter::initWithDictionary(kMinimalSettings);
    EXPECT_EQ(plain->excludedHeaders(),
              (std::set<std::string>{"authorization", "cookie", "proxy-authorization", "set-cookie"}));
}

TEST(DVASafeBrowsingReporterTest, TheReportIsPostedAsCompactJSON)
{
    auto reporter = DVASafeBrowsingReporter::initWithDictionary(kMinimalSettings);
    // A nested array of dictionaries checks that the body keeps its structure, not only flat keys.
    platform::Dictionary record{{"type", 11},
                                {"resources", platform::Array{platform::Dictionary{{"id", 0}}}}};
    auto request = reporter->reportRequestForRecord(record);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->url().absoluteString(), "https://sb.example.test/report");
    EXPECT_EQ(request->httpMethod(), "POST");
    EXPECT_EQ(request->valueForHTTPHeaderField("content-type"), "application/json");
    std::string body(request->httpBody().begin(), request->httpBody().end());
    // Compactness is checked by the absence of any line break, which a pretty-printing encoder
    // would add.
    EXPECT_EQ(body.find('\n'), std::string::npos);
    auto decoded = dva_decodedJSONObject(body);
    ASSERT_FALSE(decoded.isError());
    EXPECT_EQ(*decoded, platform::Value(record));
}

} // namespace
} // namespace ads
