#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/ErrorOr.h"
#include "platform/media/AudioOutput.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace platform {

class AudioPlayer;
class URL;

// The speeds a phrase is played at: as recorded, or at half speed with the pitch kept.
enum class PlaybackSpeed {
    Normal,
    Half,
};

// Told by a player when its sound ends; every method is optional. Called on the main thread.
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer&, bool /* successfully */) {}
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer&, const Error&) {}
};

// Plays one local sound file once through the default audio output, at a rate from half to double
// speed with the pitch kept. The player opens its file when it is made, so a file that is missing or
// does not start like sound fails there; the pipeline prerolls on its own threads, never holding the
// caller, and a file that then will not decode is reported to the delegate. A player made with the
// plain constructor has no file and plays nothing.
// Owned by whoever plays it (destroying a playing player stops it); main thread only.
class AudioPlayer {
public:
    static constexpr const char* errorDomain = "platform.AudioPlayer";
    enum ErrorCode { FileNotFound = 1, NotAudio = 2, NotLocalFile = 3, EngineUnavailable = 4 };

    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    static ErrorOr<std::unique_ptr<AudioPlayer>> createWithContentsOfURL(const URL&);

    // The file's path; empty for a player made with the plain constructor.
    const std::filesystem::path& path() const { return m_path; }

    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    bool isPlaying() const { return m_playing; }

    // A rate other than 1 takes effect only while rate changes are enabled.
    bool enableRate() const { return m_enableRate; }
    void setEnableRate(bool);
    double rate() const { return m_rate; }
    void setRate(double rate); // Clamped to [0.5, 2].
    double volume() const { return m_volume; }
    void setVolume(double volume); // Clamped to [0, 1].

    // Seconds into the file.
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;

    std::weak_ptr<AudioPlayerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    struct Pipeline;

    double effectiveRate() const { return m_enableRate ? m_rate : 1.0; }
    void seek(double seconds, double rate);
    void report(AudioEvent::Kind);
    void didReachEnd();
    void didPreroll();
    void didFail(const Error&);

    std::filesystem::path m_path;
    std::unique_ptr<Pipeline> m_pipeline;
    std::shared_ptr<AudioOutput> m_output;
    std::weak_ptr<AudioPlayerDelegate> m_delegate;
    bool m_playing{false};
    bool m_prerolled{false};
    // Where a seek asked for before the preroll starts the sound.
    std::optional<double> m_startPosition;
    bool m_enableRate{false};
    double m_rate{1.0};
    double m_volume{1.0};
    double m_appliedRate{1.0};
    mutable double m_duration{-1};
};

} // namespace platform
