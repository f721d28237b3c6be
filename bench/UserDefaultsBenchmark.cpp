// User-defaults writes: 10,000 changes in one main-loop turn, which must coalesce into one file write
// (reported as the fileWritesPerTurn counter), the cost of a synchronous save, and what a save of a
// 100,000-key store costs the main loop (a change and the turn that hands the save off: near zero, since
// the writer thread encodes and writes) beside what the save itself costs on the writer thread.

#include "platform/foundation/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        char* folder = g_dir_make_tmp("UserDefaultsBenchmark-XXXXXX", nullptr);
        m_path = folder ? folder : "";
        g_free(folder);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void tenThousandWritesInOneTurn(benchmark::State& state)
{
    TemporaryFolder folder;
    platform::UserDefaults defaults(folder.path() / platform::UserDefaults::fileName);
    std::int64_t round = 0;
    for (auto _ : state) {
        for (int index = 0; index < 10000; ++index)
            defaults.setIntegerForKey(round * 10000 + index,
                                      "/doruva/ads/setting" + std::to_string(index % 200));
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        ++round;
    }
    state.counters["fileWritesPerTurn"] =
        benchmark::Counter(static_cast<double>(defaults.fileWriteCount()) / static_cast<double>(round));
}
BENCHMARK(tenThousandWritesInOneTurn)->Unit(benchmark::kMillisecond);

void fillStore(platform::UserDefaults& defaults, std::int64_t keyCount)
{
    for (std::int64_t index = 0; index < keyCount; ++index)
        defaults.setStringForKey("value " + std::to_string(index), "key" + std::to_string(index));
    if (!defaults.synchronize())
        std::abort();
}

// A synchronous save of a store of 200 or 100,000 keys: what the writer thread spends on each save.
void synchronize(benchmark::State& state)
{
    TemporaryFolder folder;
    platform::UserDefaults defaults(folder.path() / platform::UserDefaults::fileName);
    fillStore(defaults, state.range(0));
    std::int64_t round = 0;
    for (auto _ : state) {
        defaults.setIntegerForKey(++round, "round");
        if (!defaults.synchronize())
            state.SkipWithError("the settings file could not be written");
    }
}
BENCHMARK(synchronize)->Arg(200)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What a save of a 100,000-key store costs the main loop: the change and the turn that hands it off.
void largeStoreSaveOnTheMainLoop(benchmark::State& state)
{
    TemporaryFolder folder;
    platform::UserDefaults defaults(folder.path() / platform::UserDefaults::fileName);
    fillStore(defaults, 100000);
    std::int64_t round = 0;
    for (auto _ : state) {
        auto writesBefore = defaults.fileWriteCount();
        defaults.setIntegerForKey(++round, "round");
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // Waiting for the writer is not main-loop time: the app would be drawing frames meanwhile.
        state.PauseTiming();
        while (defaults.fileWriteCount() == writesBefore)
            std::this_thread::yield();
        state.ResumeTiming();
    }
}
BENCHMARK(largeStoreSaveOnTheMainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
