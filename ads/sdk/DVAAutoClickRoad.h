#pragma once

// The road of a banner whose creative sends the person to a store page as soon as it shows, before
// anyone touched it, checked the same way on either web engine: the navigation is refused and nothing
// opens, the core page hears of the blocked navigation and reports it to the loopback server, and
// the ad's safe-browsing report, posted once the ad view is done with the ad, goes out because the
// attempt made the ad malicious (only malicious ads are reported by default). Main thread only.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVASlot.h"
#include "ads/sdk/DVASDK.h"
#include "ads/sdk/DVASlotRoadRecorders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLProtocol.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ads {

// The ad server's safe-browsing endpoint: an https host the loopback server cannot be trusted as, so
// the test answers for it and keeps what the SDK posted.
class DVASafeBrowsingEndpoint final : public platform::URLProtocol {
public:
    static constexpr const char* kHost = "safebrowsing.example.test";

    bool canHandle(const platform::URLRequest& request) const override
    {
        return request.url().host() == kHost;
    }
    std::unique_ptr<platform::URLProtocolLoad> startLoading(const platform::URLRequest& request,
                                                            platform::URLProtocolClient client) override
    {
        const auto& body = request.httpBody();
        reports.emplace_back(body.begin(), body.end());
        client.didReceiveResponse(platform::HTTPURLResponse(request.url(), 204, {}));
        client.didFinishLoading();
        return nullptr;
    }

    std::vector<std::string> reports;
};

inline void DVAExpectAutoClickIsBlockedReportedAndPinged(const adserver::AdServer& server,
                                                         const DVASafeBrowsingEndpoint& endpoint,
                                                         const std::vector<std::string>& launched,
                                                         std::chrono::milliseconds loadTimeout)
{
    using namespace std::chrono_literals;
    DVARecordingBannerSlotOwner owner;
    auto slot = DVAStartBannerSlotLoad(owner, "tpc-banner-0001/autoclick");
    const std::string blocked =
        "/sink/navigation-blocked?url=itms-apps%3A%2F%2Fitunes.apple.com%2Fapp%2Fid1234567890";
    // The creative redirects while its page is still loading: the report and the loaded ad come in
    // either order.
    ASSERT_TRUE(platform::spinUntil(
        [&] {
            return (server.sinkHits(blocked) > 0 && slot->state() == DVASlotState::ValidAd) ||
                   !owner.failures.empty();
        },
        loadTimeout));
    EXPECT_EQ(owner.failures, std::vector<std::string>{});
    EXPECT_EQ(slot->state(), DVASlotState::ValidAd);
    EXPECT_EQ(launched, std::vector<std::string>{}) << "nothing opens before the user's touch";

    slot.reset();
    ASSERT_TRUE(platform::spinUntil([&] { return !endpoint.reports.empty(); }, 10s));
    EXPECT_NE(endpoint.reports[0].find("tpc-autoclick"), std::string::npos) << endpoint.reports[0];
    EXPECT_EQ(server.sinkHits("/sink/click?creative=autoclick"), 0u);
    EXPECT_EQ(server.sinkHits(blocked), 1u);
}

// Starts the SDK against a loopback server of our fixtures, in settings of its own, with a desktop that
// records what it is asked to open; checks the road and takes it all down again, whatever it found.
inline void DVAExpectAutoClickBlockedOnTheLoopbackServer(std::chrono::milliseconds loadTimeout)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    std::vector<std::string> launched;
    platform::Application::shared().setURLLauncherForTesting([&](const std::string& url) {
        launched.push_back(url);
        return true;
    });
    auto endpoint = std::make_shared<DVASafeBrowsingEndpoint>();
    platform::URLProtocol::registerProtocol(endpoint);
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    EXPECT_FALSE(server.isError());
    if (!server.isError()) {
        startSDK({.adServer = (*server)->baseURL()});
        DVAExpectAutoClickIsBlockedReportedAndPinged(**server, *endpoint, launched, loadTimeout);
        platform::drainMainLoop();
    }
    platform::URLProtocol::unregisterProtocol(endpoint);
    platform::Application::shared().setURLLauncherForTesting(nullptr);
}

} // namespace ads
