/*
 * Tests both delay handlers with a recording ad view. The load handler is checked against
 * table-driven message sequences and against its bound. The close handler is checked for the
 * notifications it posts and for its buffering before the ad view is placed.
 */
#include "ads/core/DVADelayPageDMSGHandlers.h"

#include "ads/core/DVARecordingDMSGTargets.h"
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

bool send(DVADMSGHandler& handler, const std::string& url, DVADMSGAdView& adView)
{
    return handler.handleRequest(platform::URL::parse(url).value(), &adView);
}

// Logs each change as "from->to" and each cancel as "cancel", for comparison with the expected
// list.
class RecordingLoadDelegate final : public platform::Weakable, public DVADelayPageLoadDMSGHandlerDelegate {
public:
    void loadHandlerDidChangeDelayFromTo(DVADelayPageLoadDMSGHandler&, int64_t from, int64_t to) override
    {
        calls.push_back(std::to_string(from) + "->" + std::to_string(to));
    }
    void loadHandlerDidCancel(DVADelayPageLoadDMSGHandler&) override { calls.push_back("cancel"); }
    std::vector<std::string> calls;
};

TEST(DVADelayPageLoadDMSGHandlerTest, TheDelayCountsStartsAndStopsAndEndsWithCancel)
{
    struct Case {
        std::vector<const char*> queries;
        std::vector<std::string> calls;
        int64_t count;
    };
    // Each case runs on a fresh delegate, handler and ad view. Only key presence counts: "start=0"
    // and "start=" both increment, while a bare "start" changes nothing. With "start", "cancel",
    // "start", the last start raises the count to 1 without any call, because the delegate is
    // forgotten.
    const Case cases[] = {
        {{"stop=1"}, {}, 0},
        {{"start=1", "start=1", "stop=1"}, {"0->1", "1->2", "2->1"}, 1},
        {{"start=0"}, {"0->1"}, 1},
        {{"start="}, {"0->1"}, 1},
        {{"start=1&stop=1"}, {"0->1"}, 1},
        {{"stop=1&cancel=1"}, {}, 0},
        {{"start=1", "cancel=1", "start=1"}, {"0->1", "cancel"}, 1},
        {{"start"}, {}, 0},
        {{"other=1"}, {}, 0},
    };
    for (const auto& test : cases) {
        RecordingLoadDelegate delegate;
        DVADelayPageLoadDMSGHandler handler(&delegate);
        DVARecordingDMSGAdView adView;
        std::string trace;
        for (const char* query : test.queries) {
            trace += std::string(query) + " ";
            EXPECT_TRUE(send(handler, std::string("dmsg://ad/delayPageLoaded?") + query, adView));
        }
        // Placed after the loop so that the trace names the whole sequence.
        SCOPED_TRACE(trace);
        EXPECT_EQ(delegate.calls, test.calls);
        EXPECT_EQ(handler.delayCount(), test.count);
    }
    // A handler with no delegate still reports synchronous handling.
    EXPECT_TRUE(DVADelayPageLoadDMSGHandler(nullptr).shouldHandleNotificationSynchronously());
}

TEST(DVADelayPageLoadDMSGHandlerTest, APageCannotCountWithoutBound)
{
    RecordingLoadDelegate delegate;
    DVADelayPageLoadDMSGHandler handler(&delegate);
    DVARecordingDMSGAdView adView;
    // 1005 starts, five past the bound, leave the count at 1000.
    for (int64_t index = 0; index < DVADelayPageLoadDMSGHandler::kMaximumDelayCount + 5; ++index)
        send(handler, "dmsg://ad/delayPageLoaded?start=1", adView);
    EXPECT_EQ(handler.delayCount(), DVADelayPageLoadDMSGHandler::kMaximumDelayCount);
}

TEST(DVADelayPageCloseDMSGHandlerTest, StartAndStopArePostedWithTheAdViewOnceItIsPlaced)
{
    std::vector<std::string> posted;
    DVARecordingDMSGAdView adView;
    // The empty name observes every notification that has the ad view as its object.
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        "", adView.notificationObject(),
        [&](const platform::Notification& notification) { posted.push_back(notification.name); });
    DVADelayPageCloseDMSGHandler handler;
    // While unattached, the message is taken but held.
    adView.attached = false;
    EXPECT_TRUE(send(handler, "dmsg://ad/delayPageClosed?stop=true&start=true", adView));
    EXPECT_TRUE(posted.empty());
    adView.attached = true;
    // Once the view is attached, the held message posts start and then stop, even though the query
    // named stop first.
    handler.flushBuffer();
    EXPECT_EQ(posted, (std::vector<std::string>{"delay_page_close_start", "delay_page_close_stop"}));

    posted.clear();
    // Only "stop=1" is true here; the following message with no keys posts nothing.
    send(handler, "dmsg://ad/delayPageClosed?start=false&stop=1", adView);
    send(handler, "dmsg://ad/delayPageClosed", adView);
    EXPECT_EQ(posted, std::vector<std::string>{"delay_page_close_stop"});
}

} // namespace
} // namespace ads
