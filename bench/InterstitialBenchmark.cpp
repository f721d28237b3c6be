// An interstitial that is ready (loaded from the loopback ad server), from a person's tap (sent through
// the X server to a button whose action shows it, as the app's back button does) to the first frame of
// an app window with its ad's page painted, and to the first frame from which the screen, read back from
// the X server, shows what it ends up showing: the page fully painted and nothing of the screen it
// covers left over it (the screen's banner at its foot, a web view of its own laid over the window's
// drawing, whose page came after the interstitial's). Turn about with its peer: a new bare WebKitGTK
// view the size of the window, loaded hidden with the same creative from the same server, in the web
// process of the one before, shown by the same tap and timed alike. Ours are loaded and shown over a
// screen with a banner, as the app's are, so each runs in the web process of the banner's page: with
// no ad page alive between them, each would start a web process of its own and paint its first page
// there, cold, against the peer's warm one. Each side shows a page that has never been on screen.
// Each tap comes when the screen has stood still a while, as a person's does, after the same wait on
// every side, at a different phase of the screen's periodic work each round: a tap in the instant the
// banner has landed waits for the banner's own follow-up work, on the main thread and in the web
// process the interstitial's page shares, which is not the interstitial's cost.
// Reports both medians and their ratios. Aim: ≤ 1.2× the peer, settled. The peer's page is composited
// on the GPU, the engine's default, while ours are painted on the CPU; a second peer painted on the CPU
// as ours (`cpuPeer…`) keeps that apart. Needs a display (skipped without one).
#include "ads/display/DVAAdView.h"
#include "ads/formats/DVAAdAppViewController.h"
#include "ads/formats/DVAInterstitialViewController.h"
#include "bench/BannerScreen.h"
#include "bench/BenchmarkInterstitial.h"
#include "bench/PaintedWebView.h"
#include "bench/Percentile.h"
#include "bench/SDKWindowBenchmarkEnvironment.h"
#include "bench/ScreenFrames.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/RealScreen.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Where the tap that shows a page ends: a button across the middle of the screen whose action the
// side being timed sets.
class TapTarget {
public:
    explicit TapTarget(platform::ViewController& screen)
    {
        auto size = platform::Screen::main().bounds().size;
        auto& button = screen.view().addSubview(
            std::make_unique<platform::Button>(platform::Rect{0, size.height / 2 - 50, size.width, 100}));
        button.addTarget(
            screen,
            [this](platform::Control&) {
                if (m_action)
                    std::exchange(m_action, {})();
            },
            platform::ControlEvents::TouchUpInside);
        m_center = button.center();
    }

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    const platform::Point& center() const { return m_center; }

private:
    std::function<void()> m_action;
    platform::Point m_center;
};

// How long the screen stands still before round `round`'s taps: 300–750 ms, so that over ten rounds the
// taps fall at every phase of work the screen repeats each half second (its ads' visibility checks).
std::chrono::milliseconds stillBeforeTap(int round)
{
    return 300ms + 50ms * (round % 10);
}

// One showing, from the tap: to the first frame with the page painted, and to the screen settled.
struct Shown {
    double paintedMs{0};
    double settledMs{0};
};

// After `still` of the main loop, taps the target, whose action shows the page of `widget`, and runs
// the main loop until a frame has drawn the page and the screen has stood still for a while (an
// interstitial slides in over 0.3 s); none when the tap did not reach the window or the page was not
// painted.
std::optional<Shown> tapToShown(platform::WindowHost& host, TapTarget& target, std::function<void()> show,
                                GtkWidget* widget, std::chrono::milliseconds still)
{
    bench::ScreenFrames frames(host);
    if (!frames.isRecording())
        return std::nullopt;
    bool shown = false;
    target.setAction([&] {
        shown = true;
        show();
    });
    bench::measureMainLoopSlices([] { return false; }, still);
    auto began = std::chrono::steady_clock::now();
    if (!platform::tapWithXTest(host, target.center()))
        return std::nullopt;
    auto painted = bench::waitUntilPainted(widget, host.overlayLayer());
    auto paintedAt = std::chrono::steady_clock::now();
    target.setAction({});
    if (!shown || !painted.finished)
        return std::nullopt;
    bench::measureMainLoopSlices([] { return false; }, 600ms);
    // One more frame, of the screen as it stands.
    size_t framesBefore = frames.frameCount();
    gtk_widget_queue_draw(host.overlayLayer());
    bench::measureMainLoopSlices([&] { return frames.frameCount() > framesBefore; }, 5s);
    auto settled = frames.millisecondsToSettledFrom(began);
    if (!settled)
        return std::nullopt;
    return Shown{std::chrono::duration<double, std::milli>(paintedAt - began).count(), *settled};
}

// Where the screen's banner sits: at its foot, as the app's do.
platform::Point bannerOrigin()
{
    auto size = platform::Screen::main().bounds().size;
    return {(size.width - 320) / 2, size.height - 50};
}

// Loads an interstitial, then a new banner on the screen, as a category screen loads both as it opens and
// its banner's page comes after (both untimed); then times the tap that shows the interstitial, and
// closes it. None when a step did not come.
std::optional<Shown> tapToInterstitial(platform::WindowHost& host, TapTarget& target,
                                       bench::BannerScreen& screen, std::chrono::milliseconds still)
{
    bench::BenchmarkInterstitial shown;
    if (!shown.load() || !screen.addLoadedBanner(bannerOrigin()))
        return std::nullopt;
    auto& interstitial = shown.interstitial();
    auto controller = interstitial.viewController();
    GtkWidget* widget =
        controller && controller->adView() ? bench::webWidgetIn(*controller->adView()) : nullptr;
    if (!widget)
        return std::nullopt;
    auto result = tapToShown(
        host, target, [&] { interstitial.presentFromRootViewController(screen); }, widget, still);
    if (!shown.close())
        return std::nullopt;
    return result;
}

// The peer's road: each time a new bare view of the window's size loads the creative hidden (untimed),
// then is shown by the tap and timed alike; it stays, hidden, until the next one is shown, so the
// engine keeps their web process.
class BarePeerInterstitials {
public:
    BarePeerInterstitials(platform::WindowHost& host, TapTarget& target, std::string url,
                          bench::PagePainting painting)
        : m_host(host), m_target(target), m_url(std::move(url)), m_painting(painting)
    {
    }

    // None when the page did not load within a minute or was not painted.
    std::optional<Shown> showNext(std::chrono::milliseconds still)
    {
        auto size = platform::Screen::main().bounds().size;
        auto view = std::make_unique<bench::BareWebKitView>(
            m_host.overlayLayer(), static_cast<int>(std::lround(size.width)),
            static_cast<int>(std::lround(size.height)), m_previous.get(), m_painting);
        view->load(m_url);
        auto loaded = bench::measureMainLoopSlices([&] { return view->finished() || view->failed(); }, 60s);
        if (!loaded.finished || view->failed())
            return std::nullopt;
        auto result = tapToShown(
            m_host, m_target, [&] { view->show(); }, view->widget(), still);
        view->hide();
        m_previous = std::move(view);
        platform::drainMainLoop();
        return result;
    }

private:
    platform::WindowHost& m_host;
    TapTarget& m_target;
    std::string m_url;
    bench::PagePainting m_painting;
    std::unique_ptr<bench::BareWebKitView> m_previous;
};

// The samples of one side, and their medians as counters <prefix>…P50Ms.
struct Samples {
    std::vector<double> painted;
    std::vector<double> settled;

    void add(const Shown& shown)
    {
        painted.push_back(shown.paintedMs);
        settled.push_back(shown.settledMs);
    }
    double paintedMedian() const { return bench::percentile(painted, 0.5); }
    double settledMedian() const { return bench::percentile(settled, 0.5); }
};

void BM_InterstitialTapToPainted(benchmark::State& state)
{
    bench::SDKWindowBenchmarkEnvironment environment(state, "interstitial benchmark",
                                                     std::make_unique<bench::BannerScreen>());
    if (!environment.isReady())
        return;
    auto& screen = static_cast<bench::BannerScreen&>(environment.rootViewController());
    auto& host = environment.host();

    // The screen's banner loads the core page and starts the ads' web process, as the app's first
    // screen does.
    if (!screen.addLoadedBanner(bannerOrigin())) {
        state.SkipWithError("the banner did not load");
        return;
    }
    TapTarget target(screen);
    auto creative = environment.server().url("/ads/interstitial.html");
    BarePeerInterstitials peer(host, target, creative, bench::PagePainting::Gpu);
    BarePeerInterstitials cpuPeer(host, target, creative, bench::PagePainting::Cpu);
    auto still = stillBeforeTap(0);
    if (!tapToInterstitial(host, target, screen, still) || !peer.showNext(still) ||
        !cpuPeer.showNext(still)) {
        state.SkipWithError("the first interstitial did not show");
        return;
    }
    Samples ours;
    Samples peers;
    Samples cpuPeers;
    int round = 0;
    for (auto _ : state) {
        still = stillBeforeTap(round++);
        auto result = tapToInterstitial(host, target, screen, still);
        auto peerResult = peer.showNext(still);
        auto cpuPeerResult = cpuPeer.showNext(still);
        if (!result || !peerResult || !cpuPeerResult) {
            state.SkipWithError("an interstitial did not show");
            break;
        }
        state.SetIterationTime(result->settledMs / 1000);
        ours.add(*result);
        peers.add(*peerResult);
        cpuPeers.add(*cpuPeerResult);
    }
    if (ours.painted.empty())
        return;
    state.counters["wallP50Ms"] = ours.paintedMedian();
    state.counters["peerWallP50Ms"] = peers.paintedMedian();
    state.counters["ratio"] = ours.paintedMedian() / peers.paintedMedian();
    state.counters["cpuPeerWallP50Ms"] = cpuPeers.paintedMedian();
    state.counters["cpuPeerRatio"] = ours.paintedMedian() / cpuPeers.paintedMedian();
    state.counters["settledP50Ms"] = ours.settledMedian();
    state.counters["peerSettledP50Ms"] = peers.settledMedian();
    state.counters["settledRatio"] = ours.settledMedian() / peers.settledMedian();
    state.counters["cpuPeerSettledP50Ms"] = cpuPeers.settledMedian();
    state.counters["cpuPeerSettledRatio"] = ours.settledMedian() / cpuPeers.settledMedian();
}
BENCHMARK(BM_InterstitialTapToPainted)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
