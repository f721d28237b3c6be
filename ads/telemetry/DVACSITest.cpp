/*
 * Tests the sampling threshold, the report URL the reporter builds, and a hub's full behaviour
 * against a local ad server. The fixture sets the probability to 1 and points the report URL at
 * the server's "/csi", which answers 204, so every hub made in a test is sampled in and reports
 * there. A manual clock makes timed lengths exact. The helpers either decode the query into a
 * dictionary or split the raw query into pairs, so tests can check decoded values or the exact
 * escaped text.
 */
#include "ads/telemetry/DVACSI.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/telemetry/DVACSIReporter.h"
#include "ads/telemetry/DVAPingTestSupport.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace ads {
namespace {

using namespace std::chrono_literals;

TEST(DVACSISamplingTest, ADrawIsInBelowTheProbabilityTimesAThousandTruncated)
{
    struct Case {
        uint32_t draw;
        float probability;
        bool sampledIn;
    };
    // 0.001 gives a threshold of 1, so draw 0 is in; 0.0009 gives 0.9, truncated to 0, so nothing
    // is in.
    const Case cases[] = {
        {0, 0.05f, true},
        {49, 0.05f, true},
        {50, 0.05f, false},
        {999, 1.0f, true},
        {999, 7.0f, true},
        {0, 0.001f, true},
        {0, 0.0009f, false},
        {998, 0.9999f, true},
        {999, 0.9999f, false},
        {0, 0.0f, false},
        {0, -0.5f, false},
        {0, std::numeric_limits<float>::quiet_NaN(), false},
        {0, std::numeric_limits<float>::infinity(), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.draw) + " at " + std::to_string(testCase.probability));
        EXPECT_EQ(DVACSIIsSampledIn(testCase.draw, testCase.probability), testCase.sampledIn);
    }
}

class DVACSITest : public testing::Test {
protected:
    DVACSITest()
    {
        // Must be set before any hub is made, since the draw happens when its configuration is
        // built.
        DVASetSettingsObject("csi_reporting_probability", 1);
        m_server->addFixture("/csi", adserver::Fixture{.status = 204});
        DVASetSettingsObject("csi_reporting_url", m_server->url("/csi"));
    }

    static std::shared_ptr<DVACSIVariableTiming> finished(const std::string& name, double length)
    {
        // Length is set directly, so the clock plays no part in these variables.
        auto variable = DVACSIVariableTiming::initWithNameStartTime(name, 5.0);
        variable->setLength(length);
        return variable;
    }
    static platform::Dictionary query(const platform::URL& url)
    {
        return DVADictionaryFromURLQuery(url, false);
    }
    static std::set<std::string> split(const std::string& text, char separator)
    {
        std::set<std::string> pieces;
        // Runs while start is at most the length, so empty text yields one empty piece and "a,,b"
        // yields "a", "" and "b".
        for (size_t start = 0; start <= text.size();) {
            auto end = std::min(text.find(separator, start), text.size());
            pieces.insert(text.substr(start, end - start));
            start = end + 1;
        }
        return pieces;
    }
    static std::set<std::string> rawPairs(const platform::URL& url)
    {
        return split(url.query().value_or(""), '&');
    }

    platform::ScopedManualClock m_clock;
    DVAPingTestEnvironment m_environment;
    // Declared after m_environment, so it is initialized after it; the constructor body can use it
    // because members are built first.
    adserver::AdServer* m_server = &m_environment.server();
};

TEST_F(DVACSITest, TheReportListsValidVariablesInRoundedMillisecondsAndTakesThemOut)
{
    auto csi = DVACSI::create();
    auto recorder = csi->timeRecorderForAction("load_ad_ios");
    ASSERT_TRUE(recorder);
    struct Case {
        const char* key;
        double length;
        const char* listed;
    };
    // The zero and negative lengths are expected to be left out of the report.
    const Case cases[] = {
        {"ttc_ios", 1.2346, "ttc_ios.1235"}, {"awr_ios", 0.5, "awr_ios.500"},
        {"nwl_ios", 1.2344, "nwl_ios.1234"}, {"rur_ios", 0.0015, "rur_ios.2"},
        {"jsf_ios", 0.0, nullptr},           {"arf_ios", -1.0, nullptr},
    };
    for (const auto& testCase : cases)
        recorder->addCompletedVariable(finished(testCase.key, testCase.length));

    DVACSIReporter reporter(csi->configuration());
    auto url = reporter.URLForTimeRecorder(*recorder);
    ASSERT_TRUE(url);
    auto parameters = query(*url);
    std::set<std::string> listed = split(parameters.valueForKey("it").stringValue(), ',');
    std::set<std::string> expected;
    for (const auto& testCase : cases) {
        if (testCase.listed)
            expected.insert(testCase.listed);
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(parameters.valueForKey("s"), platform::Value("gmob_sdk"));
    // The default version 3 comes back from the query as the string "3".
    EXPECT_EQ(parameters.valueForKey("v"), platform::Value("3"));
    EXPECT_EQ(parameters.valueForKey("action"), platform::Value("load_ad_ios"));
    // An empty value is written as the bare key.
    const auto& bundleIdentifier = DVAApplication::sharedInstance().mainBundleIdentifier();
    // The bundle id may be empty in a test process, so both raw forms are accepted.
    EXPECT_TRUE(rawPairs(*url).contains(
        bundleIdentifier.empty() ? "app" : "app=" + DVAPercentEscapedString(bundleIdentifier)));
    EXPECT_EQ(parameters.valueForKey("sdkVersion"), platform::Value(kDVASDKVersion));
    EXPECT_EQ(parameters.valueForKey("e"), platform::Value(kDVASDKVersion));

    // Listed variables are gone; the invalid ones stay and are never listed, so a report with only
    // them carries an empty "it".
    auto remaining = recorder->completedVariables();
    // The two left are the zero and negative lengths.
    EXPECT_EQ(remaining.size(), 2u);
    auto again = reporter.URLForTimeRecorder(*recorder);
    ASSERT_TRUE(again);
    // A bare "it" pair means an empty value.
    EXPECT_TRUE(rawPairs(*again).contains("it"));
}

TEST_F(DVACSITest, CustomizedParametersReplaceTheStandardOnesButNotTheComputedOnes)
{
    auto recorder = DVACSITimeRecorder::initWithAction("cache_rq");
    recorder->addCompletedVariable(finished("cache:load", 0.25));
    // Each standard key gets "custom-" plus its name, so the expected query shows which keys the
    // customized value wins.
    for (const char* key : {"s", "v", "action", "app", "e", "it"})
        recorder->setCustomizedParameterValueForKey(std::string("custom-") + key, key);
    recorder->addExperimentID("x1");
    recorder->addExperimentID("x2");
    auto configuration = DVACSIConfiguration::initWithServiceName("gmob_sdk");
    configuration->setServer("https://csi.example/csi?a=1");
    auto url = DVACSIReporter(configuration).URLForTimeRecorder(*recorder);
    ASSERT_TRUE(url);
    // The server URL's own "a=1" survives alongside the report's parameters.
    EXPECT_EQ(query(*url), (platform::Dictionary{{"a", "1"},
                                                 {"s", "custom-s"},
                                                 {"v", "custom-v"},
                                                 {"action", "custom-action"},
                                                 {"app", "custom-app"},
                                                 {"e", "x1,x2"},
                                                 {"it", "cache:load.250"}}));
}

// In the report's raw query the comma between two timings is escaped, as its server reads it.
TEST_F(DVACSITest, TheCommaBetweenTimingsIsEscapedInTheRawQuery)
{
    auto recorder = DVACSITimeRecorder::initWithAction("cache_rq");
    recorder->addCompletedVariable(finished("a", 0.001));
    recorder->addCompletedVariable(finished("b", 0.002));
    auto configuration = DVACSIConfiguration::initWithServiceName("gmob_sdk");
    configuration->setServer("https://csi.example/csi");
    auto url = DVACSIReporter(configuration).URLForTimeRecorder(*recorder);
    ASSERT_TRUE(url);
    // The comma shows as "%2C" in the raw text.
    EXPECT_TRUE(rawPairs(*url).contains("it=a.1%2Cb.2")) << url->absoluteString();
}

TEST_F(DVACSITest, AHubSendsEachRecordersReportOnceAndForgetsItsTimestamps)
{
    DVANetwork::sharedInstance().setUserAgentString("TonalTest/1.0");
    auto csi = DVACSI::create();
    // Set before the first lookups, but the two recorders made next do not carry it until the
    // lookup below.
    csi->setDWSQueryID("q-1");
    auto loadAd = csi->timeRecorderForAction("load_ad_ios");
    auto cancelled = csi->timeRecorderForAction("load_med");
    // The query id reaches a recorder at its next lookup.
    EXPECT_EQ(csi->timeRecorderForAction("load_ad_ios"), loadAd);
    loadAd->startTimingVariableWithName("ttc_ios");
    m_clock.advance(40ms);
    loadAd->endTimingVariableWithName("ttc_ios");
    cancelled->startTimingVariableWithName("mls");
    // A cancelled variable never completes, so "load_med" has nothing to report and sends no
    // request.
    cancelled->cancelTimingVariableWithName("mls");
    csi->setTimestampForLabel(1234, "native:view_create");
    csi->recordTimestampForLabel("native:view_load");
    EXPECT_EQ(csi->timestampForLabel("native:view_create"), 1234);
    EXPECT_EQ(csi->timestampForLabel("native:view_load"),
              static_cast<int64_t>(m_clock.wallTimeSeconds() * 1000));

    csi->sendReport();
    // The second report finds "ttc_ios" already removed, so only one request should ever arrive.
    csi->sendReport();
    ASSERT_TRUE(platform::spinUntil([&] { return m_server->requestsForPath("/csi").size() == 1; }));
    // The timestamps were cleared by the first report's task, which ran before the request was
    // sent.
    EXPECT_EQ(csi->timestampForLabel("native:view_create"), 0);
    // Gives a stray second request time to arrive before the count is checked.
    platform::spinFor(20ms);
    auto requests = m_server->requestsForPath("/csi");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("User-Agent"), "TonalTest/1.0");
    auto sent = platform::URL::parse(m_server->url("/csi?") + requests[0].query.value_or(""));
    ASSERT_FALSE(sent.isError());
    auto parameters = query(*sent);
    EXPECT_EQ(parameters.valueForKey("action"), platform::Value("load_ad_ios"));
    // The manual clock advanced exactly 40 ms, giving "ttc_ios.40".
    EXPECT_EQ(parameters.valueForKey("it"), platform::Value("ttc_ios.40"));
    EXPECT_EQ(parameters.valueForKey("gqi"), platform::Value("q-1"));
    // Resets the process-wide network object so later tests see no user agent.
    DVANetwork::sharedInstance().setUserAgentString("");
}

TEST_F(DVACSITest, AHubThatIsNotSampledInHandsOutNoRecorders)
{
    struct Case {
        platform::Value probability;
        bool recorders;
    };
    // Zero, negative and non-numeric values are expected out; 1 and the string "1.5" are expected
    // in, 1.5 being capped at every draw.
    const Case cases[] = {{0, false}, {-1, false}, {"none", false}, {1, true}, {"1.5", true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.probability.stringValue());
        DVASetSettingsObject("csi_reporting_probability", testCase.probability);
        auto csi = DVACSI::create();
        EXPECT_EQ(csi->configuration()->reportingEnabled(), testCase.recorders);
        EXPECT_EQ(csi->timeRecorderForAction("load_ad_ios") != nullptr, testCase.recorders);
    }
    // An empty action gets no recorder even from a sampled-in hub, the last setting "1.5" still in
    // force.
    EXPECT_FALSE(DVACSI::create()->timeRecorderForAction(""));
}

} // namespace
} // namespace ads
