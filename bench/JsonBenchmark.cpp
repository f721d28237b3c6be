// JSON reading and writing throughput on a phrase-file-like document of about 1 MB, and the cost of
// copying the parsed Value.

#include "platform/foundation/Json.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Categories of phrases with Chinese text, pinyin, numbers and flags: the shape the app's data and ad
// responses have.
std::string makeDocument(std::size_t targetBytes)
{
    using platform::Array;
    using platform::Dictionary;
    Array categories;
    std::size_t phraseNumber = 0;
    std::string text;
    while (text.size() < targetBytes) {
        Array phrases;
        for (int index = 0; index < 50; ++index, ++phraseNumber) {
            phrases.push_back(Dictionary{
                {"id", static_cast<std::int64_t>(phraseNumber)},
                {"english", "Where is the train station, please? #" + std::to_string(phraseNumber)},
                {"chinese", "请问，火车站在哪里？"},
                {"pinyin", "Qǐngwèn, huǒchēzhàn zài nǎlǐ?"},
                {"rate", 0.5 + static_cast<double>(index) / 100},
                {"favourite", index % 3 == 0},
                {"tags", Array{"travel", "station", nullptr}},
            });
        }
        categories.push_back(Dictionary{{"name", "Travel"}, {"phrases", std::move(phrases)}});
        text = platform::toJson(platform::Value(Dictionary{{"categories", categories}}),
                                platform::JsonStyle::Pretty);
    }
    return text;
}

const std::string& document()
{
    static const std::string text = makeDocument(1 << 20);
    return text;
}

void parseOneMegabyte(benchmark::State& state)
{
    const std::string& text = document();
    for (auto _ : state) {
        auto parsed = platform::parseJson(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseOneMegabyte)->Unit(benchmark::kMillisecond);

// Values share their containers between copies, so handing a parsed document around and editing the
// copy costs one top-level dictionary, not the document.
void copyAndEditParsedDocument(benchmark::State& state)
{
    platform::Value value = platform::parseJson(document()).releaseValue();
    for (auto _ : state) {
        platform::Value copy = value;
        copy.mutableDictionary()->set("edited", true);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(copyAndEditParsedDocument);

void writeOneMegabyte(benchmark::State& state)
{
    platform::Value value = platform::parseJson(document()).releaseValue();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = platform::toJson(value, platform::JsonStyle::Pretty);
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(writeOneMegabyte)->Unit(benchmark::kMillisecond);

} // namespace
