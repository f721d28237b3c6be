// The app's memory with ads from the loopback ad server on WebKitGTK. Ten interstitials, each loaded,
// shown full screen, closed with its button and let go, as the app's back button takes them: the
// proportional set size (PSS) of the app's process, and of every process under it (the web processes,
// grandchildren under their sandbox, the network process, the script hosts), after the first and
// after the tenth; every closed ad's web view is freed, so nothing should grow after the first. And
// one banner shown in a window: the memory before its load (the SDK started, its core page not yet
// loaded) and once it shows. Needs a display.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVASettings.h"
#include "ads/sdk/DVASDK.h"
#include "bench/BannerScreen.h"
#include "bench/BenchmarkInterstitial.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/ProcessTree.h"
#include "platform/web/WebKitGtkWebView.h"
#include "tools/adserver/AdServer.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int kInterstitials = 10;

// A process's proportional set size in kilobytes, from /proc; 0 when it cannot be read.
double pssKilobytes(const std::string& pid)
{
    std::ifstream rollup("/proc/" + pid + "/smaps_rollup");
    std::string key;
    while (rollup >> key) {
        if (key == "Pss:") {
            double kilobytes = 0;
            rollup >> kilobytes;
            return kilobytes;
        }
        rollup.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// The PSS of every descendant of a process (WebKit's web processes are grandchildren, under their
// sandbox; the network process and the script hosts are children).
double descendantsPssKilobytes(const std::string& pid)
{
    double total = 0;
    for (const auto& descendant : platform::descendantProcesses(pid))
        total += pssKilobytes(descendant);
    return total;
}

// Loads, shows and closes one interstitial; false when any step did not come.
bool showAndClose(platform::ViewController& screen)
{
    bench::BenchmarkInterstitial shown;
    if (!shown.load())
        return false;
    shown.interstitial().presentFromRootViewController(screen);
    return shown.close();
}

// Shows and closes the interstitials over a window of the app's, reading the memory on the way.
void measure(benchmark::State& state)
{
    platform::Window window(platform::Screen::main().bounds());
    window.setRootViewController(std::make_unique<platform::ViewController>());
    window.makeKeyAndVisible();

    std::string self = std::to_string(getpid());
    double afterFirst = 0;
    double descendantsAfterFirst = 0;
    for (auto _ : state) {
        for (int shown = 1; shown <= kInterstitials; ++shown) {
            if (!showAndClose(*window.rootViewController())) {
                state.SkipWithError("an interstitial did not load, show or close");
                break;
            }
            // What a closed interstitial leaves behind goes on the next turns.
            platform::spinFor(200ms);
            if (shown == 1) {
                afterFirst = pssKilobytes(self);
                descendantsAfterFirst = descendantsPssKilobytes(self);
            }
        }
    }
    double afterLast = pssKilobytes(self);
    double descendantsAfterLast = descendantsPssKilobytes(self);
    state.counters["appPssKBAfterFirst"] = afterFirst;
    state.counters["appPssKBAfterTenth"] = afterLast;
    state.counters["appPssKBGrowthPerLaterOne"] = (afterLast - afterFirst) / (kInterstitials - 1);
    state.counters["otherProcessesPssKBAfterFirst"] = descendantsAfterFirst;
    state.counters["otherProcessesPssKBAfterTenth"] = descendantsAfterLast;
    state.counters["treePssKBGrowthPerLaterOne"] =
        (afterLast + descendantsAfterLast - afterFirst - descendantsAfterFirst) / (kInterstitials - 1);
}

// Runs the measurement in a shown GTK window hosting the web views, with the SDK started against a
// loopback server of our fixtures.
void withAdsOnTheLoopbackServer(benchmark::State& state, void (*measurement)(benchmark::State&))
{
    if (!gtk_init_check()) {
        state.SkipWithError("needs a display");
        return;
    }
    GtkWidget* hostWindow = gtk_window_new();
    GtkWidget* layer = gtk_fixed_new();
    gtk_window_set_child(GTK_WINDOW(hostWindow), layer);
    gtk_window_present(GTK_WINDOW(hostWindow));
    platform::WebKitGtkWebView::setHostLayer(layer);
    platform::UserDefaults settings{std::filesystem::path()};
    ads::DVASetUserDefaultsForTesting(&settings);
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    if (server.isError()) {
        state.SkipWithError("the ad server did not start");
        return;
    }
    ads::startSDK({.adServer = (*server)->baseURL()});
    measurement(state);
    ads::DVARegisterSDKCoreAdURLBuilder(nullptr);
    ads::DVARegisterSDKCoreCommandRunner(nullptr);
    platform::drainMainLoop();
    ads::DVASetUserDefaultsForTesting(nullptr);
    platform::WebKitGtkWebView::setHostLayer(nullptr);
    gtk_window_destroy(GTK_WINDOW(hostWindow));
}

void interstitialsShownAndClosed(benchmark::State& state)
{
    withAdsOnTheLoopbackServer(state, measure);
}
BENCHMARK(interstitialsShownAndClosed)->Unit(benchmark::kMillisecond)->Iterations(1);

void measureOneBanner(benchmark::State& state)
{
    platform::Window window(platform::Screen::main().bounds());
    window.setRootViewController(std::make_unique<bench::BannerScreen>());
    auto& screen = static_cast<bench::BannerScreen&>(*window.rootViewController());
    window.makeKeyAndVisible();
    std::string self = std::to_string(getpid());
    double before = pssKilobytes(self);
    double descendantsBefore = descendantsPssKilobytes(self);
    for (auto _ : state) {
        if (!screen.addLoadedBanner(platform::Point{0, 300})) {
            state.SkipWithError("the banner did not load");
            return;
        }
        // The web process paints the ad on its own time.
        platform::spinFor(2s);
    }
    state.counters["appPssKBBefore"] = before;
    state.counters["appPssKBWithOneBanner"] = pssKilobytes(self);
    state.counters["otherProcessesPssKBBefore"] = descendantsBefore;
    state.counters["otherProcessesPssKBWithOneBanner"] = descendantsPssKilobytes(self);
}

void oneBannerShown(benchmark::State& state)
{
    withAdsOnTheLoopbackServer(state, measureOneBanner);
}
BENCHMARK(oneBannerShown)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
