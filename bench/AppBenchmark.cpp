// The phrasebook's costs: a headless launch up to its first drawn frame (with the process's resident
// memory once the launch has built its screens), the same warm launch with and without the ads SDK
// starting itself at the end of launching, one draw of the home screen's category grid,
// loading the whole phrase file, as the home and search screens do when their view loads, one
// search keystroke filtered over every phrase, and what a person feels on screen: a category's tap
// to its screen's frames, in a window, a search keystroke from filter to drawn frame (and the search
// screen opening) over our phrase file and over files ten and a hundred times larger, the first
// frames of scrolling a long list, and a full repaint of a 1080 × 1920 screen. The launch runs first,
// while the process is cold.
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAPingerService.h"
#include "ads/foundation/DVARequestSignalProvider.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVASettings.h"
#include "ads/sdk/DVASDK.h"
#include "app/AppClasses.h"
#include "app/AppDelegate.h"
#include "app/HomeVC.h"
#include "app/JsonManager.h"
#include "app/PhraseTextWarmUp.h"
#include "app/SearchVC.h"
#include "bench/MainLoopSlices.h"
#include "bench/Percentile.h"
#include "bench/SDKBenchmarkEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/LaunchOptions.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SlideMenuController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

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

// The launch applicationMain makes with --headless (and any further options), from a fresh
// application each time, up to the first frame of the screen.
void launchAndDrawFirstFrame(std::vector<std::string> extraOptions = {})
{
    extraOptions.insert(extraOptions.begin(), "--headless");
    auto options = platform::LaunchOptions::parse(extraOptions);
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
        ads::registerSDKLibraries({.adServer = "http://127.0.0.1:9"});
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
    ads::DVARegisterSDKCoreCommandRunner(nullptr);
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

// Runs the main loop until the search screen has its phrases (read on a worker thread); answers the
// milliseconds of the main loop's turn that took them in.
double waitForPhrases(app::SearchVC& screen)
{
    double arrival = 0;
    while (!screen.hasLoadedPhrases()) {
        auto begin = std::chrono::steady_clock::now();
        runReadyWork();
        arrival = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        if (!screen.hasLoadedPhrases())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return arrival;
}

void BM_SearchKeystrokeOverAllPhrases(benchmark::State& state)
{
    useAppBundle();
    // The screen without its storyboard scene: it loads every phrase, and has no table to reload.
    app::SearchVC screen;
    screen.view();
    waitForPhrases(screen);
    const char* keystrokes[] = {"w", "wh", "whe", "wher", "where"};
    std::size_t next = 0;
    for (auto _ : state) {
        screen.filterPhrases(keystrokes[next++ % std::size(keystrokes)]);
        benchmark::DoNotOptimize(screen.filtredPhrases().size());
    }
}
BENCHMARK(BM_SearchKeystrokeOverAllPhrases)->Unit(benchmark::kMicrosecond);

// Milliseconds of one call.
template<typename Work> double millisecondsOf(Work&& work)
{
    auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// Puts the median, 95th percentile and largest of the samples into the counters as <name>P50Ms, ….
void countPercentiles(benchmark::State& state, const std::string& name, const std::vector<double>& samples)
{
    if (samples.empty())
        return;
    state.counters[name + "P50Ms"] = bench::percentile(samples, 0.5);
    state.counters[name + "P95Ms"] = bench::percentile(samples, 0.95);
    state.counters[name + "MaxMs"] = *std::ranges::max_element(samples);
}

// A bundle like the app's whose phrase file holds every category's phrases `copies` times over (our 621
// phrases become 21,114 at 34 and 207,935 at 335; none at 0), laid out once per size in the temporary
// folder.
std::filesystem::path bundleWithPhrasesCopied(int copies)
{
    std::filesystem::path source(TPC_BUNDLE_DIR);
    if (copies == 1)
        return source;
    auto folder = std::filesystem::temp_directory_path() / ("tpc-bench-bundle-x" + std::to_string(copies));
    if (std::filesystem::exists(folder / "data.json"))
        return folder;
    std::filesystem::create_directories(folder);
    for (auto& entry : std::filesystem::directory_iterator(source)) {
        auto link = folder / entry.path().filename();
        if (entry.path().filename() != "data.json" && !std::filesystem::exists(link))
            std::filesystem::create_symlink(entry.path(), link);
    }
    auto file = platform::parseJson(*platform::readFile(source / "data.json"));
    platform::Dictionary categories;
    for (auto& [name, phrases] : *file->asDictionary()) {
        platform::Array copied;
        for (int copy = 0; copy < copies; ++copy)
            copied.insert(copied.end(), phrases.asArray()->begin(), phrases.asArray()->end());
        categories.set(name, platform::Value(std::move(copied)));
    }
    std::ofstream(folder / "data.json") << platform::toJson(platform::Value(std::move(categories)));
    return folder;
}

// The app's storyboard screens on a 375 × 667 phone screen with no display: the home stack in a
// window, as a launch leaves it, onto which the search screen is pushed.
class ScreenStack {
public:
    explicit ScreenStack(const std::filesystem::path& bundle)
    {
        platform::Bundle::setMainForTesting(bundle);
        platform::registerPlatformUIClasses();
        app::registerAppClasses();
        platform::Screen::main().resetForTesting();
        platform::Screen::main().setPortraitSize({375, 667});
        m_storyboard = *platform::Storyboard::named("Main");
        auto home = m_storyboard->instantiateViewControllerWithIdentifier("HomeVC");
        m_navigation = dynamic_cast<platform::NavigationController*>(home.get());
        m_window = std::make_unique<platform::Window>(platform::Screen::main().bounds());
        m_window->setRootViewController(std::move(home));
        m_window->makeKeyAndVisible();
        drawFrame();
    }
    ~ScreenStack()
    {
        m_window.reset();
        runReadyWork();
    }

    // Pushes the search screen and draws its first frame.
    app::SearchVC& openSearch()
    {
        auto controller = m_storyboard->instantiateViewControllerWithIdentifier("SearchVC");
        auto& search = dynamic_cast<app::SearchVC&>(*controller);
        m_navigation->pushViewController(std::move(controller), false);
        runReadyWork();
        drawFrame();
        return search;
    }

    // What the window host does for a frame: lay out what changed, then draw the whole screen.
    void drawFrame()
    {
        m_window->layoutIfNeeded();
        platform::ScreenRenderer::render(m_frame.context());
        cairo_surface_flush(cairo_get_target(m_frame.context()));
    }

private:
    std::shared_ptr<platform::Storyboard> m_storyboard;
    platform::NavigationController* m_navigation{nullptr};
    std::unique_ptr<platform::Window> m_window;
    Frame m_frame{{375, 667}, 1};
};

// What the main thread did over one stage of a category's opening, as counters <name>LongestMs (wall
// clock), <name>LongestCpuMs and <name>TotalCpuMs (its CPU clock, which a loaded machine does not
// stretch).
void countSlices(benchmark::State& state, const std::string& name, const bench::MainLoopSlices& slices)
{
    state.counters[name + "LongestMs"] = slices.longestMs;
    state.counters[name + "LongestCpuMs"] = slices.longestCpuMs;
    state.counters[name + "TotalCpuMs"] = slices.totalCpuMs;
}

// A person's tap on a category of the home grid, in a window, to its phrase list: "…Frame" from the
// tap (its handling counts as a slice, as it is one of the main loop's in the app) to the pushed
// screen's first frame, "…Push" over the frames of its push animation after it. "first" is the first
// category the process opens, "later" another one opened after it, on the home screen again. Only the
// first opening in a process is fresh (the faces, shapes and glyphs it caches are the process's): run
// it alone, once a process (--benchmark_filter=CategoryTapToFrame), several processes for a median.
void BM_CategoryTapToFrame(benchmark::State& state)
{
    auto host = platform::WindowHost::create("app_benchmark");
    if (!host) {
        state.SkipWithError("no display");
        return;
    }
    bench::SDKBenchmarkEnvironment environment(state);
    if (!environment.server())
        return;
    useAppBundle();
    platform::registerPlatformUIClasses();
    app::registerAppClasses();
    ads::startSDK({.adServer = environment.server()->baseURL()});
    auto& application = platform::Application::shared();
    application.resetForTesting();
    application.setDelegate(
        platform::ClassRegistry::shared().create<platform::ApplicationDelegate>(app::AppDelegate::className));
    application.finishLaunching();
    host->present();
    auto* window = application.delegate()->window();
    auto* container = dynamic_cast<platform::SlideMenuController*>(window->rootViewController());
    auto* navigation =
        container ? dynamic_cast<platform::NavigationController*>(container->mainViewController()) : nullptr;
    auto* home = navigation ? dynamic_cast<app::HomeVC*>(navigation->topViewController()) : nullptr;
    auto* grid = home ? home->categoryCollectionView() : nullptr;
    // A person taps once the home screen shows its banner's ad, a while after, when what the launch put
    // off has run.
    auto bannerShown = [home] {
        return home && home->ads() && home->ads()->superview() && home->bannerHeight() &&
               home->bannerHeight()->constant() > 0;
    };
    auto waitForBanner = [&] {
        bool shown = bench::measureMainLoopSlices(bannerShown, std::chrono::seconds(60)).finished;
        bench::measureMainLoopSlices([] { return false; }, std::chrono::seconds(1));
        return shown;
    };
    if (!waitForBanner()) {
        state.SkipWithError("the home screen's banner showed no ad");
        return;
    }
    // Opens the grid's item as a tap does; false when it pushed no screen.
    auto open = [&](int item, const std::string& name) {
        auto* cell = grid->cellForItemAtIndexPath(platform::IndexPath::forItem(item, 0));
        if (!cell)
            return false;
        platform::Point center = cell->convertPointToView(cell->bounds().center(), nullptr);
        bool frameDrawn = false;
        double cpuBegin = bench::threadCpuMilliseconds();
        double tap = millisecondsOf([&] {
            host->pointerPressed(center);
            host->pointerReleased(center);
            platform::ScreenRenderer::performAfterNextFrame([&] { frameDrawn = true; });
        });
        double tapCpu = bench::threadCpuMilliseconds() - cpuBegin;
        auto toFrame = bench::measureMainLoopSlices([&] { return frameDrawn; });
        toFrame.longestMs = std::max(toFrame.longestMs, tap);
        toFrame.totalMs += tap;
        toFrame.longestCpuMs = std::max(toFrame.longestCpuMs, tapCpu);
        toFrame.totalCpuMs += tapCpu;
        auto push =
            bench::measureMainLoopSlices([] { return !platform::Animation::hasUnfinishedAnimations(); });
        countSlices(state, name + "Frame", toFrame);
        countSlices(state, name + "Push", push);
        bool pushed = navigation->topViewController() != home;
        navigation->popViewControllerAnimated(false);
        return pushed && toFrame.finished && push.finished && waitForBanner();
    };
    for (auto _ : state) {
        if (!grid || !open(0, "first") || !open(1, "later")) {
            state.SkipWithError(
                "the tap opened no category screen, or the home screen showed no banner after");
            break;
        }
    }
    application.resetForTesting();
    host.reset();
    runReadyWork();
}
BENCHMARK(BM_CategoryTapToFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Typing a word letter by letter and deleting it again, a frame drawn after each key, as the window
// does; "clear" is the last backspace, which brings every phrase back. Over our phrase file (1) and
// files with every phrase 34 and 335 times over (about 20,800 and 208,000 phrases).
// "open" pushes the search screen to its first frame, turn about with its peer, "peerOpen": the same
// screen over a phrase file with no phrases ("openRatio" is the ratio of their medians). The file is
// read on a worker thread: "results" runs from the push to the first frame that shows its phrases,
// and "arrive" is the main thread's share of that, the turn of the loop that takes the phrases in
// and its frame. "keyCpu" is a keystroke's time on the main thread's CPU clock, which a loaded machine
// does not stretch. Typing starts once the app's warm-up of the phrases' text (which the search screen
// starts as its phrases arrive, 40–75 ms of CPU in idle slices) is done, as a person is slower to start.
void BM_SearchKeystrokeToFrame(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const auto bundle = bundleWithPhrasesCopied(copies);
    const auto emptyBundle = bundleWithPhrasesCopied(0);
    ScreenStack stack(bundle);
    const auto& warmUp = app::PhraseTextWarmUp::startOnce(
        app::PhraseTextWarmUp::charactersOf(app::JsonManager::shared()
                                                .loadCategories(app::JsonManager::phraseFilePath())
                                                .value_or(app::CategoryDictionary{})));
    if (!bench::measureMainLoopSlices([&] { return warmUp.isFinished(); }).finished) {
        state.SkipWithError("the phrases' text was not warmed up");
        return;
    }
    std::vector<double> opens;
    std::vector<double> peerOpens;
    std::vector<double> results;
    std::vector<double> arrivals;
    std::vector<double> keystrokes;
    std::vector<double> keystrokeCpu;
    std::vector<double> clears;
    const std::vector<std::string> typed = {"w", "wh", "whe", "wher", "where", "wher", "whe", "wh", "w", ""};
    for (auto _ : state) {
        state.PauseTiming();
        platform::Bundle::setMainForTesting(emptyBundle);
        app::SearchVC* peer = nullptr;
        peerOpens.push_back(millisecondsOf([&] { peer = &stack.openSearch(); }));
        waitForPhrases(*peer);
        peer->navigationController()->popViewControllerAnimated(false);
        runReadyWork();
        platform::Bundle::setMainForTesting(bundle);
        state.ResumeTiming();

        app::SearchVC* search = nullptr;
        auto pushed = std::chrono::steady_clock::now();
        opens.push_back(millisecondsOf([&] { search = &stack.openSearch(); }));
        double arrival = waitForPhrases(*search);
        arrivals.push_back(arrival + millisecondsOf([&] { stack.drawFrame(); }));
        results.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pushed).count());
        auto* bar = search->searchBar();
        for (auto& text : typed) {
            double cpuBegin = bench::threadCpuMilliseconds();
            double milliseconds = millisecondsOf([&] {
                bar->setText(text);
                search->searchBarTextDidChange(*bar, text);
                stack.drawFrame();
            });
            (text.empty() ? clears : keystrokes).push_back(milliseconds);
            if (!text.empty())
                keystrokeCpu.push_back(bench::threadCpuMilliseconds() - cpuBegin);
        }
        state.counters["rows"] = search->searchTable()->numberOfRowsInSection(0);
        state.PauseTiming();
        search->navigationController()->popViewControllerAnimated(false);
        runReadyWork();
        state.ResumeTiming();
    }
    countPercentiles(state, "open", opens);
    countPercentiles(state, "peerOpen", peerOpens);
    state.counters["openRatio"] = bench::percentile(opens, 0.5) / bench::percentile(peerOpens, 0.5);
    countPercentiles(state, "results", results);
    countPercentiles(state, "arrive", arrivals);
    countPercentiles(state, "key", keystrokes);
    countPercentiles(state, "keyCpu", keystrokeCpu);
    countPercentiles(state, "clear", clears);
}
BENCHMARK(BM_SearchKeystrokeToFrame)
    ->ArgName("copies")
    ->Arg(1)
    ->Arg(34)
    ->Arg(335)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// A long list (every search result) scrolled by the wheel, ten 40-point notches a gesture, a frame
// after each, each gesture going on where the last one stopped so it meets rows not shown before:
// "first" is each gesture's first frame.
void BM_ScrollLongList(benchmark::State& state)
{
    ScreenStack stack(bundleWithPhrasesCopied(1));
    auto& search = stack.openSearch();
    waitForPhrases(search);
    stack.drawFrame();
    auto* table = search.searchTable();
    auto* window = dynamic_cast<platform::Window*>(table->window());
    platform::Point middle = table->convertPointToView(table->bounds().center(), window);
    std::vector<double> firsts;
    std::vector<double> frames;
    for (auto _ : state) {
        if (table->contentOffset().y >= table->contentSize().height - 2 * table->bounds().height()) {
            state.PauseTiming();
            table->setContentOffset({0, 0});
            stack.drawFrame();
            state.ResumeTiming();
        }
        for (int notch = 0; notch < 10; ++notch) {
            double milliseconds = millisecondsOf([&] {
                window->sendScroll(middle, 0, 40);
                stack.drawFrame();
            });
            (notch == 0 ? firsts : frames).push_back(milliseconds);
        }
    }
    countPercentiles(state, "first", firsts);
    countPercentiles(state, "frame", frames);
}
BENCHMARK(BM_ScrollLongList)->Iterations(100)->Unit(benchmark::kMillisecond);

// The launched home screen drawn whole on a 1080 × 1920 pixel screen (360 × 640 points at scale 3).
void BM_FullRepaint1080x1920(benchmark::State& state)
{
    useAppBundle();
    launchAndDrawFirstFrame({"--size", "360x640", "--scale", "3"});
    auto& screen = platform::Screen::main();
    Frame frame(screen.bounds().size, screen.scale());
    for (auto _ : state) {
        platform::ScreenRenderer::render(frame.context());
        cairo_surface_flush(cairo_get_target(frame.context()));
    }
    platform::Application::shared().resetForTesting();
    runReadyWork();
    screen.resetForTesting();
}
BENCHMARK(BM_FullRepaint1080x1920)->Unit(benchmark::kMillisecond);

} // namespace
