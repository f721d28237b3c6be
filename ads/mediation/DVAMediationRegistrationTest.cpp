/*
 * Checks registerMediation() end to end against a local test ad server. The test starts the server
 * and registers with its address. It then checks the adapter lookup, the built-in adapters' banner
 * animations, and that a no-fill tracking event arrives with its macros filled in. Scoped settings
 * and the scoped registration put the global state back afterwards.
 */
#include "ads/mediation/DVAMediationRegistration.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/mediation/DVAMAdapterRegistry.h"
#include "ads/mediation/DVAMConfig.h"
#include "ads/mediation/DVAMEventTemplates.h"
#include "ads/mediation/DVAScopedMediationRegistration.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// With the mediation library registered, a no-fill event without templates of its own reaches the ad
// server's event endpoint with its macros filled in, and the application learns which adapters exist,
// the SDK's own among them.
TEST(DVAMediationRegistrationTest, MediationEventsReachTheAdServerAndAdaptersAreKnown)
{
    DVAScopedSettings settings;
    // Declared before the call to registerMediation(), so its destructor runs after the later
    // locals are gone and puts back every registration the call replaces.
    DVAScopedMediationRegistration registration;
    // Gives the lookup one registered name to find beside the missing one.
    DVAMScopedAdapterClass adapter({.name = "RegisteredAdapter"});
    auto started = adserver::AdServer::start({});
    ASSERT_FALSE(started.isError());
    auto server = started.releaseValue();
    auto adServer = DVAAdServer::parse(server->baseURL());
    ASSERT_FALSE(adServer.isError());

    registerMediation(adServer.value());
    auto lookup = DVARegisteredMAdNetworkAdapterLookup();
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->availableAdapterNamesInSet({"RegisteredAdapter", "Missing"}),
              std::set<std::string>{"RegisteredAdapter"});
    // The SDK's own adapters come with the library.
    const std::set<std::string> ownAdapters{"DVAMAdURLAdapter", "DVAMAdapterCustomEvents", "DVAMAdapterHTML"};
    EXPECT_EQ(lookup->availableAdapterNamesInSet(ownAdapters), ownAdapters);
    // They take every banner transition a response names.
    for (const auto& name :
         {"DVAMAdURLAdapter", "DVAMAdapterCustomEvents", "DVAMAdapterHTML", "DVAMAdapterDoruvaZuZidAds"}) {
        SCOPED_TRACE(name);
        auto adapterClass = DVAMAdapterRegistry::sharedInstance().adapterClassNamed(name);
        ASSERT_TRUE(adapterClass && adapterClass->makeAdapter);
        auto own = adapterClass->makeAdapter({});
        // Tries every animation type from 0 up to the configured default, inclusive.
        for (int64_t animationType = 0; animationType <= DVAMConfig::kDefaultBannerAnimationType;
             ++animationType)
            EXPECT_TRUE(own->isBannerAnimationOK(animationType));
    }

    DVAClickTrackerCollection collection;
    collection.trackMediationURLsFromTemplates(
        std::nullopt, DVAMEventTemplates::noFillTemplate(),
        {.qData = "q-1", .appKey = "unit-9", .durations = "812,95", .exitCodes = "3,1"});
    // Waits until exactly one request has reached /nofill and no background task is left, so the
    // query read below is final.
    ASSERT_TRUE(platform::spinUntil([&] {
        return server->requestsForPath("/nofill").size() == 1 &&
               platform::Application::shared().backgroundTaskCount() == 0;
    }));
    // Rebuilds a full URL around the recorded query, so the query helper can split it into keys.
    auto query = DVADictionaryFromURLQuery(
        platform::URL::parse(server->url("/nofill?") +
                             server->requestsForPath("/nofill")[0].query.value_or(""))
            .releaseValue(),
        false);
    EXPECT_EQ(query.valueForKey("ad_loc"), platform::Value("unit-9"));
    EXPECT_EQ(query.valueForKey("qdata"), platform::Value("q-1"));
    EXPECT_EQ(query.valueForKey("aec"), platform::Value("3,1"));
    EXPECT_EQ(query.valueForKey("adt"), platform::Value("812,95"));
    // The session id is generated rather than given, so only its presence is checked.
    EXPECT_FALSE(query.valueForKey("session_id").stringValue().empty());
    // Runs whatever is still queued on the main loop before the scoped objects restore the
    // globals.
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
