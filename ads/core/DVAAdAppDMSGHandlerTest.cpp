/*
 * Checks that ad-app messages wait for a controller and replay in order, that other controllers
 * are left alone, and how a forced orientation treats the controller's current orientations. Each
 * test sends parsed message URLs to a handler against recording doubles, then compares the calls
 * they recorded.
 */
#include "ads/core/DVAAdAppDMSGHandler.h"

#include "ads/core/DVAOrientationDMSGHandler.h"
#include "ads/core/DVARecordingDMSGTargets.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Parses the URL, assuming it is well formed, and returns whether the handler took the message.
bool send(DVADMSGHandler& handler, const std::string& url, DVADMSGAdView& adView)
{
    return handler.handleRequest(platform::URL::parse(url).value(), &adView);
}

TEST(DVAAdAppDMSGHandlerTest, MessagesWaitForAControllerAndReplayInOrder)
{
    DVAAdAppDMSGHandler handler;
    DVARecordingDMSGAdView adView;
    // Taken while the ad view has no controller, so it is held rather than dropped.
    EXPECT_TRUE(send(handler, "dmsg://ad/customClose?custom_close=1", adView));
    EXPECT_TRUE(send(handler, "dmsg://ad/setInterstitialProperties?transparentBackground=1", adView));
    DVARecordingAdAppViewController controller;
    adView.controller = &controller;
    // Setting the controller replays nothing by itself; only flushBuffer does.
    EXPECT_TRUE(controller.calls.empty());
    handler.flushBuffer();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"customClose 1", "transparent 1"}));

    controller.calls.clear();
    // Only "1" counts, so "true" records "customClose 0".
    send(handler, "dmsg://ad/customClose?custom_close=true", adView);
    send(handler, "dmsg://ad/setInterstitialProperties?transparentBackground=0", adView);
    // With no transparentBackground parameter there is no call at all.
    send(handler, "dmsg://ad/setInterstitialProperties", adView);
    controller.shown = true;
    send(handler, "dmsg://ad/setInterstitialProperties?transparentBackground=1", adView);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"customClose 0", "transparent 0"}))
        << "the presenter is chosen only before the controller is shown";
}

// The plain controller records nothing, so this only checks that both handlers take their messages
// and that flushing with such a controller goes through.
TEST(DVAAdAppDMSGHandlerTest, AnyOtherControllerIsLeftAlone)
{
    DVAAdAppDMSGHandler adApp;
    DVAOrientationDMSGHandler orientation;
    DVARecordingDMSGAdView adView;
    platform::ViewController plain;
    adView.controller = &plain;
    EXPECT_TRUE(send(adApp, "dmsg://ad/customClose?custom_close=1", adView));
    EXPECT_TRUE(send(orientation, "dmsg://ad/forceOrientation?orientation=portrait", adView));
    adApp.flushBuffer();
}

TEST(DVAOrientationDMSGHandlerTest, AForcedOrientationRespectsALockUnlessOverridden)
{
    struct Case {
        const char* query;
        unsigned current;
        std::vector<std::string> calls;
    };
    // A request is dropped when the current orientations rule it out, as portrait against 24,
    // unless override is exactly "1". Unknown or miscased names and an empty query do nothing. The
    // duration is clamped into 0 to 10 seconds, and NaN reads as 0.
    const Case cases[] = {
        {"orientation=portrait", 0, {"overrides 0", "duration 0", "orientations 6"}},
        {"orientation=landscape&animationDuration=0.25",
         30,
         {"overrides 0", "duration 0.25", "orientations 24"}},
        {"orientation=any", 26, {"overrides 0", "duration 0", "orientations 30"}},
        {"orientation=any", 6, {}},
        {"orientation=portrait", 24, {}},
        {"orientation=portrait&override=1", 24, {"overrides 1", "duration 0", "orientations 6"}},
        {"orientation=portrait&override=true", 24, {}},
        {"orientation=sideways", 0, {}},
        {"orientation=Portrait", 0, {}},
        {"", 0, {}},
        {"orientation=any&animationDuration=1e9", 0, {"overrides 0", "duration 10", "orientations 30"}},
        {"orientation=any&animationDuration=-3", 0, {"overrides 0", "duration 0", "orientations 30"}},
        {"orientation=any&animationDuration=nan", 0, {"overrides 0", "duration 0", "orientations 30"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.query);
        DVAOrientationDMSGHandler handler;
        DVARecordingDMSGAdView adView;
        DVARecordingAdAppViewController controller;
        // The orientations the controller starts with, which each request is compared against.
        controller.orientations = test.current;
        adView.controller = &controller;
        EXPECT_TRUE(send(handler, std::string("dmsg://ad/forceOrientation?") + test.query, adView));
        EXPECT_EQ(controller.calls, test.calls);
    }
}

} // namespace
} // namespace ads
