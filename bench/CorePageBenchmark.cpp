// The ads SDK's hidden core page, from the loopback ad server in the script-only engine: loading for the
// first time in the process, as a server-settings refresh asks for it (the whole load, and the longest
// single slice the main thread spent on it, the script context's creation included); and one ad-URL
// round trip on the loaded page, from the request to the requester's answer ("ZEVA_getAd" and its
// "loadAdURL"). Aim: a round trip under 5 ms. Main-thread slices are timed on the wall clock and on the
// thread's CPU clock.
#include "ads/core/DVASDKCoreController.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "bench/MainLoopSlices.h"
#include "bench/Percentile.h"
#include "bench/SDKBenchmarkEnvironment.h"
#include "platform/net/NetworkStackWarmUp.h"
#include "platform/runloop/TestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

void BM_CorePageFirstLoad(benchmark::State& state)
{
    // As at launch, where the SDK has the network stack warmed while the app launches.
    platform::warmUpNetworkStackInBackground();
    bench::SDKBenchmarkEnvironment environment(state);
    // The page runs in the display library's hidden ad view, as in the app.
    ads::registerDisplay();
    if (!environment.server())
        return;
    bench::SDKBenchmarkEnvironment::standInForTheLaunch();
    auto pageURL = ads::DVASDKCoreController::SDKCorePageURLOnServer(
        *ads::DVAAdServer::parse(environment.server()->baseURL() + "/"));
    bench::MainLoopSlices slices;
    for (auto _ : state) {
        auto application = ads::DVAApplication::create();
        auto controller = ads::DVASDKCoreController::create(
            {.pageURL = *pageURL, .sdkVersion = "bench", .application = application});
        ads::DVARegisterSDKCoreCommandRunner(controller);
        application->loadServerSideConfigurationForPublisherApplicationID("pub-bench");
        slices = bench::measureMainLoopSlices([&] {
            return application->configuration()->objectForKeyedSubscript(
                       "app_config_refreshed_since_app_start") == platform::Value(true);
        });
        if (!slices.finished)
            state.SkipWithError("the page never delivered the app settings");
        ads::DVARegisterSDKCoreCommandRunner(nullptr);
        controller.reset();
        platform::drainMainLoop();
    }
    state.counters["longestSliceMs"] = slices.longestMs;
    state.counters["longestSliceCpuMs"] = slices.longestCpuMs;
    state.counters["mainThreadCpuMs"] = slices.totalCpuMs;
}
// One iteration: only the first load in the process makes the engine's first script context.
BENCHMARK(BM_CorePageFirstLoad)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// A requester as a banner's slot is one, answered by the page.
class Requester final : public ads::DVASDKCoreControllerDelegate {
public:
    std::shared_ptr<ads::DVACSITimeRecorder> adLoadActionTimeRecorder() const override { return nullptr; }
    platform::Dictionary requestParameters() override
    {
        return {{"slotname", "tpc-banner-0001"}, {"format", "320x50_mb"}, {"request_id", m_requestID}};
    }
    int64_t requestedAdType() const override { return 1; }
    void setRequestID(std::string requestID) override { m_requestID = std::move(requestID); }
    void loadAdURLWithParameters(const platform::Dictionary&) override { answered = true; }
    void loadAdHeaders(const platform::Dictionary&, const platform::Dictionary&) override { answered = true; }
    void invalidJavaScriptRequest() override { answered = true; }
    void failedJavaScriptFile() override { answered = true; }

    bool answered{false};

private:
    std::string m_requestID;
};

void BM_GetAdRoundTrip(benchmark::State& state)
{
    bench::SDKBenchmarkEnvironment environment(state);
    // The page runs in the display library's hidden ad view, as in the app.
    ads::registerDisplay();
    if (!environment.server())
        return;
    auto pageURL = ads::DVASDKCoreController::SDKCorePageURLOnServer(
        *ads::DVAAdServer::parse(environment.server()->baseURL() + "/"));
    auto controller = ads::DVASDKCoreController::create(
        {.pageURL = *pageURL, .sdkVersion = "bench", .application = ads::DVAApplication::create()});
    // The page loads with the first request; the rounds time the loaded page.
    auto first = std::make_shared<Requester>();
    controller->buildAdURL(first);
    if (!platform::spinUntil([&] { return first->answered; })) {
        state.SkipWithError("the core page did not answer");
        return;
    }
    std::vector<double> rounds;
    for (auto _ : state) {
        auto requester = std::make_shared<Requester>();
        auto start = std::chrono::steady_clock::now();
        controller->buildAdURL(requester);
        if (!platform::spinUntil([&] { return requester->answered; })) {
            state.SkipWithError("the core page did not answer");
            break;
        }
        rounds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["p50Ms"] = bench::percentile(rounds, 0.5);
    state.counters["p95Ms"] = bench::percentile(rounds, 0.95);
    controller.reset();
    platform::drainMainLoop();
}
BENCHMARK(BM_GetAdRoundTrip)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace
