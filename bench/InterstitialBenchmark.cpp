// An interstitial that is ready (loaded from the loopback ad server), from the tap that shows it to its
// ad on screen in an app window (its web view shown and a frame drawn since), turn about with its peer:
// a bare WebKitGTK view the size of the window, loaded with the same creative from the same server and
// hidden, from being shown to being painted alike. Reports both medians and their ratio. Aim: ≤ 1.2×
// the peer. Needs a display (skipped without one).
#include "ads/display/DVAAdView.h"
#include "ads/formats/DVAAdAppViewController.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "ads/sdk/DVASDK.h"
#include "bench/PaintedWebView.h"
#include "bench/Percentile.h"
#include "bench/SDKBenchmarkEnvironment.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

using namespace std::chrono_literals;

class Delegate final : public platform::Weakable, public ads::DVAInterstitialDelegate {
public:
    void interstitialDidFailToReceiveAdWithError(ads::DVAInterstitial&, const platform::Error&) override
    {
        failed = true;
    }
    void interstitialDidDismissScreen(ads::DVAInterstitial&) override { dismissed = true; }
    bool failed{false};
    bool dismissed{false};
};

double millisecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// Loads an interstitial (untimed), then times the tap that shows it to its ad painted, and closes it;
// none when a step did not come.
std::optional<double> tapToPainted(platform::ViewController& screen, GtkWidget* layer)
{
    Delegate delegate;
    ads::DVAInterstitial interstitial("tpc-interstitial-0001");
    interstitial.setDelegate(&delegate);
    interstitial.loadRequest(ads::DVARequest());
    if (!platform::spinUntil([&] { return interstitial.isReady() || delegate.failed; }, 60s) ||
        delegate.failed)
        return std::nullopt;
    auto controller = interstitial.viewController();
    GtkWidget* widget =
        controller && controller->adView() ? bench::webWidgetIn(*controller->adView()) : nullptr;
    if (!widget)
        return std::nullopt;
    auto began = std::chrono::steady_clock::now();
    interstitial.presentFromRootViewController(screen);
    auto painted = bench::waitUntilPainted(widget, layer);
    double milliseconds = millisecondsSince(began);
    if (!platform::spinUntil([&] { return controller->isAppeared(); }, 10s))
        return std::nullopt;
    controller->closeButton()->sendActionsForControlEvents(platform::ControlEvents::TouchUpInside);
    if (!platform::spinUntil([&] { return delegate.dismissed; }, 10s) || !painted.finished)
        return std::nullopt;
    return milliseconds;
}

void BM_InterstitialTapToPainted(benchmark::State& state)
{
    auto host = platform::WindowHost::create("interstitial benchmark");
    if (!host) {
        state.SkipWithError("no display");
        return;
    }
    if (platform::loadWebKitEngine().isError()) {
        state.SkipWithError("no WebKitGTK module");
        return;
    }
    bench::SDKBenchmarkEnvironment environment(state);
    if (!environment.server())
        return;
    ads::startSDK({.adServer = environment.server()->baseURL()});
    platform::Window window(platform::Screen::main().bounds());
    window.setRootViewController(std::make_unique<platform::ViewController>());
    window.makeKeyAndVisible();
    host->present();
    bench::measureMainLoopSlices([&] { return host->isMapped(); });

    auto size = platform::Screen::main().bounds().size;
    bench::BareWebKitView peer(host->overlayLayer(), static_cast<int>(std::lround(size.width)),
                               static_cast<int>(std::lround(size.height)), nullptr);
    peer.load(environment.server()->url("/ads/interstitial.html"));
    auto loaded = bench::measureMainLoopSlices([&] { return peer.finished() || peer.failed(); }, 60s);
    // The first of ours loads the core page and starts the web process, as the app's first screen does.
    if (!loaded.finished || peer.failed() ||
        !tapToPainted(*window.rootViewController(), host->overlayLayer())) {
        state.SkipWithError("the first interstitial did not load");
        return;
    }
    std::vector<double> ours;
    std::vector<double> peers;
    for (auto _ : state) {
        auto result = tapToPainted(*window.rootViewController(), host->overlayLayer());
        auto began = std::chrono::steady_clock::now();
        peer.show();
        auto painted = bench::waitUntilPainted(peer.widget(), host->overlayLayer());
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
    host.reset();
    platform::drainMainLoop();
}
BENCHMARK(BM_InterstitialTapToPainted)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
