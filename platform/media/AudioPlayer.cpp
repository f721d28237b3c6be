/*
 * Plays a local sound file through a playbin pipeline reached through the mediaEngine() wrapper.
 * createWithContentsOfURL checks the URL, the file, the engine and the file's first bytes. It then
 * builds an audio-only playbin with a scaletempo filter and the output's sink, watches its bus,
 * and starts a preroll to PAUSED. Bus messages come back through Pipeline::busDidPost to
 * didPreroll, didReachEnd and didFail. A play or a start position asked for before the preroll is
 * kept in m_playing and m_startPosition and applied by didPreroll. A rate is applied by seeking at
 * the current position and is remembered in m_appliedRate, so a seek happens only when the
 * effective rate differs from the one last applied. Each change of state is reported to the
 * AudioOutput.
 */
#include "platform/media/AudioPlayer.h"

#include "platform/foundation/URL.h"
#include "platform/media/MediaEngine.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Asking a file's length of a discoverer waits at most this long.
constexpr GstClockTime discoverTimeout = 5 * GST_SECOND;
// The start of a file its kind is told from.
constexpr std::streamsize typeFindLength = 4096;

// The Error converts to the ErrorOr each failure path returns.
Error playerError(AudioPlayer::ErrorCode code, std::string description)
{
    return Error(AudioPlayer::errorDomain, code, std::move(description));
}

// Whether the start of the file is something a player could decode: told from its first bytes, so
// opening never waits for the pipeline. A file that looks like sound but will not decode fails later,
// through the delegate.
bool looksLikeSound(const std::filesystem::path& path)
{
    // A file that cannot be opened reads no bytes and so counts as not sound; a file shorter than
    // 4096 bytes is judged on what was read.
    std::ifstream file(path, std::ios::binary);
    std::vector<guint8> start(typeFindLength);
    file.read(reinterpret_cast<char*>(start.data()), typeFindLength);
    auto length = static_cast<gsize>(file.gcount());
    if (length == 0)
        return false;
    // Null caps means the type finder recognised nothing.
    GstCaps* caps = mediaEngine().gst_type_find_helper_for_data(nullptr, start.data(), length, nullptr);
    if (!caps)
        return false;
    std::string kind = mediaEngine().gst_structure_get_name(mediaEngine().gst_caps_get_structure(caps, 0));
    mediaEngine().gst_caps_unref(caps);
    // Any kind but text and images passes: "audio/mpeg" does, "text/plain" does not.
    return !kind.starts_with("text/") && !kind.starts_with("image/");
}

} // namespace

// Owns the playbin reference and the bus watch id; a null playbin or zero watch means there is
// nothing to release.
struct AudioPlayer::Pipeline {
    GstElement* playbin{nullptr};
    guint busWatch{0};

    ~Pipeline()
    {
        // The watch is removed first so that no message reaches a player that is being destroyed;
        // the pipeline is set to NULL before its last reference is dropped.
        if (busWatch)
            g_source_remove(busWatch);
        if (!playbin)
            return;
        mediaEngine().gst_element_set_state(playbin, GST_STATE_NULL);
        mediaEngine().gst_object_unref(playbin);
    }

    static gboolean busDidPost(GstBus*, GstMessage* message, gpointer data)
    {
        // data is the raw player pointer given to the watch; the watch lives only as long as the
        // player's Pipeline.
        auto& player = *static_cast<AudioPlayer*>(data);
        // The delegate may destroy the player, so each branch ends with its call.
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
            player.didReachEnd();
            break;
        case GST_MESSAGE_ERROR:
            player.didFail(playerError(NotAudio, errorMessageText(message)));
            break;
        case GST_MESSAGE_ASYNC_DONE:
            // Only the pipeline's own ASYNC_DONE counts, not one posted by an element inside it;
            // one posted after a later seek is ignored by didPreroll's guard.
            if (GST_MESSAGE_SRC(message) == GST_OBJECT_CAST(player.m_pipeline->playbin))
                player.didPreroll();
            break;
        default:
            break;
        }
        return G_SOURCE_CONTINUE;
    }
};

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer()
{
    // The pipeline is torn down afterwards by the unique_ptr member.
    if (m_playing)
        report(AudioEvent::Kind::Stop);
}

ErrorOr<std::unique_ptr<AudioPlayer>> AudioPlayer::createWithContentsOfURL(const URL& url)
{
    MAIN_THREAD_ONLY();
    // Any URL that is not a file URL fails as NotLocalFile.
    auto filePath = url.isFileURL() ? url.filePath() : std::nullopt;
    if (!filePath)
        return playerError(NotLocalFile, "Only local files can be played: " + url.absoluteString());
    std::filesystem::path path = *filePath;
    std::error_code error;
    // The error_code overload returns false instead of throwing when the path cannot be examined.
    if (!std::filesystem::is_regular_file(path, error))
        return playerError(FileNotFound, "The file “" + path.filename().string() +
                                             "” couldn’t be opened because there is no such file.");
    if (!initializeMediaEngine())
        return playerError(EngineUnavailable, "The audio engine could not be started.");
    if (!looksLikeSound(path))
        return playerError(NotAudio, "The file “" + path.filename().string() + "” is not a sound file.");

    std::unique_ptr<AudioPlayer> player(new AudioPlayer);
    player->m_path = path;
    // The output is taken when the player is made; setDefaultOutput later leaves this player on
    // its old output.
    player->m_output = AudioOutput::defaultOutput();
    player->m_pipeline = std::make_unique<Pipeline>();
    GstElement* playbin = mediaEngine().gst_element_factory_make("playbin", nullptr);
    // Returning here destroys a player whose pipeline has no playbin, which the Pipeline
    // destructor skips.
    if (!playbin)
        return playerError(EngineUnavailable, "The audio engine has no player.");
    player->m_pipeline->playbin = GST_ELEMENT_CAST(mediaEngine().gst_object_ref_sink(playbin));

    gchar* uri = mediaEngine().gst_filename_to_uri(path.c_str(), nullptr);
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);
    int flags = 0;
    g_object_get(playbin, "flags", &flags, nullptr);
    // Sound only: no video or subtitles.
    g_object_set(playbin, "flags", flags & ~(playbinFlagVideo | playbinFlagText), nullptr);
    // Stretching in time rather than resampling keeps the voice's pitch at half speed.
    if (GstElement* stretcher = mediaEngine().gst_element_factory_make("scaletempo", nullptr))
        g_object_set(playbin, "audio-filter", stretcher, nullptr);
    // createSink hands back a reference of our own; the playbin takes its own when the property is
    // set, so ours is dropped after.
    GstElement* sink = player->m_output->createSink();
    g_object_set(playbin, "audio-sink", sink, nullptr);
    mediaEngine().gst_object_unref(sink);

    GstBus* bus = mediaEngine().gst_element_get_bus(playbin);
    // The raw pointer stays valid because the player's address does not change when the unique_ptr
    // is moved out to the caller.
    player->m_pipeline->busWatch = mediaEngine().gst_bus_add_watch(bus, Pipeline::busDidPost, player.get());
    mediaEngine().gst_object_unref(bus);
    // Prerolling reads and decodes the start of the file on the pipeline's own threads; the bus says
    // when it is done. Until then a play or a rate waits for it rather than the caller.
    if (mediaEngine().gst_element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return playerError(NotAudio, "The file “" + path.filename().string() + "” is not a sound file.");
    return player;
}

bool AudioPlayer::prepareToPlay()
{
    MAIN_THREAD_ONLY();
    // A player made with the plain constructor has no pipeline and refuses to play.
    if (!m_pipeline)
        return false;
    report(AudioEvent::Kind::Prepare);
    return true;
}

bool AudioPlayer::play()
{
    MAIN_THREAD_ONLY();
    if (!m_pipeline)
        return false;
    if (m_playing)
        return true;
    m_playing = true;
    report(AudioEvent::Kind::Play);
    // Before the preroll the rate cannot be set yet; the pipeline starts once it is (didPreroll).
    if (!m_prerolled)
        return true;
    // The rate is reapplied only if setRate or setEnableRate changed it since the last seek.
    if (effectiveRate() != m_appliedRate)
        seek(currentTime(), effectiveRate());
    mediaEngine().gst_element_set_state(m_pipeline->playbin, GST_STATE_PLAYING);
    return true;
}

void AudioPlayer::didPreroll()
{
    // Later ASYNC_DONE messages, such as those after flushing seeks, return here.
    if (m_prerolled)
        return;
    m_prerolled = true;
    // The deferred position is used once and cleared; seeking with the effective rate also sets
    // m_appliedRate.
    if (m_startPosition)
        seek(*std::exchange(m_startPosition, std::nullopt), effectiveRate());
    if (!m_playing)
        return;
    if (effectiveRate() != m_appliedRate)
        seek(currentTime(), effectiveRate());
    mediaEngine().gst_element_set_state(m_pipeline->playbin, GST_STATE_PLAYING);
}

void AudioPlayer::pause()
{
    MAIN_THREAD_ONLY();
    // A pause before the preroll clears m_playing, so didPreroll leaves the pipeline paused.
    if (!m_playing)
        return;
    mediaEngine().gst_element_set_state(m_pipeline->playbin, GST_STATE_PAUSED);
    m_playing = false;
    report(AudioEvent::Kind::Pause);
}

void AudioPlayer::stop()
{
    MAIN_THREAD_ONLY();
    if (!m_playing)
        return;
    // Unlike a finish, a stop keeps the position, so the next play resumes there.
    mediaEngine().gst_element_set_state(m_pipeline->playbin, GST_STATE_PAUSED);
    m_playing = false;
    report(AudioEvent::Kind::Stop);
}

void AudioPlayer::setEnableRate(bool enable)
{
    MAIN_THREAD_ONLY();
    // No seek is made here; the change takes effect at the next setRate, or at play() after a
    // pause.
    m_enableRate = enable;
}

void AudioPlayer::setRate(double rate)
{
    MAIN_THREAD_ONLY();
    // For example, 3 becomes 2, 0.25 becomes 0.5, and NaN or infinity becomes 1.
    m_rate = std::isfinite(rate) ? std::clamp(rate, 0.5, 2.0) : 1.0;
    // When paused or not yet prerolled, the new rate is applied later by play() or didPreroll.
    if (m_playing && m_prerolled && effectiveRate() != m_appliedRate)
        seek(currentTime(), effectiveRate());
}

void AudioPlayer::setVolume(double volume)
{
    MAIN_THREAD_ONLY();
    // Applied to the playbin at once, even before the preroll.
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    if (m_pipeline)
        g_object_set(m_pipeline->playbin, "volume", m_volume, nullptr);
}

double AudioPlayer::currentTime() const
{
    MAIN_THREAD_ONLY();
    gint64 position = 0;
    // A failed position query, as before the preroll, reads as 0 seconds.
    if (!m_pipeline ||
        !mediaEngine().gst_element_query_position(m_pipeline->playbin, GST_FORMAT_TIME, &position))
        return 0;
    return static_cast<double>(position) / GST_SECOND;
}

void AudioPlayer::setCurrentTime(double seconds)
{
    MAIN_THREAD_ONLY();
    if (!m_pipeline || !std::isfinite(seconds))
        return;
    if (!m_prerolled) {
        // A negative time starts from 0: -3 becomes 0.
        m_startPosition = std::max(seconds, 0.0);
        return;
    }
    seek(std::max(seconds, 0.0), effectiveRate());
}

double AudioPlayer::duration() const
{
    MAIN_THREAD_ONLY();
    if (!m_pipeline)
        return 0;
    gint64 length = 0;
    if (mediaEngine().gst_element_query_duration(m_pipeline->playbin, GST_FORMAT_TIME, &length) && length > 0)
        return static_cast<double>(length) / GST_SECOND;
    // Streams without a length in their header (plain MP3) report one only once read through, so
    // ask a discoverer, which scans the file, and keep its answer.
    if (m_duration >= 0)
        return m_duration;
    // Set to 0 before the discoverer runs, so a failed discovery is also kept and not tried again;
    // the first call may block for up to discoverTimeout.
    m_duration = 0;
    if (GstDiscoverer* discoverer = mediaEngine().gst_discoverer_new(discoverTimeout, nullptr)) {
        gchar* uri = mediaEngine().gst_filename_to_uri(m_path.c_str(), nullptr);
        if (GstDiscovererInfo* info = mediaEngine().gst_discoverer_discover_uri(discoverer, uri, nullptr)) {
            m_duration =
                static_cast<double>(mediaEngine().gst_discoverer_info_get_duration(info)) / GST_SECOND;
            gst_discoverer_info_unref(info);
        }
        g_free(uri);
        g_object_unref(discoverer);
    }
    return m_duration;
}

void AudioPlayer::seek(double seconds, double rate)
{
    // Seconds become nanoseconds: 1.5 gives 1500000000.
    auto position = static_cast<gint64>(seconds * GST_SECOND);
    auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    // No stop position is given, so playback runs to the end; m_appliedRate changes only when the
    // seek succeeds, so a failed one is tried again later.
    if (mediaEngine().gst_element_seek(m_pipeline->playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                                       position, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        m_appliedRate = rate;
}

void AudioPlayer::report(AudioEvent::Kind kind)
{
    if (m_output)
        m_output->playerDidReport({kind, m_path.string(), effectiveRate(), m_volume});
}

void AudioPlayer::didReachEnd()
{
    // As a finished player the next play starts again from the beginning.
    mediaEngine().gst_element_set_state(m_pipeline->playbin, GST_STATE_PAUSED);
    // Seeking back to 0 makes the next play start from the beginning.
    seek(0, effectiveRate());
    m_playing = false;
    report(AudioEvent::Kind::Finish);
    // The delegate is called last, since it may destroy the player.
    if (auto delegate = m_delegate.lock())
        delegate->audioPlayerDidFinishPlaying(*this, true);
}

void AudioPlayer::didFail(const Error& error)
{
    mediaEngine().gst_element_set_state(m_pipeline->playbin, GST_STATE_PAUSED);
    m_playing = false;
    // Stop is reported even when the player was not playing.
    report(AudioEvent::Kind::Stop);
    if (auto delegate = m_delegate.lock())
        delegate->audioPlayerDecodeErrorDidOccur(*this, error);
}

} // namespace platform
