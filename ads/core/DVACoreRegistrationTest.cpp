#include "ads/core/DVACoreRegistration.h"

#include "ads/core/DVAClickURLTracking.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The tracking URLs a creative's click and "httpTrack" messages name reach the server once, through
// the click trackers registered here, even without an ad server to build the core page from.
TEST(DVACoreRegistrationTest, TheCreativesTrackingURLsReachTheServerOnce)
{
    platform::UserDefaults userDefaults{std::filesystem::path()};
    DVASetUserDefaultsForTesting(&userDefaults);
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

    DVARegisterClickURLTracking(nullptr);
    server.reset();
    DVASetUserDefaultsForTesting(nullptr);
}

} // namespace
} // namespace ads
