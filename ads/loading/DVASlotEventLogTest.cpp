#include "ads/loading/DVASlot.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/telemetry/DVALogbookTestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The process's event log runs our logging script, served by the test's loopback server, and the slot
// logs into it as it would in the app.
class DVASlotEventLogTest : public DVALogbookServerTest {
protected:
    DVASlotEventLogTest()
    {
        configure();
        const auto& logbook = DVALogbook::sharedInstance();
        logbook->updateIfNeeded();
        EXPECT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }));
    }

    // Every command the script received, in order, as "<logbook id> <summary>".
    std::vector<std::pair<std::string, std::string>> commands() const
    {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& batch : uploadedBatches())
            for (const auto& command : batch)
                result.emplace_back(command.asDictionary()->valueForKey("id").stringValue(),
                                    summary(command));
        return result;
    }
    bool received(std::string_view lastSummary) const
    {
        return platform::spinUntil([&] {
            auto all = commands();
            return !all.empty() && all.back().second == lastSummary;
        });
    }
    // The payload of the first command with this summary.
    platform::Value payload(std::string_view wanted) const
    {
        for (const auto& batch : uploadedBatches())
            for (const auto& command : batch)
                if (summary(command) == wanted) {
                    const auto& params = *command.asDictionary()->valueForKey("params").asDictionary();
                    return params.begin()->second.asDictionary()->begin()->second;
                }
        return {};
    }
    static std::vector<std::string>
    summariesOf(const std::vector<std::pair<std::string, std::string>>& commands,
                const std::string& logbookID)
    {
        std::vector<std::string> result;
        for (const auto& [id, summary] : commands)
            if (id == logbookID)
                result.push_back(summary);
        return result;
    }
};

TEST_F(DVASlotEventLogTest, EachLoadLogsItsRoadUnderALogbookIDOfItsOwn)
{
    SlotFixture fixture;
    fixture.m_slot->setAdUnitID("/1/tpc-unit");
    ASSERT_TRUE(fixture.deliverFetchedAd([](DVAAd& ad) {
        ad.setDWSQueryID("q-1");
        ad.setReloadInterval(45);
    }));
    fixture.finishRendering();
    ASSERT_TRUE(received("slot.loading_succeeded"));
    auto firstLoad = commands();
    auto firstID = firstLoad.back().first;
    EXPECT_EQ(summariesOf(firstLoad, firstID),
              (std::vector<std::string>{"env", "logbook.created", "slot.ad_context", "slot.loading_started",
                                        "slot.url_build_request_started", "slot.url_build_request_completed",
                                        "slot.url_fetching_started", "slot.url_fetching_succeeded",
                                        "slot.ad_processing_started", "slot.loading_succeeded"}));
    EXPECT_EQ(payload("slot.ad_context"),
              platform::Value(platform::Dictionary{{"ad_unit_id", "/1/tpc-unit"}}));
    EXPECT_EQ(payload("slot.url_fetching_started"),
              platform::Value(platform::Dictionary{{"url", "https://ads.example/ad?id=1"}}));
    EXPECT_EQ(payload("slot.ad_processing_started"),
              platform::Value(platform::Dictionary{
                  {"dws_query_id", "q-1"}, {"reload_interval", 45.0}, {"response_type", 1}}));

    // The next load fails at the fetch, under a new id; the first load's log is finished.
    fixture.load();
    fixture.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad?id=2"}});
    ASSERT_FALSE(fixture.m_fetcher->ads.empty());
    fixture.m_fetcher->delegates.back().lock()->adFetcherDidFailToFetchAdWithErrorResponseCode(
        fixture.m_fetcher->ads.back(), DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), 204);
    ASSERT_TRUE(received("slot.loading_failed"));
    auto all = commands();
    auto secondID = all.back().first;
    EXPECT_NE(secondID, firstID);
    EXPECT_EQ(summariesOf(all, firstID).back(), "logbook.finish");
    EXPECT_EQ(summariesOf(all, secondID),
              (std::vector<std::string>{"env", "logbook.created", "slot.ad_context", "slot.loading_started",
                                        "slot.url_build_request_started", "slot.url_build_request_completed",
                                        "slot.url_fetching_started", "slot.url_fetching_failed",
                                        "slot.loading_failed"}));
    auto failure = payload("slot.url_fetching_failed");
    ASSERT_TRUE(failure.isDictionary());
    const auto& entries = *failure.asDictionary();
    EXPECT_NE(entries.valueForKey("error_message").stringValue().find("No ad to show."), std::string::npos);
    EXPECT_EQ(entries.valueForKey("error_code"), platform::Value(static_cast<int64_t>(kDVAErrorNoFill)));
    EXPECT_EQ(entries.valueForKey("response_code"), platform::Value(204));
}

} // namespace
} // namespace ads
