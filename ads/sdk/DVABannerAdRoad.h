#pragma once

// The whole road of one banner ad, checked the same way on either web engine: the core page builds
// the ad URL, the fetcher loads the HTML ad from the loopback server, the slot renders it in its ad
// view, the impression counts as the ad loads (the banner's definition), and its pings reach the
// server's sinks once each. Then a tap on the ad in a window: the ad asks to show its landing page,
// the opener presents it in the in-app browser, which loads it from the server, the click pings reach
// the sink once, and Done gives the screen back. Main thread only.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/display/DVABrowserViewController.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVASlot.h"
#include "ads/sdk/DVASDK.h"
#include "ads/sdk/DVASlotRoadRecorders.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string_view>

namespace ads {

// How a tap on the ad reaches its page after the window's touch has reached the ad view. An engine
// that lays out pages takes the person's click itself; the script-only engine has none, so its page
// follows the banner's link by script.
using DVAAdPageTap = std::function<void(DVASlotAdView&, const adserver::AdServer&)>;

inline void DVAFollowTheBannersLinkByScript(DVASlotAdView& adView, const adserver::AdServer& server)
{
    adView.executeJavaScriptAsynchronouslyFromString(
        "location.href = 'dmsg://ad/open?a=browser&u=" +
        platform::percentEncode(server.url("/ads/click?creative=banner"),
                                platform::URLCharacterSet::unreserved()) +
        "';");
}

// `loadTimeout` covers the core page and the ad, each loaded once by the engine in use, and the
// landing page.
inline void DVAExpectBannerAdRoadReachesTheSinks(adserver::AdServer& server,
                                                 std::chrono::milliseconds loadTimeout,
                                                 const DVAAdPageTap& pageTap)
{
    using namespace std::chrono_literals;
    DVARecordingBannerSlotOwner owner;
    auto slot = DVAStartBannerSlotLoad(owner, "tpc-banner-0001");
    ASSERT_TRUE(platform::spinUntil(
        [&] { return slot->state() == DVASlotState::ValidAd || !owner.failures.empty(); }, loadTimeout));
    EXPECT_EQ(owner.failures, std::vector<std::string>{});
    ASSERT_TRUE(slot->ad());
    EXPECT_EQ(slot->ad()->DWSQueryID(), "tpc-banner");
    EXPECT_EQ(slot->reloadTimer().interval(), 60);
    ASSERT_TRUE(slot->adView());
    EXPECT_FALSE(slot->adView()->view().isHidden());
    auto sinkHits = [&](std::string_view sink) { return server.sinkHits(sink); };
    ASSERT_TRUE(platform::spinUntil([&] { return sinkHits("/sink/impression?creative=banner") > 0; }, 10s));
    EXPECT_TRUE(slot->impressionsAndClicks().viewHasMadeImpression());
    EXPECT_TRUE(platform::spinUntil([&] { return sinkHits("/sink/downloaded?creative=banner") > 0; }, 10s));

    // The app's window, its screen the one the in-app browser is presented over.
    platform::Window window;
    window.setRootViewController(std::make_unique<platform::ViewController>());
    window.makeKeyAndVisible();
    auto& root = *window.rootViewController();
    auto& adView = root.view().addSubview(slot->takeAdViewForPlacement());
    adView.setFrame({0, 100, 320, 50});
    window.layoutIfNeeded();
    platform::Point centre{160, 125};
    window.sendTouch(platform::TouchPhase::Began, centre, 1);
    window.sendTouch(platform::TouchPhase::Ended, centre, 1.05);
    EXPECT_TRUE(slot->adView()->touched());
    pageTap(*slot->adView(), server);

    ASSERT_TRUE(platform::spinUntil(
        [&] { return dynamic_cast<DVABrowserViewController*>(root.presentedViewController()); }, 10s));
    EXPECT_TRUE(
        platform::spinUntil([&] { return !server.requestsForPath("/ads/click").empty(); }, loadTimeout));
    ASSERT_TRUE(platform::spinUntil([&] { return sinkHits("/sink/click?creative=banner") > 0; }, 10s));
    static_cast<DVABrowserViewController*>(root.presentedViewController())->doneButtonPressed();
    EXPECT_TRUE(platform::spinUntil([&] { return !root.presentedViewController(); }, 10s));
    platform::spinFor(20ms);
    EXPECT_EQ(sinkHits("/sink/impression?creative=banner"), 1u);
    EXPECT_EQ(sinkHits("/sink/click?creative=banner"), 1u);
    EXPECT_EQ(server.requestsForPath("/ads/click").size(), 1u);
    slot.reset();
    platform::drainMainLoop();
}

// Starts the SDK against a loopback server of our fixtures, in settings of its own, checks the road
// and takes the SDK's core neighbours down again, whatever the check found.
inline void DVAExpectBannerAdRoadOnTheLoopbackServer(std::chrono::milliseconds loadTimeout,
                                                     const DVAAdPageTap& pageTap)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    EXPECT_FALSE(server.isError());
    if (!server.isError()) {
        startSDK({.adServer = (*server)->baseURL()});
        DVAExpectBannerAdRoadReachesTheSinks(**server, loadTimeout, pageTap);
        platform::drainMainLoop();
    }
}

} // namespace ads
