/*
 * Drives the owner through three cases, each with a fresh owner and slot: dismissal without a
 * start notice, with one followed by the time-out on a manual clock, and with one followed by the
 * stop notice.
 */
#include "ads/formats/DVAInterstitialOwner.h"

#include "ads/core/DVADelayPageDMSGHandlers.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/ManualClock.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

// A dismissed interstitial's slot ends at once, unless its creative asked to delay the page's close:
// then the page runs on in the placeholder until the creative is done or the time-out passes.
TEST(DVAInterstitialOwnerTest, ADelayedPageRunsOnUntilItsCreativeIsDoneOrTheTimeOut)
{
    DVAScopedSettings settings;
    DVARecordingSlotAdViews adViews;
    platform::ScopedManualClock clock;
    struct Case {
        const char* name;
        bool delay;
        bool stopNotice;
    };
    for (const auto& testCase : {Case{"no delay", false, false}, Case{"until the time-out", true, false},
                                 Case{"until the creative is done", true, true}}) {
        SCOPED_TRACE(testCase.name);
        // An owner subscribes only for its first slot, so each case needs its own.
        auto owner = std::make_shared<DVAInterstitialOwner>();
        auto slot = DVASlot::create({0, 0, 320, 480});
        ASSERT_TRUE(slot->adView());
        platform::View controllerView;
        // Gives the ad view a superview of its own, so the placeholder check below shows that
        // dismissal really moved it.
        controllerView.addSubview(slot->takeAdViewForPlacement());
        const void* adView = slot->adView()->DMSGAdView().notificationObject();
        owner->interstitialDidCreateSlot(*slot);
        owner->interstitialWillBePresented(slot);
        auto& center = platform::NotificationCenter::defaultCenter();
        if (testCase.delay)
            center.post(DVADelayPageCloseDMSGHandler::kDelayPageCloseStartNotification, adView);
        owner->interstitialIsDismissed();
        if (!testCase.delay) {
            EXPECT_EQ(slot->state(), DVASlotState::Invalidated);
            continue;
        }
        EXPECT_NE(slot->state(), DVASlotState::Invalidated);
        EXPECT_EQ(slot->adView()->view().superview(), &DVAApplication::placeholderView());
        if (testCase.stopNotice)
            center.post(DVADelayPageCloseDMSGHandler::kDelayPageCloseStopNotification, adView);
        else
            clock.advance(2s);
        // Runs the block dismissal scheduled, now due on the advanced clock; after a stop notice
        // that block finds nothing left to end.
        platform::drainMainLoop();
        EXPECT_EQ(slot->state(), DVASlotState::Invalidated);
        EXPECT_FALSE(owner->pageCloseDelayedSlot());
    }
}

} // namespace
} // namespace ads
