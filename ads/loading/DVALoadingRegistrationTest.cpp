/*
 * Checks from start to finish that registerLoading connects an ad's ping methods to real network
 * requests. A local ad server answers "/click" and "/impression", an ad is built with one URL of
 * each, and the test spins the run loop until the server has seen exactly one request per path and
 * the application holds no background tasks.
 */
#include "ads/loading/DVALoadingRegistration.h"

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVAAdTracking.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The ad model's tracking URLs reach the server through the click trackers registered here.
TEST(DVALoadingRegistrationTest, AnAdsClickAndImpressionPingsReachTheServer)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings userDefaults;
    DVASetSettingsObject("enable_http_web_view_pings", false);
    auto started = adserver::AdServer::start({});
    ASSERT_FALSE(started.isError());
    auto server = started.releaseValue();
    server->addFixture("/click", adserver::Fixture{.status = 200});
    server->addFixture("/impression", adserver::Fixture{.status = 204});

    registerLoading();
    ASSERT_TRUE(DVARegisteredAdTracking());
    auto ad = DVAAd::initWithDictionary({{"click_urls", platform::Array{server->url("/click")}},
                                         {"impression_urls", platform::Array{server->url("/impression")}}});
    ad->pingClickURLs();
    ad->pingImpressionURLs();
    // The second impression ping is deliberate: the wait below still expects a single
    // "/impression" request, so repeated impression pings must reach the server only once.
    ad->pingImpressionURLs();
    // Waiting for the background task count to reach zero ensures the pings have fully finished,
    // not just been received, before teardown.
    EXPECT_TRUE(platform::spinUntil([&] {
        return server->requestsForPath("/click").size() == 1 &&
               server->requestsForPath("/impression").size() == 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));

    // Main-loop work still queued by the pings runs before the server is destroyed.
    platform::drainMainLoop();
    server.reset();
}

} // namespace
} // namespace ads
