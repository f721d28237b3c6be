// The event log as an ad object meets it: one event reported to a logger whose engine is loaded (the
// record stamped with its id and clocks, made JSON-safe and handed to the script's context, which runs
// on its own thread). The script here only takes the commands, so the figure is the caller's CPU time.
// Aim: under 20 µs an event.

#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVALogbook.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

void reportAnEventToALoadedLogbook(benchmark::State& state)
{
    auto root = std::filesystem::temp_directory_path() / ("tpc-logbook-bench-" + std::to_string(::getpid()));
    platform::ScopedEnvironment environment({{"XDG_CACHE_HOME", root.string()}});
    platform::UserDefaults userDefaults{std::filesystem::path()};
    ads::DVASetUserDefaultsForTesting(&userDefaults);
    auto server = adserver::AdServer::start({}).releaseValue();
    server->addFixture("/logbook.js", {.body = "function ZEVA_Logbook(commands) {}"});
    ads::DVASetSettingsObject(ads::kDVALogbookConfigSettingName,
                              platform::Dictionary{{"enabled", true},
                                                   {"use_js_core", true},
                                                   {"script_url", server->url("/logbook.js")},
                                                   {"beacon_interval_in_sec", 3600}});
    auto logbook = ads::DVALogbook::create();
    if (!platform::spinUntil([&] { return logbook->isLoaded(); })) {
        state.SkipWithError("the logging script did not load");
        return;
    }
    auto logger = ads::DVALogbookLogger::create(logbook);
    logger->reportEvent(ads::DVALogbookEventWithName("slot", "loading_started"));

    std::int64_t events = 0;
    for (auto _ : state) {
        logger->reportEvent(ads::DVALogbookEventWithValue(
            "slot", platform::Value(platform::Dictionary{
                        {"url_fetching_started",
                         platform::Dictionary{{"url", "https://ads.example.test/ad?slot=1"}}}})));
        // The script's answers come back to the main loop; let them in now and then, untimed.
        if (++events % 256 == 0) {
            state.PauseTiming();
            platform::drainMainLoop();
            state.ResumeTiming();
        }
    }
    logger.reset();
    logbook.reset();
    platform::drainMainLoop();
    ads::DVASetUserDefaultsForTesting(nullptr);
    std::filesystem::remove_all(root);
}
BENCHMARK(reportAnEventToALoadedLogbook)->Unit(benchmark::kMicrosecond);

} // namespace
