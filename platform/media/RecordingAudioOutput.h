#pragma once

#include "platform/media/AudioOutput.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace platform {

// A silent output for tests: it keeps every state change its players report and measures how much
// sound reached it, running as fast as the pipeline can so a test never waits for real playback, or
// at the pace of a sound device, for tests that see whether sound is still coming.
// Test support (platform_media_testsupport).
// Events are recorded on the main thread; the rendered length is counted on the streaming threads.
class RecordingAudioOutput : public AudioOutput {
public:
    enum class Pace { AsFastAsPossible, RealTime };
    explicit RecordingAudioOutput(Pace pace = Pace::AsFastAsPossible) : m_pace(pace) {}

    GstElement* createSink() override;
    void playerDidReport(const AudioEvent&) override;

    const std::vector<AudioEvent>& events() const { return m_events; }
    void clearEvents() { m_events.clear(); }

    // Seconds of sound delivered to the sink by all players so far; half speed doubles it.
    double renderedSeconds() const;

private:
    static void didReceiveBuffer(GstElement*, void* buffer, void* pad, RecordingAudioOutput*);

    const Pace m_pace;
    std::vector<AudioEvent> m_events;
    std::atomic<uint64_t> m_renderedNanoseconds{0};
};

} // namespace platform
