// The SDK's road to an ad URL with its core page on the full engine, under the display ./test
// provides: the page loads from the loopback ad server into a real WebKitWebView, the constants it
// delivers land in the settings, and a banner slot's first load fetches the ad URL the page built.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/core/DVASDKCoreController.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVARequest.h"
#include "ads/sdk/DVABannerAdRoad.h"
#include "ads/sdk/DVASDK.h"
#include "ads/sdk/DVASlotRoadRecorders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/web/WebKitGtkWebView.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace ads {
namespace {

using namespace std::chrono_literals;

// A window whose layer hosts the WebKit views the test makes, for as long as the test runs.
class WebKitHostWindow {
public:
    WebKitHostWindow()
    {
        if (!gtk_init_check()) {
            std::fprintf(stderr, "the display tests need DISPLAY\n");
            std::abort();
        }
        m_window = gtk_window_new();
        GtkWidget* layer = gtk_fixed_new();
        gtk_window_set_child(GTK_WINDOW(m_window), layer);
        gtk_window_present(GTK_WINDOW(m_window));
        platform::WebKitGtkWebView::setHostLayer(layer);
    }
    ~WebKitHostWindow()
    {
        platform::WebKitGtkWebView::setHostLayer(nullptr);
        gtk_window_destroy(GTK_WINDOW(m_window));
        platform::drainMainLoop();
    }

private:
    GtkWidget* m_window;
};

TEST(DVASDKDisplayTest, OnTheFullEngineABannerSlotsFirstLoadFetchesTheAdURLTheCorePageBuilt)
{
    WebKitHostWindow window;
    platform::UserDefaults settings{std::filesystem::path()};
    DVASetUserDefaultsForTesting(&settings);
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    {
        // The libraries as the SDK's start hands them over, with a core controller of our own whose page
        // runs on the full engine rather than the script-only one.
        registerSDKLibraries({});
        auto controller = DVASDKCoreController::create(
            {.pageURL = *DVASDKCoreController::SDKCorePageURLOnServer((*server)->baseURL()),
             .webViewFactory =
                 [] { return std::unique_ptr<platform::WebView>(new platform::WebKitGtkWebView); },
             .plainRequestParameters = [] { return DVARequest().threadSafeParameters(); }});
        DVARegisterSDKCoreCommandRunner(controller);
        DVARegisterSDKCoreAdURLBuilder(controller);
        auto fetcher = std::make_shared<DVARecordingSlotAdFetcher>();
        DVARegisterSlotAdFetcher(fetcher);

        DVARecordingBannerSlotOwner owner;
        auto slot = DVAStartBannerSlotLoad(owner, "tpc-banner-0001");
        // A web process takes a second or two to start.
        ASSERT_TRUE(
            platform::spinUntil([&] { return !fetcher->urls.empty() || !owner.failures.empty(); }, 30s));

        EXPECT_EQ(owner.failures, std::vector<std::string>{});
        ASSERT_TRUE(slot->requestID());
        EXPECT_EQ(fetcher->urls,
                  std::vector<std::string>{(*server)->url(
                      "/ads/banner.html?ad_unit=tpc-banner-0001&request_id=" + *slot->requestID())});
        EXPECT_EQ(slot->state(), DVASlotState::FetchingAd);
        ASSERT_TRUE(
            platform::spinUntil([&] { return DVASettingsObject("csi_reporting_url").has_value(); }, 10s));
        EXPECT_EQ(DVASettingsObject("csi_reporting_url"), platform::Value((*server)->url("/csi")));

        DVARegisterSlotAdFetcher(nullptr);
        DVARegisterSDKCoreAdURLBuilder(nullptr);
        DVARegisterSDKCoreCommandRunner(nullptr);
        slot.reset();
        controller.reset();
        platform::drainMainLoop();
    }
    DVASetUserDefaultsForTesting(nullptr);
}

// The whole road of one banner ad with the core page and the ad on WebKitGTK, as the app shows them.
TEST(DVASDKDisplayTest, OnTheFullEngineABannerSlotRendersItsAdAndItsImpressionAndClickReachTheServer)
{
    WebKitHostWindow window;
    // A web process takes a second or two to start, for the core page and again for the ad.
    DVAExpectBannerAdRoadOnTheLoopbackServer(60s);
}

} // namespace
} // namespace ads
