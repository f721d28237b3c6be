// The ads SDK's first second after launch, started as the app starts it (startSDK, then an application
// whose first screen loads a banner), with the loopback ad server as its server: how long the main
// thread was busy at a stretch and in all over that second, on the wall clock and on its CPU clock. The
// SDK waits for the first frame and then loads its core page and settings; this is what that costs the
// UI thread while the person starts using the app. The screen holds nothing but the banner, so nearly
// all the main thread's work is the SDK's. There is no window, so no first frame: a tenth of a second
// of the main loop between starting the SDK and launching stands in for the app's launch. The peer, run
// first in the same process (the SDK starts once per process), is the same launch without the SDK:
// an empty screen, no banner; its first second is what any app's main thread does.
//
// The app's ad server is another machine; with TPC_AD_SERVER naming a loopback server run as a program
// of its own (as bench/sdk_first_second.sh does) the server's work stays out of the main thread
// measured. Without it the server runs in this process's main loop and its answers count too.
#include "ads/core/DVASDKCoreController.h"
#include "ads/sdk/BannerLaunchDelegate.h"
#include "ads/sdk/DVASDK.h"
#include "bench/MainLoopSlices.h"
#include "bench/SDKBenchmarkEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// The peer's launch: a window with an empty screen.
class EmptyLaunchDelegate : public platform::ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                  const platform::Dictionary&) override
    {
        auto window = std::make_unique<platform::Window>(platform::Screen::main().bounds());
        window->setRootViewController(std::make_unique<platform::ViewController>());
        window->makeKeyAndVisible();
        setWindow(std::move(window));
        return true;
    }
};

void BM_SDKFirstSecondAfterLaunch(benchmark::State& state)
{
    const char* serverElsewhere = std::getenv("TPC_AD_SERVER");
    bench::SDKBenchmarkEnvironment environment(
        state, serverElsewhere ? bench::SDKBenchmarkEnvironment::Server::Elsewhere
                               : bench::SDKBenchmarkEnvironment::Server::InProcess);
    auto* server = environment.server();
    if (!server && !serverElsewhere)
        return;
    const std::string adServer = serverElsewhere ? std::string(serverElsewhere) : server->baseURL();
    bench::MainLoopSlices peer;
    bench::MainLoopSlices slices;
    for (auto _ : state) {
        bench::SDKBenchmarkEnvironment::standInForTheLaunch();
        auto& peerApplication = platform::Application::shared();
        peerApplication.setDelegate(std::make_unique<EmptyLaunchDelegate>());
        peerApplication.finishLaunching();
        peer = bench::measureMainLoopSlices([] { return false; }, std::chrono::seconds(1));
        peerApplication.resetForTesting();
        ads::startSDK({.adServer = adServer + "/"});
        bench::SDKBenchmarkEnvironment::standInForTheLaunch();
        auto& application = platform::Application::shared();
        application.setDelegate(std::make_unique<ads::BannerLaunchDelegate>());
        application.finishLaunching();
        slices = bench::measureMainLoopSlices([] { return false; }, std::chrono::seconds(1));
    }
    // A server elsewhere keeps its own log, which the script reads.
    if (server && server->requestsForPath(ads::DVASDKCoreController::kSDKCorePagePath).empty())
        state.SkipWithError("the SDK never asked for its core page");
    state.counters["longestSliceMs"] = slices.longestMs;
    state.counters["longestSliceCpuMs"] = slices.longestCpuMs;
    state.counters["mainThreadMs"] = slices.totalMs;
    state.counters["mainThreadCpuMs"] = slices.totalCpuMs;
    state.counters["peerLongestSliceCpuMs"] = peer.longestCpuMs;
    state.counters["peerMainThreadCpuMs"] = peer.totalCpuMs;
}
// One iteration: the SDK starts once per process.
BENCHMARK(BM_SDKFirstSecondAfterLaunch)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

} // namespace
