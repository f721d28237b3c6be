// The phrasebook's content costs: loading the whole phrase file, as the home and search screens do
// when their view loads, and one search keystroke filtered over every phrase.
#include "app/JsonManager.h"
#include "app/SearchVC.h"

#include "platform/foundation/Bundle.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

// The bundle the build lays out beside the app.
void useAppBundle()
{
    platform::Bundle::setMainForTesting(std::filesystem::path(TPC_BUNDLE_DIR));
}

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
