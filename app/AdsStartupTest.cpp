/*
 * Checks that adsNeighbours always fills in the pinger and the request signal, and builds the core
 * controller only for the ad servers the table expects.
 */
#include "app/AdsStartup.h"

#include "ads/core/DVASDKCorePageController.h"
#include "ads/telemetry/DVAPersistentPinger.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(AdsStartupTest, TheCoreControllerServesThePageOfAUsableAdServerOnly)
{
    struct Case {
        std::optional<std::string> adServer;
        std::optional<std::string> pageURL;
    };
    // Each row pairs an ad server with the expected page address, or with none when no controller
    // should be made.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"http://127.0.0.1:47811", "http://127.0.0.1:47811/mads/static/sdk/native/sdk-core-v40.html"},
        {"file:///etc", std::nullopt},
        {"http://ads.example.test", std::nullopt},
    };
    for (const auto& testCase : cases) {
        Configuration configuration;
        configuration.adServer = testCase.adServer;
        auto neighbours = adsNeighbours(configuration);
        // Checked in every row, with or without a server.
        EXPECT_EQ(neighbours.pinger, ads::DVAPersistentPinger::sharedInstance());
        EXPECT_TRUE(neighbours.requestSignal);
        auto* controller = dynamic_cast<ads::DVASDKCorePageController*>(neighbours.sdkCoreController.get());
        // Stops at the first mismatch and names the server, or "none", in the failure.
        ASSERT_EQ(controller != nullptr, testCase.pageURL.has_value()) << testCase.adServer.value_or("none");
        if (controller) {
            EXPECT_EQ(controller->activeSDKCoreWebView()->pageURL().absoluteString(), *testCase.pageURL);
        }
    }
}

} // namespace
} // namespace app
