#pragma once

// The whole road of one banner ad, checked the same way on either web engine: the core page builds
// the ad URL, the fetcher loads the HTML ad from the loopback server, the slot renders it in its ad
// view, the impression counts as the ad loads (the banner's definition), and its pings reach the
// server's sinks once each. Main thread only.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVASlot.h"
#include "ads/sdk/DVASDK.h"
#include "ads/sdk/DVASlotRoadRecorders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

namespace ads {

// `loadTimeout` covers the core page and the ad, each loaded once by the engine in use.
inline void DVAExpectBannerAdRoadReachesTheSinks(adserver::AdServer& server,
                                                 std::chrono::milliseconds loadTimeout)
{
    using namespace std::chrono_literals;
    DVARecordingBannerSlotOwner owner;
    auto slot = DVAStartBannerSlotLoad(owner, "tpc-banner-0001");
    ASSERT_TRUE(platform::spinUntil(
        [&] { return slot->state() == DVASlotState::ValidAd || !owner.failures.empty(); }, loadTimeout));
    EXPECT_EQ(owner.failures, std::vector<std::string>{});
    ASSERT_TRUE(slot->ad());
    EXPECT_EQ(slot->ad()->DWSQueryID(), "tpc-banner");
    EXPECT_EQ(slot->reloadInterval(), 60);
    ASSERT_TRUE(slot->adView());
    EXPECT_FALSE(slot->adView()->view().isHidden());
    auto sinkHits = [&](std::string_view sink) { return server.sinkHits(sink); };
    ASSERT_TRUE(platform::spinUntil([&] { return sinkHits("/sink/impression?creative=banner") > 0; }, 10s));
    EXPECT_TRUE(slot->viewHasMadeImpression());
    EXPECT_TRUE(platform::spinUntil([&] { return sinkHits("/sink/downloaded?creative=banner") > 0; }, 10s));

    // FIXME: a tap on the ad pings its click URLs through the formats' opener once there is one; until
    // then the test records the click as the opener would.
    slot->adWasClicked();
    slot->pingClickURLs();
    ASSERT_TRUE(platform::spinUntil([&] { return sinkHits("/sink/click?creative=banner") > 0; }, 10s));
    platform::spinFor(20ms);
    EXPECT_EQ(sinkHits("/sink/impression?creative=banner"), 1u);
    EXPECT_EQ(sinkHits("/sink/click?creative=banner"), 1u);
    slot.reset();
    platform::drainMainLoop();
}

// Starts the SDK against a loopback server of our fixtures, in settings of its own, checks the road
// and takes the SDK's core neighbours down again, whatever the check found.
inline void DVAExpectBannerAdRoadOnTheLoopbackServer(std::chrono::milliseconds loadTimeout)
{
    platform::UserDefaults settings{std::filesystem::path()};
    DVASetUserDefaultsForTesting(&settings);
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    EXPECT_FALSE(server.isError());
    if (!server.isError()) {
        startSDK({.adServer = (*server)->baseURL()});
        DVAExpectBannerAdRoadReachesTheSinks(**server, loadTimeout);
        DVARegisterSDKCoreAdURLBuilder(nullptr);
        DVARegisterSDKCoreCommandRunner(nullptr);
        platform::drainMainLoop();
    }
    DVASetUserDefaultsForTesting(nullptr);
}

} // namespace ads
