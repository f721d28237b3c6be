#pragma once

#include <memory>
#include <string>

typedef struct _GstElement GstElement;

namespace platform {

class AudioPlayer;

// What a player reports to its output as it changes state; a recording output keeps them for tests.
// Sound players report every change; video players report when their sound starts (Play) and stops
// (Pause, Finish at the end, Stop when the video goes while it plays).
struct AudioEvent {
    enum class Kind { Prepare, Play, Pause, Stop, Finish };
    Kind kind;
    // The sound file's path, or the video item's URL.
    std::string path;
    double rate;
    double volume;
    bool operator==(const AudioEvent&) const = default;
};

// Where players send their sound: the machine's audio device, or a silent sink where no device exists
// (or GST_AUDIO_SINK names one, as the test environment does). Every player made afterwards uses the
// default output; tests install a RecordingAudioOutput there. Shared by its players; main thread only.
class AudioOutput {
public:
    AudioOutput() = default;
    virtual ~AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    static std::shared_ptr<AudioOutput> defaultOutput();
    // A null output puts the device output back.
    static void setDefaultOutput(std::shared_ptr<AudioOutput>);

    // A new sink element for one player's pipeline; the caller owns the returned (non-floating) reference.
    // Null when the media engine cannot start.
    // Whether the device's sink opens is tried once per output and sink kind, not for every player.
    virtual GstElement* createSink();

    // Called on the main thread each time a player on this output changes state.
    virtual void playerDidReport(const AudioEvent&) {}

private:
    // The sink kind last tried, and whether it opened.
    std::string m_triedFactory;
    bool m_triedFactoryOpens{false};
};

} // namespace platform
