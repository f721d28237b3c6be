/*
 * Checks what the analytics library records for each page message and which impression or click
 * calls reach the ad view, including runs with no analytics library and with no ad view.
 */
#include "ads/core/DVAAnalyticsDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "platform/foundation/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads {
namespace {

// Builds a logScionEvent URL from a raw query and sends it, assuming the URL parses.
bool send(DVAAnalyticsDMSGHandler& handler, const std::string& query, DVADMSGAdView* adView)
{
    return handler.handleRequest(platform::URL::parse("dmsg://ad/logScionEvent?" + query).value(), adView);
}

TEST(DVAAnalyticsDMSGHandlerTest, LogsTheEventAndTellsTheAdViewOfImpressionsAndClicks)
{
    struct Case {
        std::string query;
        // "<origin> <name> <parameters>" for each event the analytics library received.
        std::vector<std::string> events;
        std::vector<std::string> adViewCalls;
    };
    // Only "_ai" and "_ac" reach the ad view; any other name, a miscased one included, is only
    // logged. A message missing either field records nothing anywhere. The handler passes no
    // parameters, so the recorded ones come from the analytics side.
    const std::vector<Case> cases{
        {"eventName=_ai&eventId=e1", {R"(am _ai {"_aeid":"e1"})"}, {"impression"}},
        {"eventName=_ac&eventId=e2", {R"(am _ac {"_aeid":"e2","_r":1})"}, {"click"}},
        {"eventName=_ar&eventId=e3", {R"(am _ar {"_aeid":"e3"})"}, {}},
        // Names are matched exactly.
        {"eventName=_AI&eventId=e4", {R"(am _AI {"_aeid":"e4"})"}, {}},
        {"eventName=_ai", {}, {}},
        {"eventId=e1", {}, {}},
        {"", {}, {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        DVAScopedSettings settings;
        DVARecordingAnalyticsLibrary library;
        DVARecordingDMSGAdView adView;
        DVAAnalyticsDMSGHandler handler;
        // Every query is taken, complete or not.
        EXPECT_TRUE(send(handler, testCase.query, &adView));
        std::vector<std::string> events;
        for (const auto& event : library.record().events)
            events.push_back(event.origin + " " + event.name + " " + platform::toJson(event.parameters));
        EXPECT_EQ(events, testCase.events);
        EXPECT_EQ(adView.calls, testCase.adViewCalls);
    }
}

TEST(DVAAnalyticsDMSGHandlerTest, CountsImpressionsAndClicksWithoutAnAnalyticsLibrary)
{
    DVAScopedSettings settings;
    // Clears the shared instance so the handler must work without one.
    DVAAnalytics::resetForTesting();
    ASSERT_EQ(DVAAnalytics::sharedInstance(), nullptr);
    DVARecordingDMSGAdView adView;
    DVAAnalyticsDMSGHandler handler;
    EXPECT_TRUE(send(handler, "eventName=_ai&eventId=e1", &adView));
    EXPECT_TRUE(send(handler, "eventName=_ac&eventId=e1", &adView));
    // A null ad view is taken too and adds no call.
    EXPECT_TRUE(send(handler, "eventName=_ac&eventId=e1", nullptr));
    EXPECT_EQ(adView.calls, (std::vector<std::string>{"impression", "click"}));
}

} // namespace
} // namespace ads
