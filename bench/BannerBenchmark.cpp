// A new banner on each new screen, in an app window on the loopback ad server: from the banner's
// creation to its ad painted (the delegate told, then the next frame drawn), turn about with its peer,
// a bare WebKitGTK view made for each load and loading the same creative from the same server (its
// load finished, then the next frame drawn). Each load's banner, and each peer view, stays until the
// next one has painted, as a screen's banner stays under the next screen; the peer runs each new view
// in the web process of the one before, which is the best the engine offers a new view. Reports both
// medians, their ratio, and the main thread's own share of ours (its CPU time: the SDK's and the app's
// work, timed on the thread's CPU clock). The core page, and both web processes, are started before
// timing, as in a running app. Aim: ≤ 1.2× the peer. Needs a display (skipped without one).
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
#include "platform/web/EngineModules.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct Load {
    bool succeeded{false};
    double wallMs{0};
    double mainThreadCpuMs{0};
};

double millisecondsSince(std::chrono::steady_clock::time_point began)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// Our road: a banner made, configured and loaded, to its ad painted in the window.
class BannerLoads {
public:
    explicit BannerLoads(bench::BannerScreen& screen) : m_screen(screen) {}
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
        bool painted = false;
        bool waitingForFrame = false;
        auto slices = bench::measureMainLoopSlices([&] {
            if (m_screen.received && !std::exchange(waitingForFrame, true))
                platform::ScreenRenderer::performAfterNextFrame([&] { painted = true; });
            return painted || m_screen.failed;
        });
        Load result{slices.finished && painted, millisecondsSince(began), setUpCpuMs + slices.totalCpuMs};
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
    ads::DVABannerView* m_previous{nullptr};
};

// The peer's road: a bare WebKitGTK view, in the window's overlay where the app puts its web views,
// loading the creative's address, to its load finished and the window's next frame.
class BareViewLoads {
public:
    BareViewLoads(GtkWidget* layer, std::string creativeURL)
        : m_layer(layer), m_creativeURL(std::move(creativeURL)),
          m_session(platform::webKitEngine().webkit_network_session_new_ephemeral())
    {
    }
    ~BareViewLoads()
    {
        if (m_previous)
            gtk_fixed_remove(GTK_FIXED(m_layer), m_previous);
        g_object_unref(m_session);
    }
    BareViewLoads(const BareViewLoads&) = delete;
    BareViewLoads& operator=(const BareViewLoads&) = delete;

    Load load()
    {
        auto& engine = platform::webKitEngine();
        auto began = std::chrono::steady_clock::now();
        GObject* object = m_previous
                              ? static_cast<GObject*>(g_object_new(engine.webkit_web_view_get_type(),
                                                                   "related-view", m_previous, nullptr))
                              : static_cast<GObject*>(g_object_new(engine.webkit_web_view_get_type(),
                                                                   "network-session", m_session, nullptr));
        GtkWidget* view = GTK_WIDGET(object);
        gtk_widget_set_size_request(view, 320, 50);
        gtk_fixed_put(GTK_FIXED(m_layer), view, 0, 0);
        struct Progress {
            bool finished{false};
            bool failed{false};
            bool painted{false};
        } progress;
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](GtkWidget*, WebKitLoadEvent event, gpointer data) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 static_cast<Progress*>(data)->finished = true;
                         }),
                         &progress);
        g_signal_connect(
            view, "load-failed",
            G_CALLBACK(+[](GtkWidget*, WebKitLoadEvent, char*, GError*, gpointer data) -> gboolean {
                static_cast<Progress*>(data)->failed = true;
                return FALSE;
            }),
            &progress);
        WebKitURIRequest* request = engine.webkit_uri_request_new(m_creativeURL.c_str());
        // Cast, not checked: the checking macro would call WebKitGTK directly.
        engine.webkit_web_view_load_request(reinterpret_cast<WebKitWebView*>(view), request);
        g_object_unref(request);
        GdkFrameClock* clock = nullptr;
        gulong afterPaint = 0;
        auto slices = bench::measureMainLoopSlices([&] {
            if (progress.finished && !clock) {
                clock = gtk_widget_get_frame_clock(view);
                afterPaint = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](gpointer data) {
                                                          static_cast<Progress*>(data)->painted = true;
                                                      }),
                                                      &progress);
                gtk_widget_queue_draw(view);
            }
            return progress.painted || progress.failed;
        });
        Load result{slices.finished && progress.painted, millisecondsSince(began), slices.totalCpuMs};
        if (clock)
            g_signal_handler_disconnect(clock, afterPaint);
        g_signal_handlers_disconnect_by_data(view, &progress);
        if (m_previous)
            gtk_fixed_remove(GTK_FIXED(m_layer), m_previous);
        m_previous = view;
        platform::drainMainLoop();
        return result;
    }

private:
    GtkWidget* m_layer;
    const std::string m_creativeURL;
    WebKitNetworkSession* m_session;
    GtkWidget* m_previous{nullptr};
};

void BM_BannerRequestToPaintedAd(benchmark::State& state)
{
    auto host = platform::WindowHost::create("banner benchmark");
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
    platform::Window window;
    window.setRootViewController(std::make_unique<bench::BannerScreen>());
    auto& screen = static_cast<bench::BannerScreen&>(*window.rootViewController());
    window.makeKeyAndVisible();
    host->present();
    bench::measureMainLoopSlices([&] { return host->isMapped(); });

    BannerLoads banners(screen);
    BareViewLoads peer(host->overlayLayer(), environment.server()->url("/ads/banner.html"));
    // The first of each loads the core page and starts the web process, as the app's first screen does.
    if (!banners.load().succeeded || !peer.load().succeeded) {
        state.SkipWithError("the first banner did not load");
        return;
    }
    std::vector<double> walls;
    std::vector<double> ours;
    std::vector<double> peerWalls;
    for (auto _ : state) {
        auto result = banners.load();
        auto peerResult = peer.load();
        if (!result.succeeded || !peerResult.succeeded) {
            state.SkipWithError("a banner did not load");
            break;
        }
        state.SetIterationTime(result.wallMs / 1000);
        walls.push_back(result.wallMs);
        ours.push_back(result.mainThreadCpuMs);
        peerWalls.push_back(peerResult.wallMs);
    }
    if (!walls.empty()) {
        state.counters["wallP50Ms"] = bench::percentile(walls, 0.5);
        state.counters["wallMaxMs"] = *std::ranges::max_element(walls);
        state.counters["peerWallP50Ms"] = bench::percentile(peerWalls, 0.5);
        state.counters["ratio"] = bench::percentile(walls, 0.5) / bench::percentile(peerWalls, 0.5);
        state.counters["mainThreadCpuP50Ms"] = bench::percentile(ours, 0.5);
        state.counters["mainThreadCpuMaxMs"] = *std::ranges::max_element(ours);
    }
    host.reset();
    platform::drainMainLoop();
}
BENCHMARK(BM_BannerRequestToPaintedAd)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
