/*
 * Drives the app-event and metadata handlers with dmsg URLs against a recording slot and ad view,
 * and checks what reaches the slot. The slot records each call as one line, with "(none)" standing
 * for absent info.
 */
#include "ads/core/DVAAppEventDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

bool sendAppEvent(DVADMSGHandler& handler, const std::string& url, DVADMSGAdView& adView)
{
    // value() requires each test URL to parse; handleRequest returns whether the handler took the
    // message.
    return handler.handleRequest(platform::URL::parse(url).value(), &adView);
}

TEST(DVAAppEventDMSGHandlerTest, AppEventsWaitForThePlacementAndNeedAName)
{
    auto slot = std::make_shared<DVARecordingDMSGSlot<>>();
    // An unplaced slot makes the handler hold app events instead of running them.
    slot->placed = false;
    DVAAppEventDMSGHandler handler(slot);
    DVARecordingDMSGAdView adView;
    EXPECT_TRUE(sendAppEvent(handler, "dmsg://ad/appEvent?name=first&info=a%26b", adView));
    EXPECT_TRUE(sendAppEvent(handler, "dmsg://ad/appEvent?name=second", adView));
    // The message is taken, but having no name it is never told to the slot, even after the flush.
    EXPECT_TRUE(sendAppEvent(handler, "dmsg://ad/appEvent?info=nameless", adView));
    // Flushing while the slot is still unplaced puts the messages back on hold.
    handler.flushBuffer();
    EXPECT_TRUE(slot->calls.empty()) << "still not placed: held again";
    slot->placed = true;
    handler.flushBuffer();
    // The percent-encoded %26 arrives decoded as "&", and the nameless event does not appear.
    EXPECT_EQ(slot->calls, (std::vector<std::string>{"appEvent first a&b", "appEvent second (none)"}));
    handler.flushBuffer();
    EXPECT_EQ(slot->calls.size(), 2u) << "each held message runs once";
}

TEST(DVAAppEventDMSGHandlerTest, OnceTheSlotIsGoneNothingIsHeldOrTold)
{
    auto slot = std::make_shared<DVARecordingDMSGSlot<>>();
    DVAAppEventDMSGHandler appEvents(slot);
    DVAAdMetadataDMSGHandler metadata(slot);
    // Both handlers now see an expired slot, so sending and flushing must run without reaching any
    // slot.
    slot.reset();
    DVARecordingDMSGAdView adView;
    EXPECT_TRUE(sendAppEvent(appEvents, "dmsg://ad/appEvent?name=x", adView));
    EXPECT_TRUE(sendAppEvent(metadata, "dmsg://ad/adMetadata?name=x&info=y", adView));
    appEvents.flushBuffer();
}

TEST(DVAAdMetadataDMSGHandlerTest, MetadataNeedsItsInfo)
{
    auto slot = std::make_shared<DVARecordingDMSGSlot<>>();
    DVAAdMetadataDMSGHandler handler(slot);
    DVARecordingDMSGAdView adView;
    EXPECT_TRUE(sendAppEvent(handler, "dmsg://ad/adMetadata?name=kind&info=%7B%22a%22%3A1%7D", adView));
    EXPECT_TRUE(sendAppEvent(handler, "dmsg://ad/adMetadata?info=bare", adView));
    EXPECT_TRUE(sendAppEvent(handler, "dmsg://ad/adMetadata?name=no_info", adView));
    // The metadata handler has no "appEvent" entry, so handleRequest returns false.
    EXPECT_FALSE(sendAppEvent(handler, "dmsg://ad/appEvent?name=other", adView));
    // The info-only message arrives with an empty name, which is why the second line has two
    // spaces.
    EXPECT_EQ(slot->calls, (std::vector<std::string>{R"(adMetadata kind {"a":1})", "adMetadata  bare"}));
}

TEST(DVAAppEventDMSGHandlerTest, OverlongValuesAreIgnored)
{
    auto slot = std::make_shared<DVARecordingDMSGSlot<>>();
    DVAAppEventDMSGHandler handler(slot);
    DVARecordingDMSGAdView adView;
    // This text is one character past the handler's parameter limit. An overlong name drops the
    // event, while an overlong info is passed on as absent.
    std::string longText(DVADMSGHandler::kMaximumParameterLength + 1, 'x');
    sendAppEvent(handler, "dmsg://ad/appEvent?name=" + longText, adView);
    sendAppEvent(handler, "dmsg://ad/appEvent?name=short&info=" + longText, adView);
    EXPECT_EQ(slot->calls, std::vector<std::string>{"appEvent short (none)"});
}

} // namespace
} // namespace ads
