// A new banner on each new screen, in an app window on the loopback ad server: from the banner's creation to
// its ad painted (the delegate told, then the first frame of the window with its page's pixels in it), turn
// about with its peer, a bare WebKitGTK view made for each load and loading the creative our banner has just
// shown, from the same server (its load finished, then the view painted alike): the server's line item
// rotates its creatives, an HTML banner and an MRAID one, and each kind's figures are also reported apart
// (`html…`, `mraid…`; `…First…` the process's first page of the kind, which the app's first category screen
// shows: alone in its process, run one variant at a time). Each load's banner, and each peer view, stays
// until the next one has painted, as a screen's banner stays under the next screen; the peer runs each new
// view in the web process of the one before, which is the best the engine offers a new view. Reports both
// medians, their ratio, and the main thread's own share of ours (its CPU time: the SDK's and the app's work,
// timed on the thread's CPU clock); and the last stage alone, from the load told finished to the frame that
// shows the ad, on both sides (with our main thread's CPU in it). The core page, and both web processes, are
// started before timing, as in a running app. The variant `busyMainThread:1` keeps the main thread busy in
// slices meanwhile, on both sides, as a category screen's opening does (its slide's frames, its rows' text):
// whatever a page waits for from our main thread then shows. Aim: ≤ 1.2× the peer. The peer's page is
// composited on the GPU, the engine's default, while ours are painted on the CPU; a second peer painted on
// the CPU as ours (`cpuPeer…`) keeps that apart. Needs a display (skipped without one).
#include "ads/formats/DVABannerView.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "bench/BannerScreen.h"
#include "bench/MainLoopSlices.h"
#include "bench/PaintedWebView.h"
#include "bench/Percentile.h"
#include "bench/SDKWindowBenchmarkEnvironment.h"
#include "platform/runloop/TestSupport.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Load {
    bool succeeded{false};
    double wallMs{0};
    double mainThreadCpuMs{0};
    // The last stage: from the load told finished to the frame that shows the ad.
    double lastFrameWallMs{0};
    double lastFrameCpuMs{0};
    // The address of the creative the banner showed; empty for the peer's.
    std::string creativeURL;
};

double millisecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// Our road: a banner made, configured and loaded, to its ad painted in the window.
class BannerLoads {
public:
    BannerLoads(bench::BannerScreen& screen, GtkWidget* layer) : m_screen(screen), m_layer(layer) {}
    ~BannerLoads()
    {
        if (m_previous)
            m_previous->removeFromSuperview();
    }

    Load load()
    {
        m_screen.received = m_screen.failed = false;
        auto began = std::chrono::steady_clock::now();
        double cpuBefore = bench::threadCpuMilliseconds();
        auto& banner =
            m_screen.view().addSubview(std::make_unique<ads::DVABannerView>(ads::kDVAAdSizeBanner));
        banner.setRootViewController(&m_screen);
        banner.setDelegate(&m_screen);
        banner.setAdUnitID("tpc-banner-0001");
        banner.loadRequest(ads::DVARequest());
        double setUpCpuMs = bench::threadCpuMilliseconds() - cpuBefore;
        auto received = bench::measureMainLoopSlices([&] { return m_screen.received || m_screen.failed; });
        GtkWidget* widget = bench::webWidgetIn(banner);
        auto told = std::chrono::steady_clock::now();
        auto painted =
            received.finished && widget ? bench::waitUntilPainted(widget, m_layer) : bench::MainLoopSlices{};
        Load result{painted.finished,
                    millisecondsSince(began),
                    setUpCpuMs + received.totalCpuMs + painted.totalCpuMs,
                    millisecondsSince(told),
                    painted.totalCpuMs,
                    {}};
        if (const auto& ad = banner.slot().ad(); ad && ad->adURL())
            result.creativeURL = ad->adURL()->absoluteString();
        // Each banner is made with the delegate of the screen; only the newest one reports to it.
        if (m_previous) {
            m_previous->setDelegate(nullptr);
            m_previous->removeFromSuperview();
        }
        m_previous = &banner;
        platform::drainMainLoop();
        return result;
    }

private:
    bench::BannerScreen& m_screen;
    GtkWidget* m_layer;
    ads::DVABannerView* m_previous{nullptr};
};

// The peer's road: a bare WebKitGTK view loading a creative's address, to its load finished and the
// view painted.
class BareViewLoads {
public:
    BareViewLoads(GtkWidget* layer, bench::PagePainting painting) : m_layer(layer), m_painting(painting) {}

    Load load(const std::string& creativeURL)
    {
        auto began = std::chrono::steady_clock::now();
        auto view = std::make_unique<bench::BareWebKitView>(m_layer, 320, 50, m_previous.get(), m_painting);
        view->show();
        view->load(creativeURL);
        auto loaded = bench::measureMainLoopSlices([&] { return view->finished() || view->failed(); });
        auto told = std::chrono::steady_clock::now();
        auto painted =
            view->finished() ? bench::waitUntilPainted(view->widget(), m_layer) : bench::MainLoopSlices{};
        Load result{painted.finished,        millisecondsSince(began), loaded.totalCpuMs + painted.totalCpuMs,
                    millisecondsSince(told), painted.totalCpuMs,       {}};
        m_previous = std::move(view);
        platform::drainMainLoop();
        return result;
    }

private:
    GtkWidget* m_layer;
    bench::PagePainting m_painting;
    std::unique_ptr<bench::BareWebKitView> m_previous;
};

// One creative kind's loads, ours and both peers', reported under the kind's prefix.
struct KindSamples {
    std::vector<double> walls;
    std::vector<double> mainThreadCpus;
    std::vector<double> peerWalls;
    std::vector<double> cpuPeerWalls;

    void add(const Load& ours, const Load& peer, const Load& cpuPeer)
    {
        walls.push_back(ours.wallMs);
        mainThreadCpus.push_back(ours.mainThreadCpuMs);
        peerWalls.push_back(peer.wallMs);
        cpuPeerWalls.push_back(cpuPeer.wallMs);
    }

    void report(benchmark::State& state, const std::string& prefix) const
    {
        if (walls.empty())
            return;
        double wall = bench::percentile(walls, 0.5);
        state.counters[prefix + "WallP50Ms"] = wall;
        state.counters[prefix + "MainThreadCpuP50Ms"] = bench::percentile(mainThreadCpus, 0.5);
        state.counters[prefix + "PeerRatio"] = wall / bench::percentile(peerWalls, 0.5);
        state.counters[prefix + "CpuPeerWallP50Ms"] = bench::percentile(cpuPeerWalls, 0.5);
        state.counters[prefix + "CpuPeerRatio"] = wall / bench::percentile(cpuPeerWalls, 0.5);
        // The process's first page of the kind, on both sides: first-time costs fall on it.
        state.counters[prefix + "FirstWallMs"] = walls.front();
        state.counters[prefix + "FirstCpuPeerWallMs"] = cpuPeerWalls.front();
        state.counters[prefix + "FirstCpuPeerRatio"] = walls.front() / cpuPeerWalls.front();
    }
};

// While alive, the main thread works 12 ms in every 20, as while a screen slides in.
class BusyMainThread {
public:
    BusyMainThread()
        : m_source(g_timeout_add(
              20,
              +[](gpointer) -> gboolean {
                  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(12);
                  while (std::chrono::steady_clock::now() < until) {
                  }
                  return G_SOURCE_CONTINUE;
              },
              nullptr))
    {
    }
    ~BusyMainThread() { g_source_remove(m_source); }
    BusyMainThread(const BusyMainThread&) = delete;
    BusyMainThread& operator=(const BusyMainThread&) = delete;

private:
    guint m_source;
};

// The server's MRAID creative is the one whose file name says so.
bool isMRAIDCreative(const std::string& creativeURL)
{
    return creativeURL.find("mraid") != std::string::npos;
}

void BM_BannerRequestToPaintedAd(benchmark::State& state)
{
    bench::SDKWindowBenchmarkEnvironment environment(state, "banner benchmark",
                                                     std::make_unique<bench::BannerScreen>());
    if (!environment.isReady())
        return;
    auto& screen = static_cast<bench::BannerScreen&>(environment.rootViewController());

    BannerLoads banners(screen, environment.layer());
    BareViewLoads peer(environment.layer(), bench::PagePainting::Gpu);
    BareViewLoads cpuPeer(environment.layer(), bench::PagePainting::Cpu);
    // The first of each loads the core page and starts the web process, as the app's first screen does.
    auto first = banners.load();
    if (!first.succeeded || first.creativeURL.empty() || !peer.load(first.creativeURL).succeeded ||
        !cpuPeer.load(first.creativeURL).succeeded) {
        state.SkipWithError("the first banner did not load");
        return;
    }
    std::optional<BusyMainThread> busy;
    if (state.range(0))
        busy.emplace();
    std::vector<double> walls;
    std::vector<double> ours;
    std::vector<double> peerWalls;
    std::vector<double> lastFrameWalls;
    std::vector<double> lastFrameCpus;
    std::vector<double> peerLastFrameWalls;
    std::vector<double> cpuPeerWalls;
    KindSamples html;
    KindSamples mraid;
    for (auto _ : state) {
        auto result = banners.load();
        if (!result.succeeded || result.creativeURL.empty()) {
            state.SkipWithError("a banner did not load");
            break;
        }
        auto peerResult = peer.load(result.creativeURL);
        auto cpuPeerResult = cpuPeer.load(result.creativeURL);
        if (!peerResult.succeeded || !cpuPeerResult.succeeded) {
            state.SkipWithError("a banner did not load");
            break;
        }
        state.SetIterationTime(result.wallMs / 1000);
        walls.push_back(result.wallMs);
        ours.push_back(result.mainThreadCpuMs);
        peerWalls.push_back(peerResult.wallMs);
        lastFrameWalls.push_back(result.lastFrameWallMs);
        lastFrameCpus.push_back(result.lastFrameCpuMs);
        peerLastFrameWalls.push_back(peerResult.lastFrameWallMs);
        cpuPeerWalls.push_back(cpuPeerResult.wallMs);
        auto& kind = isMRAIDCreative(result.creativeURL) ? mraid : html;
        kind.add(result, peerResult, cpuPeerResult);
    }
    if (!walls.empty()) {
        state.counters["wallP50Ms"] = bench::percentile(walls, 0.5);
        state.counters["wallMaxMs"] = *std::ranges::max_element(walls);
        state.counters["peerWallP50Ms"] = bench::percentile(peerWalls, 0.5);
        state.counters["ratio"] = bench::percentile(walls, 0.5) / bench::percentile(peerWalls, 0.5);
        state.counters["mainThreadCpuP50Ms"] = bench::percentile(ours, 0.5);
        state.counters["mainThreadCpuMaxMs"] = *std::ranges::max_element(ours);
        state.counters["lastFrameWallP50Ms"] = bench::percentile(lastFrameWalls, 0.5);
        state.counters["lastFrameCpuP50Ms"] = bench::percentile(lastFrameCpus, 0.5);
        state.counters["peerLastFrameWallP50Ms"] = bench::percentile(peerLastFrameWalls, 0.5);
        state.counters["cpuPeerWallP50Ms"] = bench::percentile(cpuPeerWalls, 0.5);
        state.counters["cpuPeerRatio"] = bench::percentile(walls, 0.5) / bench::percentile(cpuPeerWalls, 0.5);
        html.report(state, "html");
        mraid.report(state, "mraid");
    }
}
BENCHMARK(BM_BannerRequestToPaintedAd)
    ->ArgName("busyMainThread")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

} // namespace
