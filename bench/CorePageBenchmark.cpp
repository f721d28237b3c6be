// The ads SDK's hidden core page loading for the first time in the process, from the loopback ad
// server, as a server-settings refresh asks for it: the whole load, the longest single slice the main
// thread spent on it (on the wall clock and on its CPU clock) and its CPU time in all.
#include "ads/core/DVASDKCorePageController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVASDKCoreController.h"
#include "bench/MainLoopSlices.h"
#include "bench/SDKBenchmarkEnvironment.h"
#include "platform/net/NetworkStackWarmUp.h"
#include "platform/runloop/TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_CorePageFirstLoad(benchmark::State& state)
{
    // As at launch, where the SDK has the network stack warmed while the first frame is drawn.
    platform::warmUpNetworkStackInBackground();
    bench::SDKBenchmarkEnvironment environment(state);
    if (!environment.server())
        return;
    auto pageURL =
        ads::DVASDKCorePageController::SDKCorePageURLOnServer(environment.server()->baseURL() + "/");
    bench::MainLoopSlices slices;
    for (auto _ : state) {
        auto application = ads::DVAApplication::create();
        auto controller = ads::DVASDKCorePageController::create(
            {.pageURL = *pageURL, .sdkVersion = "bench", .application = application});
        ads::DVARegisterSDKCoreController(controller);
        application->loadServerSideConfigurationForPublisherApplicationID("pub-bench");
        slices = bench::measureMainLoopSlices([&] {
            return application->configuration()->objectForKeyedSubscript(
                       "app_config_refreshed_since_app_start") == platform::Value(true);
        });
        if (!slices.finished)
            state.SkipWithError("the page never delivered the app settings");
        ads::DVARegisterSDKCoreController(nullptr);
        controller.reset();
        platform::drainMainLoop();
    }
    state.counters["longestSliceMs"] = slices.longestMs;
    state.counters["longestSliceCpuMs"] = slices.longestCpuMs;
    state.counters["mainThreadCpuMs"] = slices.totalCpuMs;
}
// One iteration: only the first load in the process makes the engine's first script context.
BENCHMARK(BM_CorePageFirstLoad)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

} // namespace
