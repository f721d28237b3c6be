#include "ads/core/DVACoreRegistration.h"

#include "ads/core/DVAAdRefreshDMSGHandler.h"
#include "ads/core/DVAAnalyticsDMSGHandler.h"
#include "ads/core/DVAAnimateViewDMSGHandler.h"
#include "ads/core/DVAClickURLTracking.h"
#include "ads/core/DVADCacheDMSGHandler.h"
#include "ads/core/DVADMSGHandlerRegistry.h"
#include "ads/core/DVADefaultDMSGHandler.h"
#include "ads/core/DVADelayPageDMSGHandlers.h"
#include "ads/core/DVAMRAIDDMSGHandler.h"
#include "ads/core/DVANativeAdVideoClickDMSGHandler.h"
#include "ads/core/DVAOpenerDMSGHandler.h"
#include "ads/core/DVAOrientationDMSGHandler.h"
#include "ads/core/DVARewardBasedVideoAdDMSGHandler.h"
#include "ads/core/DVAVideoMetadataDMSGHandler.h"
#include "ads/core/DVAVideoPlayerDMSGHandler.h"
#include "ads/core/DVAViewabilityDMSGHandler.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <typeindex>

namespace ads {
namespace {

// The tracking URLs a creative's click and "httpTrack" messages name reach the server once, through
// the click trackers registered here, even without an ad server to build the core page from.
TEST(DVACoreRegistrationTest, TheCreativesTrackingURLsReachTheServerOnce)
{
    DVAScopedSettings settings;
    DVAScopedRegistrations registrations;
    auto started = adserver::AdServer::start({});
    ASSERT_FALSE(started.isError());
    auto server = started.releaseValue();
    server->addFixture("/track", adserver::Fixture{.status = 204});

    registerCore(std::nullopt, {});
    auto tracking = DVARegisteredClickURLTracking();
    ASSERT_TRUE(tracking);
    tracking->trackURL(platform::URL::parse(server->url("/track")).releaseValue());
    EXPECT_TRUE(platform::spinUntil([&] {
        return server->requestsForPath("/track").size() == 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    platform::drainMainLoop();
    EXPECT_EQ(server->requestsForPath("/track").size(), 1u);
}

// A message goes to the first handler that knows it, so the order of the base list decides which
// handler takes a message two of them know; this is the order every ad view's delegate starts with.
TEST(DVACoreRegistrationTest, TheBaseHandlersComeInTheirStatedOrder)
{
    DVAScopedRegistrations registrations;
    registerCore(std::nullopt, {});
    registerCore(std::nullopt, {});
    std::vector<std::type_index> made;
    for (const auto& handler : DVAMakeRegisteredDMSGHandlers({})) {
        const DVADMSGHandler& oneHandler = *handler;
        made.emplace_back(typeid(oneHandler));
    }
    std::vector<std::type_index> expected = {
        typeid(DVAViewabilityDMSGHandler),
        typeid(DVAOpenerDMSGHandler),
        typeid(DVADefaultDMSGHandler),
        typeid(DVAMRAIDDMSGHandler),
        typeid(DVAVideoPlayerDMSGHandler),
        typeid(DVARewardBasedVideoAdDMSGHandler),
        typeid(DVAOrientationDMSGHandler),
        typeid(DVAVideoMetadataDMSGHandler),
        typeid(DVAAdRefreshDMSGHandler),
        typeid(DVANativeAdVideoClickDMSGHandler),
        typeid(DVADCacheDMSGHandler),
        typeid(DVAAnalyticsDMSGHandler),
        typeid(DVADelayPageCloseDMSGHandler),
        typeid(DVAAnimateViewDMSGHandler),
        typeid(DVACSIDMSGHandler),
    };
    EXPECT_EQ(made, expected) << "registering twice keeps one handler per place";
}

// A library to come puts its handler between two base ones by its place, and a test's scope takes
// it away again.
TEST(DVACoreRegistrationTest, ALaterLibrarysHandlerTakesItsPlaceBetweenTheBaseOnes)
{
    class LaterHandler final : public DVADMSGHandler {};
    {
        DVAScopedRegistrations registrations;
        registerCore(std::nullopt, {});
        DVARegisterDMSGHandlerMaker(DVADMSGHandlerPlace::Opener + 50, [](const DVADMSGHandlerContext&) {
            return std::make_shared<LaterHandler>();
        });
        auto handlers = DVAMakeRegisteredDMSGHandlers({});
        ASSERT_GE(handlers.size(), 4u);
        EXPECT_NE(dynamic_cast<DVAOpenerDMSGHandler*>(handlers[1].get()), nullptr);
        EXPECT_NE(dynamic_cast<LaterHandler*>(handlers[2].get()), nullptr);
        EXPECT_NE(dynamic_cast<DVADefaultDMSGHandler*>(handlers[3].get()), nullptr);
    }
    for (const auto& handler : DVAMakeRegisteredDMSGHandlers({}))
        EXPECT_EQ(dynamic_cast<LaterHandler*>(handler.get()), nullptr);
}

} // namespace
} // namespace ads
