// What the media benchmarks share: their program's run with GStreamer started, their peer (a bare
// playbin playing a file), and the moment the first buffer reaches a watched sink, which ends the
// timing of both sides alike. The moment is written by whichever streaming thread gets there first and
// read on the main thread.
#pragma once

#include "platform/runloop/TestSupport.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdlib.h>

namespace bench {

// Runs the program's benchmarks with GStreamer started. Sound goes to the output GST_AUDIO_SINK names,
// a fake sink when it is unset: no sound device is needed to time the way to one.
inline void runMediaBenchmarks(int& argc, char** argv)
{
    setenv("GST_AUDIO_SINK", "fakesink", 0);
    gst_init(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

class FirstBufferWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Forgets the buffer seen, for the next start.
    void reset() { m_arrived = 0; }

    // Notes the arrival of the first buffer at the sink's pad.
    void watch(GstElement* sink)
    {
        GstPad* pad = gst_element_get_static_pad(sink, "sink");
        if (!pad)
            return;
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, bufferArrived, this, nullptr);
        gst_object_unref(pad);
    }

    // Milliseconds from `start` to the first buffer, the main loop turning meanwhile; -1 when none came
    // within the watchdog.
    double millisecondsFrom(Clock::time_point start, std::chrono::milliseconds watchdog)
    {
        if (!platform::spinUntil([this] { return m_arrived.load() != 0; }, watchdog))
            return -1;
        Clock::time_point arrived{Clock::duration(m_arrived.load())};
        return std::chrono::duration<double, std::milli>(arrived - start).count();
    }

private:
    static GstPadProbeReturn bufferArrived(GstPad*, GstPadProbeInfo*, gpointer watch)
    {
        Clock::rep none = 0;
        static_cast<FirstBufferWatch*>(watch)->m_arrived.compare_exchange_strong(
            none, Clock::now().time_since_epoch().count());
        return GST_PAD_PROBE_OK;
    }

    std::atomic<Clock::rep> m_arrived{0};
};

// A playbin of the file, sound going to the output GST_AUDIO_SINK names (`fallbackAudioSink` when it
// is unset), not started. The caller owns it and ends it with endPlaybin().
inline GstElement* makePeerPlaybin(const std::filesystem::path& file, const char* fallbackAudioSink,
                                   FirstBufferWatch* watchedAudio = nullptr)
{
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);
    const char* factory = std::getenv("GST_AUDIO_SINK");
    GstElement* audioSink =
        gst_element_factory_make(factory && *factory ? factory : fallbackAudioSink, nullptr);
    if (watchedAudio)
        watchedAudio->watch(audioSink);
    g_object_set(playbin, "audio-sink", audioSink, nullptr);
    return playbin;
}

inline void endPlaybin(GstElement* playbin)
{
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
}

} // namespace bench
