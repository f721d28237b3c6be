// The second after the first frame, in a window on the display. "AppFirstSecond" launches the app as its
// main() does (the ads SDK started with the ad server TPC_AD_SERVER names, the storyboard's screens, the
// home screen with its banner) and measures its main thread from its first frame to one second later:
// how long it was busy in all and at its longest stretch, on the thread's CPU clock and on the wall clock,
// and how many of its stretches took longer than a frame (16.7 ms) of its CPU: a tap on the home screen waits
// for the stretch it lands in, so the longest one is the longest a tap then waits. "BareWindowFirstSecond",
// the peer, is a bare GTK 4 window with one label, measured alike from its first frame. The app's launch
// (the SDK's start among it) happens once a process, and so does the peer's: run each alone, once a
// process (bench/first_second.sh runs them turn about). The ad server runs as a program of its own, as
// the app's is elsewhere, so its work is not counted as the main thread's. Needs a display.
#include "ads/sdk/DVASDK.h"
#include "app/AppClasses.h"
#include "app/AppDelegate.h"
#include "app/Configuration.h"
#include "bench/MainLoopSlices.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/WindowHost.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

// One stretch of the main thread longer than this misses a frame.
constexpr double frameMilliseconds = 1000.0 / 60;

void countSecond(benchmark::State& state, const bench::MainLoopSlices& second)
{
    state.counters["mainThreadCpuMs"] = second.totalCpuMs;
    state.counters["mainThreadMs"] = second.totalMs;
    state.counters["longestSliceCpuMs"] = second.longestCpuMs;
    state.counters["longestSliceMs"] = second.longestMs;
    state.counters["slicesOverAFrameCpu"] = second.slicesOverLimit;
}

// The main loop's second from now, its slices over a frame counted.
bench::MainLoopSlices measureSecond()
{
    return bench::measureMainLoopSlices([] { return false; }, 1s, frameMilliseconds);
}

void BM_AppFirstSecond(benchmark::State& state)
{
    const char* adServer = std::getenv("TPC_AD_SERVER");
    if (!adServer) {
        state.SkipWithError("TPC_AD_SERVER names no ad server");
        return;
    }
    platform::Bundle::setMainForTesting(std::filesystem::path(TPC_BUNDLE_DIR));
    app::Configuration configuration;
    configuration.adServer = adServer;
    app::setConfiguration(configuration);
    app::registerAppClasses();
    ads::startSDK({.adServer = configuration.adServer});
    platform::registerPlatformUIClasses();
    auto& application = platform::Application::shared();
    application.setDelegate(
        platform::ClassRegistry::shared().create<platform::ApplicationDelegate>(app::AppDelegate::className));
    auto host = platform::WindowHost::create("tonalPhraseCompanion");
    if (!host) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        application.finishLaunching();
        host->present();
        bool drawn = false;
        platform::ScreenRenderer::performAfterNextFrame([&] { drawn = true; });
        if (!bench::measureMainLoopSlices([&] { return drawn; }, 60s).finished) {
            state.SkipWithError("the app drew no first frame");
            return;
        }
        countSecond(state, measureSecond());
    }
}
// One iteration: the app launches once per process.
BENCHMARK(BM_AppFirstSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BareWindowFirstSecond(benchmark::State& state)
{
    if (!gtk_init_check()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        GtkWidget* window = gtk_window_new();
        // The app's default screen size, so both paint the same area.
        gtk_window_set_default_size(GTK_WINDOW(window), 375, 667);
        gtk_window_set_child(GTK_WINDOW(window), gtk_label_new("你好 nǐ hǎo"));
        bool drawn = false;
        g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget* mapped, gpointer flag) {
                             g_signal_connect_swapped(
                                 gtk_widget_get_frame_clock(mapped), "after-paint",
                                 G_CALLBACK(+[](gpointer painted) { *static_cast<bool*>(painted) = true; }),
                                 flag);
                         }),
                         &drawn);
        gtk_window_present(GTK_WINDOW(window));
        if (!bench::measureMainLoopSlices([&] { return drawn; }, 60s).finished) {
            state.SkipWithError("the window drew no first frame");
            return;
        }
        countSecond(state, measureSecond());
        gtk_window_destroy(GTK_WINDOW(window));
    }
}
BENCHMARK(BM_BareWindowFirstSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
