// The Ad URL adapter on the loopback ad server: an interstitial's mediation response names the SDK's
// adapter-less entry; the adapter asks our core page for the entry's ad, the page hands over this
// server's interstitial whole, and the adapter's own interstitial renders it, so the app's
// interstitial is ready with the adapter as its network. Headless: the ad runs on the script-only
// engine.

#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAExtras.h"
#include "ads/mediation/DVAScopedMediationRegistration.h"
#include "ads/sdk/DVASDK.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

TEST(DVAMAdURLAdapterRoadTest, AnInterstitialEntryIsServedByTheAdTheCorePageHandsOver)
{
    DVAScopedSettings settings;
    DVAScopedRegistrations registrations;
    DVAScopedMediationRegistration mediation;
    auto started = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(started.isError());
    auto server = started.releaseValue();
    registerSDKLibraries({.adServer = server->baseURL()});

    DVARecordingInterstitialDelegate delegate;
    DVAInterstitial interstitial("tpc-ad-url-interstitial");
    interstitial.setDelegate(&delegate);
    DVARequest request;
    auto extras = std::make_shared<DVAExtras>();
    extras->setAdditionalParameters(
        {{"_requestUrl",
          DVAURLValue(platform::URL::parse(server->url("/ads/mediation-ad-url.json")).releaseValue())}});
    request.registerAdNetworkExtras(extras);
    interstitial.loadRequest(request);

    ASSERT_TRUE(platform::spinUntil([&] { return !delegate.calls.empty(); }, 30s));
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"received"});
    EXPECT_TRUE(interstitial.isReady());
    EXPECT_EQ(interstitial.adNetworkClassName(), "DVAMAdURLAdapter");
    // The core page was asked for the entry's ad, and the adapter's interstitial fetched what it gave.
    auto fetched = server->requestsForPath("/ads/video-interstitial.html");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].query.value_or("").rfind("ad_unit=tpc-ad-url-unit&request_id=", 0), 0u);
    // The entry's fill ping: filled (0), after however long the real page took.
    auto fills = [&] {
        std::size_t hits = 0;
        for (const auto& [pathAndQuery, count] : server->sinkCounts())
            if (pathAndQuery.starts_with("/sink/fill?net=own-ads&status=7101.0."))
                hits += count;
        return hits;
    };
    EXPECT_TRUE(platform::spinUntil(
        [&] { return fills() == 1 && platform::Application::shared().backgroundTaskCount() == 0; }));
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
