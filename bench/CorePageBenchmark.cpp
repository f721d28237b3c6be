// The ads SDK's hidden core page loading for the first time in the process, from the loopback ad
// server, as a server-settings refresh asks for it: the whole load, and the longest single slice the
// main thread spent on it (the script context's creation included).
#include "ads/core/DVASDKCorePageController.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVASDKCoreController.h"
#include "ads/foundation/DVASettings.h"
#include "bench/MainLoopSlices.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_CorePageFirstLoad(benchmark::State& state)
{
    platform::UserDefaults settings{std::filesystem::path()};
    ads::DVASetUserDefaultsForTesting(&settings);
    // The page runs in the display library's hidden ad view, as in the app.
    ads::registerDisplay();
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    if (server.isError()) {
        state.SkipWithError("the ad server did not start");
        return;
    }
    auto pageURL = ads::DVASDKCorePageController::SDKCorePageURLOnServer(server.value()->baseURL() + "/");
    double longest = 0;
    for (auto _ : state) {
        auto application = ads::DVAApplication::create();
        auto controller = ads::DVASDKCorePageController::create(
            {.pageURL = *pageURL, .sdkVersion = "bench", .application = application});
        ads::DVARegisterSDKCoreController(controller);
        application->loadServerSideConfigurationForPublisherApplicationID("pub-bench");
        longest = std::max(longest, bench::longestMainLoopSlice([&] {
                               return application->configuration()->objectForKeyedSubscript(
                                          "app_config_refreshed_since_app_start") == platform::Value(true);
                           }));
        ads::DVARegisterSDKCoreController(nullptr);
        controller.reset();
        platform::drainMainLoop();
    }
    state.counters["longestSliceMs"] = longest;
    ads::DVASetUserDefaultsForTesting(nullptr);
}
// One iteration: only the first load in the process makes the engine's first script context.
BENCHMARK(BM_CorePageFirstLoad)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

} // namespace
