/*
 * Tests dispatch, holding and replay through a RecordingHandler whose actions append "name:n" to a
 * list. One case checks which URLs count as messages. Another checks that held messages replay in
 * arrival order only once the view is ready, and only once each. The last checks that the buffer
 * cap drops the excess and that a message whose view has been destroyed never runs.
 */
#include "ads/core/DVADMSGHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ads {
namespace {

// ready is the only thing that decides whether a customClose is held.
struct AdView final : DVADMSGAdView {
    bool ready{false};
};

// Knows "customClose" (held until its ad view is ready) and "log"; records what ran.
class RecordingHandler final : public DVADMSGHandler {
public:
    bool shouldBufferNotification(const DVANotification& notification, DVADMSGAdView* adView) override
    {
        // Every ad view passed in these tests is an AdView, which the static_cast relies on.
        return notification.name() == "customClose" && !static_cast<AdView*>(adView)->ready;
    }

    std::vector<std::string> ran;

protected:
    const ActionTable* actionBlockDictionary() const override
    {
        // Built once and shared by every RecordingHandler, with one table per class as in real
        // handlers.
        static const ActionTable table = {
            {"customClose",
             [](DVADMSGHandler& handler, DVADMSGAdView*, const platform::Dictionary& parameters) {
                 static_cast<RecordingHandler&>(handler).record("customClose", parameters);
             }},
            {"log",
             [](DVADMSGHandler& handler, DVADMSGAdView*, const platform::Dictionary& parameters) {
                 static_cast<RecordingHandler&>(handler).record("log", parameters);
             }},
        };
        return &table;
    }

private:
    void record(const std::string& name, const platform::Dictionary& parameters)
    {
        // For example, "log" with n=1 records "log:1".
        ran.push_back(name + ":" + parameters.valueForKey("n").stringValue());
    }
};

DVANotification message(const std::string& name, const std::string& number)
{
    // Dereferenced directly: each call here builds a notification.
    return *DVANotification::initWithNameParameters(name, {{"n", number}});
}

TEST(DVADMSGHandlerTest, KnownMessagesRunAndOthersPassOn)
{
    struct Case {
        const char* url;
        bool handled;
        std::vector<std::string> ran;
    };
    // An uppercase scheme still counts as a message, and "a+b" reaches the action with its plus
    // sign kept. An unknown name, another scheme and a URL with no name all return false and run
    // nothing.
    const Case cases[] = {
        {"dmsg://host/log?n=1", true, {"log:1"}},
        {"DMSG://host/log?n=a+b", true, {"log:a+b"}},
        {"dmsg://host/open?n=1", false, {}},
        {"https://host/log?n=1", false, {}},
        {"dmsg://host/", false, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.url);
        RecordingHandler handler;
        AdView adView;
        EXPECT_EQ(handler.handleRequest(platform::URL::parse(test.url).value(), &adView), test.handled);
        EXPECT_EQ(handler.ran, test.ran);
    }
    // The base's table is null, so it takes nothing.
    DVADMSGHandler base;
    AdView adView;
    EXPECT_FALSE(base.handleNotification(message("log", "1"), &adView)) << "the base knows no message";
}

TEST(DVADMSGHandlerTest, HeldMessagesReplayInArrivalOrderOnceReady)
{
    RecordingHandler handler;
    AdView adView;
    // Both customClose messages are held because the view is not ready, yet each reports true;
    // "log" is never held and runs at once.
    EXPECT_TRUE(handler.handleNotification(message("customClose", "1"), &adView));
    EXPECT_TRUE(handler.handleNotification(message("customClose", "2"), &adView));
    EXPECT_TRUE(handler.handleNotification(message("log", "3"), &adView));
    EXPECT_EQ(handler.ran, (std::vector<std::string>{"log:3"}));

    // While the view is still not ready, the flush puts both messages back in the buffer in the
    // same order.
    handler.flushBuffer();
    EXPECT_EQ(handler.ran, (std::vector<std::string>{"log:3"})) << "still not ready: held again";

    adView.ready = true;
    handler.flushBuffer();
    EXPECT_EQ(handler.ran, (std::vector<std::string>{"log:3", "customClose:1", "customClose:2"}));
    handler.flushBuffer();
    EXPECT_EQ(handler.ran.size(), 3u) << "each held message runs once";
}

TEST(DVADMSGHandlerTest, HeldMessagesAreCappedAndDroppedWithTheirView)
{
    RecordingHandler handler;
    auto adView = std::make_unique<AdView>();
    // 74 messages each report true, but only the first 64 are held and the last 10 are dropped.
    for (std::size_t index = 0; index < DVADMSGHandler::kMaximumBufferedNotifications + 10; ++index)
        EXPECT_TRUE(handler.handleNotification(message("customClose", std::to_string(index)), adView.get()));
    adView->ready = true;
    handler.flushBuffer();
    EXPECT_EQ(handler.ran.size(), DVADMSGHandler::kMaximumBufferedNotifications);

    handler.ran.clear();
    adView->ready = false;
    handler.handleNotification(message("customClose", "late"), adView.get());
    // Destroying the view expires the weak reference, so the flush skips the late message.
    adView.reset();
    handler.flushBuffer();
    EXPECT_TRUE(handler.ran.empty());
}

} // namespace
} // namespace ads
