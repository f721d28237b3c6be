// An interstitial that is ready (loaded from the loopback ad server), from the tap that shows it to the
// first frame of an app window with its ad's page painted, turn about with its peer: a new bare WebKitGTK
// view the size of the window, loaded hidden with the same creative from the same server, in the web
// process of the one before, from being shown to its page painted alike. Ours are loaded and shown over
// a screen with a banner, as the app's are, so each runs in the web process of the banner's page: with
// no ad page alive between them, each would start a web process of its own and paint its first page
// there, cold, against the peer's warm one. Each side shows a page that has never been on screen.
// Reports both medians and their ratio.
// Aim: ≤ 1.2× the peer. The peer's page is composited on the GPU, the engine's default, while ours are
// painted on the CPU; a second peer painted on the CPU as ours (`cpuPeer…`) keeps that apart. Needs a
// display (skipped without one).
#include "ads/display/DVAAdView.h"
#include "ads/formats/DVAAdAppViewController.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "bench/BannerScreen.h"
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
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

// The peer's road: each time a new bare view of the window's size loads the creative hidden (untimed),
// then is shown and timed to its page painted; it stays, hidden, until the next one is shown, so the
// engine keeps their web process.
class BarePeerInterstitials {
public:
    BarePeerInterstitials(GtkWidget* layer, std::string url, bench::PagePainting painting)
        : m_layer(layer), m_url(std::move(url)), m_painting(painting)
    {
    }

    // None when the page did not load within a minute or was not painted.
    std::optional<double> showNext()
    {
        auto size = platform::Screen::main().bounds().size;
        auto view = std::make_unique<bench::BareWebKitView>(
            m_layer, static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)),
            m_previous.get(), m_painting);
        view->load(m_url);
        auto loaded = bench::measureMainLoopSlices([&] { return view->finished() || view->failed(); }, 60s);
        if (!loaded.finished || view->failed())
            return std::nullopt;
        auto began = std::chrono::steady_clock::now();
        view->show();
        auto painted = bench::waitUntilPainted(view->widget(), m_layer);
        double milliseconds = millisecondsSince(began);
        view->hide();
        m_previous = std::move(view);
        platform::drainMainLoop();
        if (!painted.finished)
            return std::nullopt;
        return milliseconds;
    }

private:
    GtkWidget* m_layer;
    std::string m_url;
    bench::PagePainting m_painting;
    std::unique_ptr<bench::BareWebKitView> m_previous;
};

void BM_InterstitialTapToPainted(benchmark::State& state)
{
    bench::SDKWindowBenchmarkEnvironment environment(state, "interstitial benchmark",
                                                     std::make_unique<bench::BannerScreen>());
    if (!environment.isReady())
        return;
    auto& screen = static_cast<bench::BannerScreen&>(environment.rootViewController());
    GtkWidget* layer = environment.layer();

    // The screen's banner loads the core page and starts the ads' web process, as the app's first
    // screen does.
    if (!screen.addLoadedBanner()) {
        state.SkipWithError("the banner did not load");
        return;
    }
    auto creative = environment.server().url("/ads/interstitial.html");
    BarePeerInterstitials peer(layer, creative, bench::PagePainting::Gpu);
    BarePeerInterstitials cpuPeer(layer, creative, bench::PagePainting::Cpu);
    if (!tapToPainted(screen, layer) || !peer.showNext() || !cpuPeer.showNext()) {
        state.SkipWithError("the first interstitial did not load");
        return;
    }
    std::vector<double> ours;
    std::vector<double> peers;
    std::vector<double> cpuPeers;
    for (auto _ : state) {
        auto result = tapToPainted(screen, layer);
        auto peerMilliseconds = peer.showNext();
        auto cpuPeerMilliseconds = cpuPeer.showNext();
        if (!result || !peerMilliseconds || !cpuPeerMilliseconds) {
            state.SkipWithError("an interstitial did not show");
            break;
        }
        state.SetIterationTime(*result / 1000);
        ours.push_back(*result);
        peers.push_back(*peerMilliseconds);
        cpuPeers.push_back(*cpuPeerMilliseconds);
    }
    if (!ours.empty()) {
        state.counters["wallP50Ms"] = bench::percentile(ours, 0.5);
        state.counters["peerWallP50Ms"] = bench::percentile(peers, 0.5);
        state.counters["ratio"] = bench::percentile(ours, 0.5) / bench::percentile(peers, 0.5);
        state.counters["cpuPeerWallP50Ms"] = bench::percentile(cpuPeers, 0.5);
        state.counters["cpuPeerRatio"] = bench::percentile(ours, 0.5) / bench::percentile(cpuPeers, 0.5);
    }
}
BENCHMARK(BM_InterstitialTapToPainted)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
