/*
 * Checks which slot calls each refresh action makes, that the protection setting blocks them, and
 * that the slot is looked up when a message arrives rather than when the handler is made.
 */
#include "ads/core/DVAAdRefreshDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/foundation/DVAScopedSettings.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVAAdRefreshDMSGHandlerTest, PauseAndResumeTurnTheSlotsReloadTimerUnlessProtected)
{
    struct Case {
        const char* url;
        bool protectedFromPage;
        std::vector<std::string> calls;
    };
    // Any action but "pause" or "resume", or no action at all, makes no calls; protection silences
    // even a valid pause.
    const Case cases[] = {
        {"dmsg://ad/refresh?action=pause", false, {"setReloadable 0", "deactivateReloadTimer"}},
        {"dmsg://ad/refresh?action=resume", false, {"setReloadable 1", "scheduleAdReloadTimer"}},
        {"dmsg://ad/refresh?action=stop", false, {}},
        {"dmsg://ad/refresh", false, {}},
        {"dmsg://ad/refresh?action=pause", true, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.url) + (test.protectedFromPage ? " protected" : ""));
        // Each case builds its own settings, opener, slot and handler, so no state carries over
        // between cases.
        DVAScopedSettings settings;
        if (test.protectedFromPage)
            settings.set("enable_refresh_dmsg_protection", platform::Value(true));
        std::vector<std::string> opened;
        DVARecordingDMSGSlot<> slot;
        DVARecordingDMSGOpener opener(opened);
        opener.slot = &slot;
        DVAAdRefreshDMSGHandler handler(opener);
        DVARecordingDMSGAdView adView;
        // Every case counts as taken, even those that change nothing.
        EXPECT_TRUE(handler.handleRequest(platform::URL::parse(test.url).value(), &adView));
        EXPECT_EQ(slot.calls, test.calls);
    }
}

TEST(DVAAdRefreshDMSGHandlerTest, TheSlotIsTheOpenersAtTheTimeOfTheMessage)
{
    std::vector<std::string> opened;
    DVARecordingDMSGOpener opener(opened);
    DVAAdRefreshDMSGHandler handler(opener);
    DVARecordingDMSGAdView adView;
    auto url = platform::URL::parse("dmsg://ad/refresh?action=pause").value();
    EXPECT_TRUE(handler.handleRequest(url, &adView)) << "no slot yet: taken, nothing to do";
    DVARecordingDMSGSlot<> slot;
    // The slot is attached only after the handler exists, and the next message still reaches it.
    opener.slot = &slot;
    handler.handleRequest(url, &adView);
    EXPECT_EQ(slot.calls, (std::vector<std::string>{"setReloadable 0", "deactivateReloadTimer"}));
}

} // namespace
} // namespace ads
