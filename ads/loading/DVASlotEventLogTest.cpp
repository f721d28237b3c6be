/*
 * Runs a slot through two loads against the shared logbook and checks what each load logs. It
 * checks the event order, the payloads, and that each load logs under its own logbook id.
 */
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
    // Each test loads the logbook first, so the slot's loggers have somewhere to report.
    DVASlotEventLogTest() { loadSharedLogbook(); }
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
    ASSERT_TRUE(receivedLast("slot.loading_succeeded"));
    // The id of the last command received is the id of the load that just ended.
    auto firstID = commands().back().first;
    // The list begins with the logbook's own "env" and "logbook.created" entries, and then the
    // slot's events in the order the load ran.
    EXPECT_EQ(summariesOf(firstID),
              (std::vector<std::string>{"env", "logbook.created", "slot.ad_context", "slot.loading_started",
                                        "slot.url_build_request_started", "slot.url_build_request_completed",
                                        "slot.url_fetching_started", "slot.url_fetching_succeeded",
                                        "slot.ad_processing_started", "slot.loading_succeeded"}));
    EXPECT_EQ(payload("slot.ad_context"),
              platform::Value(platform::Dictionary{{"ad_unit_id", "/1/tpc-unit"}}));
    EXPECT_EQ(payload("slot.url_fetching_started"),
              platform::Value(platform::Dictionary{{"url", "https://ads.example/ad?id=1"}}));
    // The reload interval is set as the integer 45 and read back as 45.0, while the response type
    // stays an integer.
    EXPECT_EQ(payload("slot.ad_processing_started"),
              platform::Value(platform::Dictionary{
                  {"dws_query_id", "q-1"}, {"reload_interval", 45.0}, {"response_type", 1}}));

    // The next load fails at the fetch, under a new id; the first load's log is finished.
    fixture.load();
    // The requester is given the second load's address, so the fetch starts and can then be
    // failed.
    fixture.lastRequester().loadAdURLWithParameters({{"url", "https://ads.example/ad?id=2"}});
    ASSERT_FALSE(fixture.m_fetcher->ads.empty());
    // The fetch fails with a no-fill error and HTTP status 204, so both the error fields and
    // "response_code" end up in the payload.
    fixture.m_fetcher->delegates.back().lock()->adFetcherDidFailToFetchAdWithErrorResponseCode(
        fixture.m_fetcher->ads.back(), DVARequestErrorWithDefaultDescription(kDVAErrorNoFill), 204);
    ASSERT_TRUE(receivedLast("slot.loading_failed"));
    auto secondID = commands().back().first;
    EXPECT_NE(secondID, firstID);
    // Starting the second load finishes the first load's logbook, so its last entry is
    // "logbook.finish".
    EXPECT_EQ(summariesOf(firstID).back(), "logbook.finish");
    EXPECT_EQ(summariesOf(secondID),
              (std::vector<std::string>{"env", "logbook.created", "slot.ad_context", "slot.loading_started",
                                        "slot.url_build_request_started", "slot.url_build_request_completed",
                                        "slot.url_fetching_started", "slot.url_fetching_failed",
                                        "slot.loading_failed"}));
    auto failure = payload("slot.url_fetching_failed");
    ASSERT_TRUE(failure.isDictionary());
    const auto& entries = *failure.asDictionary();
    // The message only has to contain the default no-fill description, so extra wording around it
    // does not break the test.
    EXPECT_NE(entries.valueForKey("error_message").stringValue().find("No ad to show."), std::string::npos);
    EXPECT_EQ(entries.valueForKey("error_code"), platform::Value(static_cast<int64_t>(kDVAErrorNoFill)));
    EXPECT_EQ(entries.valueForKey("response_code"), platform::Value(204));
}

} // namespace
} // namespace ads
