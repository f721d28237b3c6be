// A banner's road in an app window, on the loopback ad server: from the banner's load request to its
// ad painted in the window (the delegate told, then the next frame drawn). Reports the wall time and
// the main thread's own share of it (its CPU time: the SDK's and the app's work, timed on the thread's
// CPU clock); the rest is the web engine in its own processes and the loopback network. The core page
// is loaded before timing, as in a running app. Aim: our own share ≤ 50 ms. Needs a display (skipped
// without one).
#include "ads/formats/DVABannerView.h"
#include "ads/sdk/DVASDK.h"
#include "bench/BannerScreen.h"
#include "bench/MainLoopSlices.h"
#include "bench/Percentile.h"
#include "bench/SDKBenchmarkEnvironment.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

void BM_BannerRequestToPaintedAd(benchmark::State& state)
{
    auto host = platform::WindowHost::create("banner benchmark");
    if (!host) {
        state.SkipWithError("no display");
        return;
    }
    bench::SDKBenchmarkEnvironment environment(state);
    if (!environment.server())
        return;
    ads::startSDK({.adServer = environment.server()->baseURL()});
    platform::Window window;
    window.setRootViewController(std::make_unique<bench::BannerScreen>());
    auto& screen = static_cast<bench::BannerScreen&>(*window.rootViewController());
    window.makeKeyAndVisible();
    host->present();
    bench::measureMainLoopSlices([&] { return host->isMapped(); });

    struct Load {
        bool succeeded{false};
        double wallMs{0};
        double mainThreadCpuMs{0};
    };
    // From the banner's creation (its slot and ad view are made with it) to its ad painted.
    auto load = [&]() -> Load {
        screen.received = screen.failed = false;
        auto began = std::chrono::steady_clock::now();
        double cpuBefore = bench::threadCpuMilliseconds();
        auto& banner = screen.view().addSubview(std::make_unique<ads::DVABannerView>(ads::kDVAAdSizeBanner));
        banner.setRootViewController(&screen);
        banner.setDelegate(&screen);
        banner.setAdUnitID("tpc-banner-0001");
        banner.loadRequest(ads::DVARequest());
        double setUpCpuMs = bench::threadCpuMilliseconds() - cpuBefore;
        bool painted = false;
        bool waitingForFrame = false;
        auto slices = bench::measureMainLoopSlices([&] {
            if (screen.received && !std::exchange(waitingForFrame, true))
                platform::ScreenRenderer::performAfterNextFrame([&] { painted = true; });
            return painted || screen.failed;
        });
        Load result{
            slices.finished && painted,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count(),
            setUpCpuMs + slices.totalCpuMs};
        banner.removeFromSuperview();
        platform::drainMainLoop();
        return result;
    };
    // One banner first loads the core page and starts the web process, as the app's first screen does.
    if (!load().succeeded) {
        state.SkipWithError("the first banner did not load");
        return;
    }
    std::vector<double> walls;
    std::vector<double> ours;
    for (auto _ : state) {
        auto result = load();
        if (!result.succeeded) {
            state.SkipWithError("the banner did not load");
            break;
        }
        state.SetIterationTime(result.wallMs / 1000);
        walls.push_back(result.wallMs);
        ours.push_back(result.mainThreadCpuMs);
    }
    if (!walls.empty()) {
        state.counters["wallP50Ms"] = bench::percentile(walls, 0.5);
        state.counters["mainThreadCpuP50Ms"] = bench::percentile(ours, 0.5);
        state.counters["mainThreadCpuMaxMs"] = *std::ranges::max_element(ours);
    }
    host.reset();
    platform::drainMainLoop();
}
BENCHMARK(BM_BannerRequestToPaintedAd)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
