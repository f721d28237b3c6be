// An interstitial that is ready (loaded from the loopback ad server), from the tap that shows it to its
// ad on screen in an app window (its web view shown and a frame drawn since), turn about with its peer:
// a bare WebKitGTK view the size of the window, loaded with the same creative from the same server and
// hidden, from being shown to being painted alike. Reports both medians and their ratio. Aim: ≤ 1.2×
// the peer. Needs a display (skipped without one).
#include "ads/display/DVAAdView.h"
#include "ads/formats/DVAAdAppViewController.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "bench/BenchmarkInterstitial.h"
#include "bench/PaintedWebView.h"
#include "bench/Percentile.h"
#include "bench/SDKWindowBenchmarkEnvironment.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

using namespace std::chrono_literals;

double millisecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// Loads an interstitial (untimed), then times the tap that shows it to its ad painted, and closes it;
// none when a step did not come.
std::optional<double> tapToPainted(platform::ViewController& screen, GtkWidget* layer)
{
    bench::BenchmarkInterstitial shown;
    if (!shown.load())
        return std::nullopt;
    auto& interstitial = shown.interstitial();
    auto controller = interstitial.viewController();
    GtkWidget* widget =
        controller && controller->adView() ? bench::webWidgetIn(*controller->adView()) : nullptr;
    if (!widget)
        return std::nullopt;
    auto began = std::chrono::steady_clock::now();
    interstitial.presentFromRootViewController(screen);
    auto painted = bench::waitUntilPainted(widget, layer);
    double milliseconds = millisecondsSince(began);
    if (!shown.close() || !painted.finished)
        return std::nullopt;
    return milliseconds;
}

void BM_InterstitialTapToPainted(benchmark::State& state)
{
    bench::SDKWindowBenchmarkEnvironment environment(state, "interstitial benchmark",
                                                     std::make_unique<platform::ViewController>());
    if (!environment.isReady())
        return;
    auto& screen = environment.rootViewController();
    GtkWidget* layer = environment.layer();

    auto size = platform::Screen::main().bounds().size;
    bench::BareWebKitView peer(layer, static_cast<int>(std::lround(size.width)),
                               static_cast<int>(std::lround(size.height)), nullptr);
    peer.load(environment.server().url("/ads/interstitial.html"));
    auto loaded = bench::measureMainLoopSlices([&] { return peer.finished() || peer.failed(); }, 60s);
    // The first of ours loads the core page and starts the web process, as the app's first screen does.
    if (!loaded.finished || peer.failed() || !tapToPainted(screen, layer)) {
        state.SkipWithError("the first interstitial did not load");
        return;
    }
    std::vector<double> ours;
    std::vector<double> peers;
    for (auto _ : state) {
        auto result = tapToPainted(screen, layer);
        auto began = std::chrono::steady_clock::now();
        peer.show();
        auto painted = bench::waitUntilPainted(peer.widget(), layer);
        double peerMilliseconds = millisecondsSince(began);
        peer.hide();
        platform::drainMainLoop();
        if (!result || !painted.finished) {
            state.SkipWithError("an interstitial did not show");
            break;
        }
        state.SetIterationTime(*result / 1000);
        ours.push_back(*result);
        peers.push_back(peerMilliseconds);
    }
    if (!ours.empty()) {
        state.counters["wallP50Ms"] = bench::percentile(ours, 0.5);
        state.counters["peerWallP50Ms"] = bench::percentile(peers, 0.5);
        state.counters["ratio"] = bench::percentile(ours, 0.5) / bench::percentile(peers, 0.5);
    }
}
BENCHMARK(BM_InterstitialTapToPainted)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
