// The phrasebook's costs: a headless launch up to its first drawn frame (with the process's resident
// memory once the launch has built its screens), the same warm launch with and without the ads SDK
// starting itself at the end of launching, one draw of the home screen's category grid,
// loading the whole phrase file, as the home and search screens do when their view loads, and one
// search keystroke filtered over every phrase. The launch runs first, while the process is cold.
#include "ads/core/DVACoreRegistration.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAPinger.h"
#include "ads/foundation/DVARequestSignalProvider.h"
#include "ads/foundation/DVASDKCoreController.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVALoadingRegistration.h"
#include "ads/telemetry/DVATelemetryRegistration.h"
#include "app/AppClasses.h"
#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "app/JsonManager.h"
#include "app/SearchVC.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/LaunchOptions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/SlideMenuController.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <string>

namespace {

// The bundle the build lays out beside the app.
void useAppBundle()
{
    platform::Bundle::setMainForTesting(std::filesystem::path(TPC_BUNDLE_DIR));
}

// Runs what is ready on the main loop, as the loop does before it next waits.
void runReadyWork()
{
    constexpr int maximumIterations = 100'000;
    for (int iteration = 0; iteration < maximumIterations && platform::RunLoop::main().runOnce(false);
         ++iteration) {
    }
}

// The process's resident set ("VmRSS") in megabytes, or 0 where /proc does not tell.
double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

// The screen's pixels, at its scale, as a window host would present them.
class Frame {
public:
    Frame(platform::Size size, double scale)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width * scale),
                                               static_cast<int>(size.height * scale))),
          m_context(cairo_create(m_surface))
    {
        cairo_scale(m_context, scale, scale);
    }
    ~Frame()
    {
        cairo_destroy(m_context);
        cairo_surface_destroy(m_surface);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    cairo_t* context() const { return m_context; }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_context;
};

// The launch applicationMain makes with --headless, from a fresh application each time, up to the
// first frame of the screen.
void launchAndDrawFirstFrame()
{
    auto options = platform::LaunchOptions::parse({"--headless"});
    options->apply();
    platform::registerPlatformUIClasses();
    app::registerAppClasses();
    auto& application = platform::Application::shared();
    application.resetForTesting();
    application.setDelegate(
        platform::ClassRegistry::shared().create<platform::ApplicationDelegate>(app::AppDelegate::className));
    application.finishLaunching();
    application.hostWindowDidChangeFocus(true);
    runReadyWork();
    auto& screen = platform::Screen::main();
    Frame frame(screen.bounds().size, screen.scale());
    platform::ScreenRenderer::render(frame.context());
    cairo_surface_flush(cairo_get_target(frame.context()));
}

void BM_ColdStartToFirstFrame(benchmark::State& state)
{
    useAppBundle();
    // The first launch in the process is the cold one: nothing loaded, parsed or cached yet.
    auto coldStart = std::chrono::steady_clock::now();
    launchAndDrawFirstFrame();
    std::chrono::duration<double, std::milli> coldMilliseconds = std::chrono::steady_clock::now() - coldStart;
    double residentAfterLaunch = residentMegabytes();
    for (auto _ : state)
        launchAndDrawFirstFrame();
    state.counters["coldMs"] = coldMilliseconds.count();
    state.counters["residentMB"] = residentAfterLaunch;
    platform::Application::shared().resetForTesting();
    runReadyWork();
}
BENCHMARK(BM_ColdStartToFirstFrame)->Unit(benchmark::kMillisecond);

// A warm launch to the first frame; with ads_sdk:1 the SDK is set up as in the app: its neighbours
// registered, and its start at the end of launching (a fresh SDK application running the early
// activities: the foreground ping scheduled, the pinger's retry pass started) handed on to run after
// the first frame. That start is timed apart, as "sdkStartMs"; the core page is not loaded at launch.
void BM_WarmStartToFirstFrame(benchmark::State& state)
{
    useAppBundle();
    const bool withAdsSDK = state.range(0) != 0;
    platform::UserDefaults sdkSettings{std::filesystem::path()};
    ads::DVASetUserDefaultsForTesting(&sdkSettings);
    ads::DVASetSettingsObject("foreground_ping_enabled", "1");
    ads::DVASetSettingsObject("foreground_ping_url", "http://127.0.0.1:9/pagead/foreground?ts=@ts@");
    // Scheduled at every launch, sent after the run.
    ads::DVASetSettingsObject("foreground_ping_delay", "3600");
    if (withAdsSDK) {
        ads::registerTelemetry();
        ads::registerCore("http://127.0.0.1:9");
        ads::registerLoading();
    }
    std::shared_ptr<ads::DVAApplication> sdk;
    std::function<void()> startAfterFirstFrame;
    auto launchObserver = platform::NotificationCenter::defaultCenter().addObserver(
        "UIApplicationDidFinishLaunchingNotification", nullptr, [&](const platform::Notification&) {
            if (!withAdsSDK)
                return;
            startAfterFirstFrame = [&] {
                sdk = ads::DVAApplication::create();
                sdk->appDidFinishLaunching();
                sdk->runEarlyActivities();
            };
        });
    std::chrono::duration<double, std::milli> sdkStart{0};
    int sdkStarts = 0;
    auto startSDK = [&] {
        if (!startAfterFirstFrame)
            return;
        auto begin = std::chrono::steady_clock::now();
        startAfterFirstFrame();
        sdkStart += std::chrono::steady_clock::now() - begin;
        ++sdkStarts;
        startAfterFirstFrame = nullptr;
    };
    launchAndDrawFirstFrame();
    startSDK();
    for (auto _ : state) {
        // The previous launch's SDK application winds its queues down outside the measurement.
        state.PauseTiming();
        sdk.reset();
        state.ResumeTiming();
        launchAndDrawFirstFrame();
        state.PauseTiming();
        startSDK();
        state.ResumeTiming();
    }
    if (sdkStarts > 0)
        state.counters["sdkStartMs"] = sdkStart.count() / sdkStarts;
    launchObserver.reset();
    platform::Application::shared().resetForTesting();
    runReadyWork();
    sdk.reset();
    ads::DVARegisterPinger(nullptr);
    ads::DVARegisterSDKCoreController(nullptr);
    ads::DVARegisterRequestSignalProvider(nullptr);
    ads::DVASetUserDefaultsForTesting(nullptr);
}
BENCHMARK(BM_WarmStartToFirstFrame)->ArgName("ads_sdk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HomeGridRender(benchmark::State& state)
{
    useAppBundle();
    launchAndDrawFirstFrame();
    auto* window = platform::Application::shared().delegate()->window();
    auto* container = dynamic_cast<platform::SlideMenuController*>(window->rootViewController());
    auto* navigation =
        container ? dynamic_cast<platform::NavigationController*>(container->mainViewController()) : nullptr;
    auto* home = navigation ? dynamic_cast<app::HomeVC*>(navigation->topViewController()) : nullptr;
    auto* grid = home ? home->categoryCollectionView() : nullptr;
    if (!grid) {
        state.SkipWithError("the launch showed no home grid");
        return;
    }
    Frame frame(grid->bounds().size, platform::Screen::main().scale());
    for (auto _ : state) {
        // Asks the data source again for its 52 items, lays the visible cells out and draws them.
        grid->reloadData();
        grid->layoutIfNeeded();
        platform::Renderer::render(*grid, frame.context());
    }
    state.counters["items"] = grid->numberOfItemsInSection(0);
    platform::Application::shared().resetForTesting();
    runReadyWork();
}
BENCHMARK(BM_HomeGridRender)->Unit(benchmark::kMillisecond);

void BM_PhraseFileLoad(benchmark::State& state)
{
    useAppBundle();
    for (auto _ : state) {
        auto categories = app::JsonManager::shared().loadCategories();
        benchmark::DoNotOptimize(categories);
    }
}
BENCHMARK(BM_PhraseFileLoad)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeOverAllPhrases(benchmark::State& state)
{
    useAppBundle();
    // The screen without its storyboard scene: it loads every phrase, and has no table to reload.
    app::SearchVC screen;
    screen.view();
    const char* keystrokes[] = {"w", "wh", "whe", "wher", "where"};
    std::size_t next = 0;
    for (auto _ : state) {
        screen.filterPhrases(keystrokes[next++ % std::size(keystrokes)]);
        benchmark::DoNotOptimize(screen.filtredPhrases().size());
    }
}
BENCHMARK(BM_SearchKeystrokeOverAllPhrases)->Unit(benchmark::kMicrosecond);

} // namespace
