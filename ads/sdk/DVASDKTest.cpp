#include "ads/sdk/DVASDK.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/core/DVASDKCoreController.h"
#include "ads/display/DVAWebViewConfiguration.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVASystemAlertPresenter.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVACrashReporterProvider.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAPingerService.h"
#include "ads/foundation/DVAPublisherAudio.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/loading/DVAAdPreprocessor.h"
#include "ads/loading/DVAExtras.h"
#include "ads/loading/DVASlot.h"
#include "ads/sdk/BannerLaunchDelegate.h"
#include "ads/sdk/DVAAutoClickRoad.h"
#include "ads/sdk/DVABannerAdRoad.h"
#include "ads/sdk/DVASlotRoadRecorders.h"
#include "ads/telemetry/DVACSIConfiguration.h"
#include "ads/telemetry/DVACrashReporter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Counts the early activities' calls: making the crash reporter (the early activities) and starting
// the pinger (the additional ones, which a banner's load asks for).
class RecordingNeighbours : public DVACrashReporterProvider, public DVAPingerService {
public:
    void makeSharedInstance() override { ++crashReporterMade; }
    void start() override { ++pingerStarted; }
    void pingWithRetryGroupKeyURLRetryURLString(const std::string&, const platform::URL&,
                                                const std::string&) override
    {
    }

    std::atomic<int> crashReporterMade{0};
    std::atomic<int> pingerStarted{0};
};

// Starts the SDK and launches an app whose first screen loads a banner, then tells on standard error
// how often the early activities ran inside the launch and once the main loop went on.
[[noreturn]] void launchAndReportTheEarlyActivities()
{
    DVAScopedSettings settings;
    startSDK({});
    auto neighbours = std::make_shared<RecordingNeighbours>();
    DVARegisterCrashReporterProvider(neighbours);
    DVARegisterPinger(neighbours);

    auto& application = platform::Application::shared();
    application.setDelegate(std::make_unique<BannerLaunchDelegate>());
    application.finishLaunching();
    std::ostringstream report;
    report << "inside launch: " << neighbours->crashReporterMade << " early, " << neighbours->pingerStarted
           << " additional;";
    platform::spinUntil([&] { return neighbours->crashReporterMade > 0 && neighbours->pingerStarted > 0; });
    report << " afterwards: " << neighbours->crashReporterMade << " early, " << neighbours->pingerStarted
           << " additional";
    // The SDK's public log lines go out from a queue of their own: the report is written after them, whole.
    DVALogger::sharedInstance().waitForLogging();
    std::cerr << report.str() << std::endl;
    std::_Exit(DVAApplication::sharedInstance().hasRunEarlyActivities() ? 0 : 1);
}

// The early activities run once per process, so this runs in a fresh process of its own: in this
// one an earlier test may have run them already, which would hide a launch that runs them too.
TEST(DVASDKTest, NeitherTheStartNorABannerLoadedDuringLaunchRunsTheEarlyActivitiesInsideIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(launchAndReportTheEarlyActivities(), testing::ExitedWithCode(0),
                "inside launch: 0 early, 0 additional; afterwards: 1 early, 1 additional");
}

// What the shipped app needs of the formats and requests libraries reaches the foundation at start:
// the consent alert of the debug settings (without it a consent request is dropped) and the
// publisher's volume.
TEST(DVASDKTest, TheStartRegistersTheConsentAlertAndThePublishersVolume)
{
    startSDK({});
    EXPECT_NE(dynamic_cast<DVASystemAlertPresenter*>(DVARegisteredAlertPresenter().get()), nullptr);
    EXPECT_NE(DVARegisteredPublisherAudio(), nullptr);
}

// The ad server is checked once for every library: one that is refused gets neither the core page's
// requests nor the timing and crash reports.
TEST(DVASDKTest, AnAdServerThatIsRefusedIsUsedByNoLibrary)
{
    DVAScopedRegistrations registrations;
    DVARegisterSDKCoreCommandRunner(nullptr);
    startSDK({.adServer = "http://ads.example.test"});
    EXPECT_EQ(DVARegisteredSDKCoreCommandRunner(), nullptr);
    EXPECT_FALSE(DVACSIConfiguration::builtInServer().starts_with("http://ads.example.test"));
    auto crashReports = DVACrashReporter::reportURL();
    EXPECT_FALSE(crashReports && DVAURLHasHost(*crashReports, "ads.example.test"));
}

// The SDK started with an ad server loads its core page on the first ad request, stores the constants
// the page delivers, and the banner slot fetches the ad URL the page built for it.
TEST(DVASDKTest, ABannerSlotsFirstLoadFetchesTheAdURLTheCorePageBuilt)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    startSDK({.adServer = (*server)->baseURL()});
    auto fetcher = std::make_shared<DVARecordingSlotAdFetcher>();
    DVARegisterSlotAdFetcher(fetcher);
    DVARecordingBannerSlotOwner owner;
    auto slot = DVAStartBannerSlotLoad(owner, "tpc-banner-0001");
    ASSERT_TRUE(platform::spinUntil([&] { return !fetcher->urls.empty() || !owner.failures.empty(); }));

    ASSERT_TRUE(slot->requestID());
    EXPECT_EQ(fetcher->urls,
              std::vector<std::string>{(*server)->url("/ads/banner.html?ad_unit=tpc-banner-0001&request_id=" +
                                                      *slot->requestID())});
    EXPECT_EQ(owner.failures, std::vector<std::string>{});
    EXPECT_EQ(slot->state(), DVASlotState::FetchingAd);
    EXPECT_EQ((*server)->requestsForPath("/mads/static/sdk/native/sdk-core-v40.html").size(), 1u);
    ASSERT_TRUE(platform::spinUntil([&] { return DVASettingsObject("csi_reporting_url").has_value(); }));
    EXPECT_EQ(DVASettingsObject("csi_reporting_url"), platform::Value((*server)->url("/csi")));
    // Banners and interstitials are made on the newer engine, whose pages get the SDK's MRAID.
    for (auto settingsName :
         {DVAWebViewConfiguration::kBannerSettingsName, DVAWebViewConfiguration::kInterstitialSettingsName}) {
        SCOPED_TRACE(settingsName);
        EXPECT_EQ(DVAWebViewConfiguration::fromSettingsNamed(settingsName).webViewClassKey(),
                  DVAWebViewConfiguration::kWebKitClassKey);
    }

    slot.reset();
    platform::drainMainLoop();
}

// The whole road of one banner ad, headless: the ad and its landing page load on the script-only
// engine, which lays out no page to tap.
TEST(DVASDKTest, ABannerSlotRendersItsAdAndItsImpressionAndClickReachTheServer)
{
    DVAExpectBannerAdRoadOnTheLoopbackServer(20s, DVAFollowTheBannersLinkByScript);
}

// A banner whose creative sends the person to a store page as soon as it shows, on the script-only
// engine.
TEST(DVASDKTest, ACreativeThatNavigatesBeforeATouchIsBlockedReportedAndPinged)
{
    DVAExpectAutoClickBlockedOnTheLoopbackServer(20s);
}

// A debug tool hands the banner slot its ad in the request: no ad request reaches the server, and the
// ad shows with the test-ad label the request asked for and the response headers it carried.
TEST(DVASDKTest, AnAdTheRequestCarriesIsShownWithItsLabelAndHeadersWithoutAnAdRequest)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    DVASetSettingsObject("dvas:webviewTestAdLabel:enabled", true);
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    startSDK({.adServer = (*server)->baseURL()});
    {
        DVARecordingBannerSlotOwner owner;
        DVARequest request;
        auto extras = std::make_shared<DVAExtras>();
        extras->setAdditionalParameters(
            {{"_ad", platform::Dictionary{{"ad_html", "<p>The ad a debug tool chose</p>"},
                                          {"ad_base_url", (*server)->url("/ads/")}}},
             {"_adHeaders", platform::Dictionary{{"x-zeva-refresh-rate", "45"}}},
             {"_testmode", "1"}});
        request.registerAdNetworkExtras(extras);
        auto slot = DVAStartBannerSlotLoad(owner, "tpc-banner-0001", request);
        ASSERT_TRUE(platform::spinUntil(
            [&] { return slot->state() == DVASlotState::ValidAd || !owner.failures.empty(); }, 20s));
        EXPECT_EQ(owner.failures, std::vector<std::string>{});
        ASSERT_TRUE(slot->ad());
        EXPECT_EQ(slot->ad()->adHTML(), "<p>The ad a debug tool chose</p>");
        EXPECT_EQ(slot->ad()->renderTestAdLabel(), true);
        EXPECT_EQ(slot->reloadTimer().interval(), 45);
        EXPECT_EQ((*server)->requestsForPath("/ads/banner.html").size(), 0u);
        auto* adView = dynamic_cast<platform::View*>(slot->adView());
        ASSERT_TRUE(adView);
        auto subviews = adView->subviews();
        EXPECT_TRUE(std::any_of(subviews.begin(), subviews.end(), [](const platform::View* view) {
            return view->className() == "DVATestLabel";
        })) << "the test-ad label";
        slot.reset();
    }
    platform::drainMainLoop();
}

// The names of the timings the server's "/csi" reports of the action carried, from their "it" lists
// ("name.milliseconds,...").
std::set<std::string> reportedTimings(const adserver::AdServer& server, const std::string& action)
{
    std::set<std::string> names;
    for (const auto& request : server.requestsForPath("/csi")) {
        auto url = platform::URL::parse(request.url);
        if (url.isError())
            continue;
        auto query = DVADictionaryFromURLQuery(*url, false);
        if (query.valueForKey("action").stringValue() != action)
            continue;
        std::string list = query.valueForKey("it").stringValue();
        std::string_view timings = list;
        while (!timings.empty()) {
            auto comma = timings.find(',');
            auto timing = timings.substr(0, comma);
            names.emplace(timing.substr(0, timing.rfind('.')));
            timings.remove_prefix(comma == std::string_view::npos ? timings.size() : comma + 1);
        }
    }
    return names;
}

// One banner load, timed and reported to the loopback server: the slot's report of its load, and the
// SDK-core web view's report of its page load when the SDK goes.
TEST(DVASDKTest, TheCSIReportsOfABannerLoadCarryItsSixTimings)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    DVASetSettingsObject("csi_reporting_probability", 1);
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    startSDK({.adServer = (*server)->baseURL()});
    {
        DVARecordingBannerSlotOwner owner;
        auto slot = DVAStartBannerSlotLoad(owner, "tpc-banner-0001");
        ASSERT_TRUE(platform::spinUntil(
            [&] { return slot->state() == DVASlotState::ValidAd || !owner.failures.empty(); }, 20s));
        EXPECT_EQ(owner.failures, std::vector<std::string>{});
        slot.reset();
    }
    // The SDK-core web view reports as it goes.
    DVARegisterSDKCoreAdURLBuilder(nullptr);
    DVARegisterSDKCoreCommandRunner(nullptr);
    DVARegisterSDKCoreController(nullptr);
    const std::set<std::string> six{"arf_ios", "ttc_ios", "awr_ios", "nwl_ios", "rur_ios", "jsf_ios"};
    platform::spinUntil([&] { return reportedTimings(**server, "load_ad_ios") == six; }, 10s);
    EXPECT_EQ(reportedTimings(**server, "load_ad_ios"), six);
    platform::drainMainLoop();
}

// Our own support page, found beside the core page, rewrites a native entry on the script-only engine.
TEST(DVASDKTest, ANativeEntryComesBackFromTheSupportPageAsTheConfigurationOfItsAd)
{
    DVAScopedRegistrations registrations;
    DVAScopedSettings settings;
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    startSDK({.adServer = (*server)->baseURL()});
    auto preprocessor = DVAAdPreprocessor::initWithAdUnitID("tpc-native-0001");
    std::optional<platform::Value> configuration;
    std::optional<platform::Error> error;
    bool answered = false;
    preprocessor->preprocessNativeAdJSONCompletionHandler(
        R"({"type":"1","template_id":"content","assets":{"1001":{"text":"Tones"}}})",
        [&](auto adConfiguration, auto, auto failure) {
            configuration = std::move(adConfiguration);
            error = std::move(failure);
            answered = true;
        });
    ASSERT_TRUE(platform::spinUntil([&] { return answered; }, 20s));

    EXPECT_FALSE(error) << error->localizedDescription();
    EXPECT_EQ((*server)->requestsForPath("/mads/static/sdk/native/native-ad-support.html").size(), 1u);
    ASSERT_TRUE(configuration && configuration->isDictionary());
    const platform::Value* ads = configuration->asDictionary()->get("ads");
    ASSERT_TRUE(ads && ads->isArray() && ads->asArray()->size() == 1);
    const platform::Value& ad = ads->asArray()->front();
    ASSERT_TRUE(ad.isDictionary());
    EXPECT_EQ(*ad.asDictionary()->get("template_id"), platform::Value("content"));
    EXPECT_EQ(*configuration->asDictionary()->get("sdk_version"), platform::Value("7.31.0"));

    preprocessor.reset();
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
