// A phrase's sound, from the tap to its first buffer reaching the audio output, against a bare
// playbin playing the same file into the same kind of output: at normal speed, at half speed, from a
// player prepared beforehand, and the half-speed button on the player of a phrase just played.
// "blockedMs" is how long the tap's own call held the UI thread.
// Runs with the output GST_AUDIO_SINK names (fakesink when unset, so it needs no sound device).
#include "app/JsonManager.h"
#include "app/PhrasesVC.h"
#include "bench/PeerPlaybin.h"
#include "bench/Percentile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/foundation/URL.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/AudioPlayer.h"
#include "platform/runloop/TestSupport.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// When the first buffer of the current tap reached a sink.
bench::FirstBufferWatch s_firstBuffer;

// The default output, with every sink it makes watched for its first buffer.
class WatchedOutput : public platform::AudioOutput {
public:
    GstElement* createSink() override
    {
        GstElement* sink = AudioOutput::createSink();
        s_firstBuffer.watch(sink);
        return sink;
    }
};

// Milliseconds from `tap` to the first buffer, the main loop turning meanwhile.
double millisecondsToFirstBuffer(Clock::time_point tap)
{
    return s_firstBuffer.millisecondsFrom(tap, std::chrono::seconds(5));
}

// The peer: a playbin made for the tap, as bare as GStreamer allows, into the same sink factory.
double bareplaybinTap(const std::filesystem::path& file)
{
    s_firstBuffer.reset();
    auto tap = Clock::now();
    GstElement* playbin = bench::makePeerPlaybin(file, "autoaudiosink", &s_firstBuffer);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    double milliseconds = millisecondsToFirstBuffer(tap);
    bench::endPlaybin(playbin);
    return milliseconds;
}

struct Phrase {
    std::shared_ptr<const app::Phrase> phrase;
    std::filesystem::path file;
};

Phrase firstPhrase()
{
    platform::Bundle::setMainForTesting(std::filesystem::path(TPC_BUNDLE_DIR));
    auto categories = app::JsonManager::shared().loadCategories();
    auto phrase = categories->at("Greetings").phrases()->front();
    auto file = platform::Bundle::main().pathForResource(platform::lowercased(*phrase->sound()), "mp3");
    return {phrase, file.value_or("")};
}

// Taps on the phrase's normal-speed (speed:0) or half-speed (speed:1) button, each turn about with a
// bare playbin tap; the ratio is the medians'.
void BM_TapToFirstBuffer(benchmark::State& state)
{
    const auto speed = state.range(0) != 0 ? platform::PlaybackSpeed::Half : platform::PlaybackSpeed::Normal;
    auto output = std::make_shared<WatchedOutput>();
    platform::AudioOutput::setDefaultOutput(output);
    auto [phrase, file] = firstPhrase();
    std::vector<double> taps, blocked, peers;
    std::unique_ptr<platform::AudioPlayer> playing;
    for (auto _ : state) {
        s_firstBuffer.reset();
        auto tap = Clock::now();
        playing = app::playPhrase(*phrase, speed);
        blocked.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tap).count());
        taps.push_back(millisecondsToFirstBuffer(tap));
        playing.reset();
        peers.push_back(bareplaybinTap(file));
    }
    state.counters["tapP50Ms"] = bench::percentile(taps, 0.5);
    state.counters["tapP95Ms"] = bench::percentile(taps, 0.95);
    state.counters["blockedP50Ms"] = bench::percentile(blocked, 0.5);
    state.counters["blockedMaxMs"] = *std::ranges::max_element(blocked);
    state.counters["peerP50Ms"] = bench::percentile(peers, 0.5);
    state.counters["ratio"] = bench::percentile(taps, 0.5) / bench::percentile(peers, 0.5);
    platform::AudioOutput::setDefaultOutput(nullptr);
}
BENCHMARK(BM_TapToFirstBuffer)
    ->ArgName("half_speed")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// A player opened ahead of the tap (as a screen can for the phrases it shows): the tap only plays it.
void BM_PreparedPlayerToFirstBuffer(benchmark::State& state)
{
    auto output = std::make_shared<WatchedOutput>();
    platform::AudioOutput::setDefaultOutput(output);
    auto file = firstPhrase().file;
    std::vector<double> taps;
    for (auto _ : state) {
        state.PauseTiming();
        auto player = platform::AudioPlayer::createWithContentsOfURL(platform::URL::fileURL(file));
        if (player.isError()) {
            state.SkipWithError("the phrase's recording does not open");
            break;
        }
        player.value()->prepareToPlay();
        platform::drainMainLoop();
        state.ResumeTiming();
        s_firstBuffer.reset();
        auto tap = Clock::now();
        player.value()->play();
        taps.push_back(millisecondsToFirstBuffer(tap));
    }
    state.counters["tapP50Ms"] = bench::percentile(taps, 0.5);
    state.counters["tapP95Ms"] = bench::percentile(taps, 0.95);
    platform::AudioOutput::setDefaultOutput(nullptr);
}
BENCHMARK(BM_PreparedPlayerToFirstBuffer)->Iterations(30)->Unit(benchmark::kMillisecond);

// The half-speed button on a phrase that was just played at normal speed: the screen hands its player
// back, which is turned to half speed (from playing, or prepared again once it finished) rather than
// opened anew. The time runs to the next buffer the output gets.
void BM_HalfSpeedOnThePhrasesPlayer(benchmark::State& state)
{
    auto output = std::make_shared<WatchedOutput>();
    platform::AudioOutput::setDefaultOutput(output);
    auto phrase = firstPhrase().phrase;
    std::vector<double> taps, blocked;
    for (auto _ : state) {
        state.PauseTiming();
        s_firstBuffer.reset();
        auto player = app::playPhrase(*phrase, platform::PlaybackSpeed::Normal);
        millisecondsToFirstBuffer(Clock::now());
        state.ResumeTiming();
        s_firstBuffer.reset();
        auto tap = Clock::now();
        player = app::playPhrase(*phrase, platform::PlaybackSpeed::Half, std::move(player));
        blocked.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tap).count());
        taps.push_back(millisecondsToFirstBuffer(tap));
    }
    state.counters["tapP50Ms"] = bench::percentile(taps, 0.5);
    state.counters["tapP95Ms"] = bench::percentile(taps, 0.95);
    state.counters["blockedP50Ms"] = bench::percentile(blocked, 0.5);
    state.counters["blockedMaxMs"] = *std::ranges::max_element(blocked);
    platform::AudioOutput::setDefaultOutput(nullptr);
}
BENCHMARK(BM_HalfSpeedOnThePhrasesPlayer)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::runMediaBenchmarks(argc, argv);
    return 0;
}
