#include "platform/media/VideoPlayer.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/AssetResourceLoader.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/GStreamerFrameSink.h"
#include "platform/media/GStreamerSourceRoad.h"
#include "platform/media/MediaEngine.h"
#include "platform/media/VideoOutput.h"
#include "platform/media/VideoPlayerItem.h"
#include "platform/runloop/Timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

namespace platform {

namespace {

constexpr const char* videoPlayerErrorDomain = "platform.VideoPlayer";
enum VideoPlayerErrorCode { EngineUnavailable = 1, CannotPlay = 2, ResourceUnavailable = 3 };

// How often, while playing, playback time is read for the time observers and loaded ranges refreshed.
constexpr std::chrono::milliseconds pollInterval{50};

MediaTime nanoseconds(gint64 value)
{
    return MediaTime::make(value, GST_SECOND);
}

// A numeric time in GStreamer's nanoseconds, held within what they can count (a time asked for before
// the duration is known is not clamped to it yet).
gint64 nanosecondsOf(const MediaTime& time)
{
    if (time.timescale == GST_SECOND)
        return std::max<gint64>(time.value, 0);
    constexpr double largest = static_cast<double>(G_MAXINT64 / 2);
    return static_cast<gint64>(std::clamp(std::round(time.seconds() * GST_SECOND), 0.0, largest));
}

// The transform that turns a stored frame upright, from the stream's orientation tag.
AffineTransform transformForOrientation(const std::string& orientation)
{
    if (orientation == "rotate-90")
        return AffineTransform::quarterTurns(1);
    if (orientation == "rotate-180")
        return AffineTransform::quarterTurns(2);
    if (orientation == "rotate-270")
        return AffineTransform::quarterTurns(3);
    return AffineTransform::identity();
}

class GStreamerVideoPlayer final : public VideoPlayer {
public:
    GStreamerVideoPlayer();
    ~GStreamerVideoPlayer() override;

private:
    struct Pipeline;

    void rateDidChange() override;
    void effectiveVolumeDidChange(float effectiveVolume) override;
    void currentItemDidChange(const std::shared_ptr<VideoPlayerItem>& previousItem) override;
    void seekCurrentItem(std::uint64_t seekIdentifier, MediaTime time, MediaTime toleranceBefore,
                         MediaTime toleranceAfter) override;

    void probeContent();
    void didAnswerProbe(const std::shared_ptr<AssetResourceLoadingRequest>&);
    void buildPipeline(const std::string& uri, std::shared_ptr<GStreamerSourceRoad>);
    void tearDownPipeline(VideoPlayerItem* leavingItem);
    void failItem(const std::string& description, VideoPlayerErrorCode);

    static gboolean busDidPost(GstBus*, GstMessage*, gpointer player);
    void handle(GstMessage*);
    void didPreroll();
    void didReachEnd();
    void didBuffer(int percent);
    // Playback time moves only while the pipeline plays, so only then is it read: a paused or ended
    // player wakes nobody.
    void startPolling();
    void stopPolling();
    void poll();
    // What the pipeline holds changes as a road pushes, as a network source buffers, and as a seek or
    // a new duration moves the timeline; read then, and as the player polls while playing.
    void refreshLoadedRanges();

    void applyPlayingState();
    // Sets the pipeline playing or paused and tells the audio output when its sound starts or stops.
    void setPipelinePlaying(bool playing);
    bool startSeek(gint64 position, double rate, bool exact);
    MediaTime queryPosition() const;
    MediaTime queryDuration() const;
    std::vector<MediaTimeRange> queryLoadedRanges() const;
    std::vector<VideoTrack> readVideoTracks() const;

    std::unique_ptr<Pipeline> m_pipeline;
    std::shared_ptr<AssetResourceLoadingRequest> m_probe;
};

struct GStreamerVideoPlayer::Pipeline {
    std::shared_ptr<VideoPlayerItem> item;
    GstElement* playbin{nullptr};
    guint busWatch{0};
    std::shared_ptr<GStreamerSourceRoad> road;
    std::unique_ptr<GStreamerFrameSink> frames;
    std::shared_ptr<Timer> pollTimer;
    std::unique_ptr<ObserverToken> outputsObservation;
    // Where the sound goes, and what was last reported to it while the sound plays.
    std::shared_ptr<AudioOutput> audioOutput;
    std::optional<AudioEvent> sounding;
    bool prerolled{false};
    bool ended{false};
    bool waitingForData{false};
    bool sawBufferingBelowFull{false};
    double appliedRate{1};
    struct Seek {
        std::uint64_t identifier;
        MediaTime time;
        bool exact;
    };
    // A seek asked by the player's caller that the pipeline is carrying out.
    std::optional<Seek> seekInFlight;
    // A seek asked for before the pipeline could seek.
    std::optional<Seek> seekBeforePreroll;

    ~Pipeline()
    {
        if (pollTimer)
            pollTimer->invalidate();
        if (busWatch)
            g_source_remove(busWatch);
        if (road)
            road->close();
        if (playbin) {
            mediaEngine().gst_element_set_state(playbin, GST_STATE_NULL);
            mediaEngine().gst_object_unref(playbin);
        }
        if (sounding)
            audioOutput->playerDidReport(
                {AudioEvent::Kind::Stop, sounding->path, sounding->rate, sounding->volume});
    }
};

GStreamerVideoPlayer::GStreamerVideoPlayer()
{
    if (!initializeMediaEngine()) {
        setStatus(VideoPlayerStatus::Failed,
                  Error(videoPlayerErrorDomain, EngineUnavailable, "The video engine could not be started."));
        return;
    }
    setStatus(VideoPlayerStatus::ReadyToPlay);
}

GStreamerVideoPlayer::~GStreamerVideoPlayer()
{
    if (m_probe && currentItem())
        currentItem()->asset()->resourceLoader().cancelRequest(m_probe);
    tearDownPipeline(currentItem().get());
}

void GStreamerVideoPlayer::currentItemDidChange(const std::shared_ptr<VideoPlayerItem>& previousItem)
{
    if (m_probe && previousItem)
        previousItem->asset()->resourceLoader().cancelRequest(std::exchange(m_probe, nullptr));
    tearDownPipeline(previousItem.get());
    auto item = currentItem();
    if (!item || item->status() == VideoPlayerItemStatus::Failed)
        return;
    if (status() != VideoPlayerStatus::ReadyToPlay) {
        failItem("The video engine could not be started.", EngineUnavailable);
        return;
    }
    if (item->asset()->isReadByPlayer()) {
        buildPipeline(item->asset()->url().absoluteString(), nullptr);
        return;
    }
    probeContent();
}

// Assets of the app's own schemes are asked first what they hold (type, length, whether ranges can be
// read), as the pipeline's source must know its size. The request also asks for the first two bytes, so
// a delegate that completes only data requests completes it.
void GStreamerVideoPlayer::probeContent()
{
    auto& asset = *currentItem()->asset();
    m_probe = std::make_shared<AssetResourceLoadingRequest>(
        asset.url(), true, AssetResourceLoadingRequest::DataRequest{0, 2, false});
    m_probe->setAnswerCallback([weakThis = weak_from_this(), probe = std::weak_ptr(m_probe)] {
        DispatchQueue::main().async([weakThis, probe] {
            auto player = std::static_pointer_cast<GStreamerVideoPlayer>(weakThis.lock());
            auto request = probe.lock();
            if (player && request && request == player->m_probe)
                player->didAnswerProbe(request);
        });
    });
    asset.resourceLoader().startRequest(m_probe);
}

void GStreamerVideoPlayer::didAnswerProbe(const std::shared_ptr<AssetResourceLoadingRequest>& request)
{
    if (!request->isFinished())
        return;
    m_probe = nullptr;
    auto answer = request->takeAnswer();
    if (answer.error) {
        failItem(answer.error->localizedDescription(), ResourceUnavailable);
        return;
    }
    // A length not known yet (a body still downloading that came without one) is learnt as it plays.
    // The road pushes from its own queue, often in runs: one refresh waits on the main loop at a time.
    auto refreshPending = std::make_shared<std::atomic<bool>>(false);
    auto didPush = [weakThis = weak_from_this(), refreshPending] {
        if (refreshPending->exchange(true))
            return;
        DispatchQueue::main().async([weakThis, refreshPending] {
            refreshPending->store(false);
            if (auto player = weakThis.lock())
                static_cast<GStreamerVideoPlayer&>(*player).refreshLoadedRanges();
        });
    };
    buildPipeline("appsrc://",
                  std::make_shared<GStreamerSourceRoad>(
                      currentItem()->asset(),
                      answer.contentInformation.value_or(AssetResourceLoadingRequest::ContentInformation{}),
                      std::move(didPush)));
}

void GStreamerVideoPlayer::buildPipeline(const std::string& uri, std::shared_ptr<GStreamerSourceRoad> road)
{
    auto pipeline = std::make_unique<Pipeline>();
    pipeline->item = currentItem();
    pipeline->road = std::move(road);
    pipeline->playbin = GST_ELEMENT_CAST(
        mediaEngine().gst_object_ref_sink(mediaEngine().gst_element_factory_make("playbin", nullptr)));
    if (!pipeline->playbin) {
        failItem("The video engine has no player.", EngineUnavailable);
        return;
    }
    GstElement* playbin = pipeline->playbin;
    g_object_set(playbin, "uri", uri.c_str(), nullptr);
    int flags = 0;
    g_object_get(playbin, "flags", &flags, nullptr);
    // Video and sound, no subtitles.
    g_object_set(playbin, "flags", flags & ~playbinFlagText, nullptr);
    pipeline->frames = std::make_unique<GStreamerFrameSink>(pipeline->item);
    GstElement* videoSink = pipeline->frames->createAppsink();
    g_object_set(playbin, "video-sink", videoSink, nullptr);
    mediaEngine().gst_object_unref(videoSink);
    pipeline->audioOutput = AudioOutput::defaultOutput();
    GstElement* audioSink = pipeline->audioOutput->createSink();
    g_object_set(playbin, "audio-sink", audioSink, nullptr);
    mediaEngine().gst_object_unref(audioSink);
    // Stretching in time rather than resampling keeps voices at their pitch at other rates.
    if (GstElement* stretcher = mediaEngine().gst_element_factory_make("scaletempo", nullptr))
        g_object_set(playbin, "audio-filter", stretcher, nullptr);
    g_object_set(playbin, "volume", static_cast<double>(effectiveVolume()), nullptr);
    if (pipeline->road) {
        g_signal_connect(playbin, "source-setup",
                         G_CALLBACK(+[](GstElement*, GstElement* source, gpointer sourceRoad) {
                             static_cast<GStreamerSourceRoad*>(sourceRoad)->attach(source);
                         }),
                         pipeline->road.get());
    }

    GstBus* bus = mediaEngine().gst_element_get_bus(playbin);
    pipeline->busWatch = mediaEngine().gst_bus_add_watch(bus, busDidPost, this);
    mediaEngine().gst_object_unref(bus);
    pipeline->outputsObservation = pipeline->item->observe(VideoPlayerItem::Property::Outputs, [this] {
        // An output attached while paused would otherwise wait for the next frame that plays.
        if (!m_pipeline)
            return;
        for (const auto& output : m_pipeline->item->outputs())
            m_pipeline->frames->offerNewestFrame(output);
    });
    m_pipeline = std::move(pipeline);
    if (mediaEngine().gst_element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        failItem("The video could not be opened.", CannotPlay);
}

void GStreamerVideoPlayer::tearDownPipeline(VideoPlayerItem* leavingItem)
{
    if (!m_pipeline)
        return;
    // The item keeps where it stood, so that it resumes there when it comes back.
    if (leavingItem && m_pipeline->prerolled && !m_pipeline->ended) {
        MediaTime position = queryPosition();
        if (position.isNumeric())
            leavingItem->setCurrentTime(position);
    }
    m_pipeline.reset();
}

void GStreamerVideoPlayer::failItem(const std::string& description, VideoPlayerErrorCode code)
{
    auto item = currentItem();
    bool wasPlaying = m_pipeline && m_pipeline->prerolled;
    m_pipeline.reset();
    Error error(videoPlayerErrorDomain, code, description);
    if (item) {
        item->setStatus(VideoPlayerItemStatus::Failed, error);
        if (wasPlaying)
            item->postFailedToPlayToEndTime(error);
    }
    setRateFromEngine(0);
}

gboolean GStreamerVideoPlayer::busDidPost(GstBus*, GstMessage* message, gpointer data)
{
    auto& player = *static_cast<GStreamerVideoPlayer*>(data);
    // What handling calls may drop the last reference to the player; the watch goes with it.
    auto keepAlive = player.shared_from_this();
    player.handle(message);
    return G_SOURCE_CONTINUE;
}

void GStreamerVideoPlayer::handle(GstMessage* message)
{
    if (!m_pipeline)
        return;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
        if (!m_pipeline->prerolled) {
            didPreroll();
            break;
        }
        if (auto seek = std::exchange(m_pipeline->seekInFlight, std::nullopt)) {
            // An exact seek is where it was asked to be (a seek to the very end has no frame to ask the
            // position of); another lands where the pipeline found a key frame.
            MediaTime position = seek->exact ? seek->time : queryPosition();
            m_pipeline->item->setCurrentTime(position.isNumeric() ? position : seek->time);
            refreshLoadedRanges();
            seekDidFinish(seek->identifier, true);
        }
        break;
    case GST_MESSAGE_EOS:
        didReachEnd();
        break;
    case GST_MESSAGE_ERROR:
        failItem(errorMessageText(message), CannotPlay);
        break;
    case GST_MESSAGE_BUFFERING: {
        int percent = 100;
        mediaEngine().gst_message_parse_buffering(message, &percent);
        didBuffer(percent);
        break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
        if (m_pipeline->prerolled) {
            m_pipeline->item->setDuration(queryDuration());
            refreshLoadedRanges();
        }
        break;
    default:
        break;
    }
}

void GStreamerVideoPlayer::didPreroll()
{
    Pipeline* opened = m_pipeline.get();
    auto& pipeline = *opened;
    pipeline.prerolled = true;
    auto item = pipeline.item;
    // Set before anyone hears of the item, since observers may take it out of the player.
    item->setDuration(queryDuration());
    item->setVideoTracks(readVideoTracks());
    item->setLoadedTimeRanges(queryLoadedRanges());
    item->setPlaybackBufferEmpty(false);
    item->setPlaybackLikelyToKeepUp(!pipeline.sawBufferingBelowFull);
    item->setPlaybackBufferFull(!pipeline.sawBufferingBelowFull);
    item->setStatus(VideoPlayerItemStatus::ReadyToPlay);
    if (m_pipeline.get() != opened)
        return;
    // A seek asked for while opening wins over where the item stood when it last left a player.
    if (auto seek = std::exchange(pipeline.seekBeforePreroll, std::nullopt)) {
        if (startSeek(nanosecondsOf(seek->time), pipeline.appliedRate, seek->exact))
            pipeline.seekInFlight = seek;
        else
            seekDidFinish(seek->identifier, false);
    } else if (item->currentTime() > MediaTime::zero()) {
        MediaTime resume = item->currentTime();
        startSeek(nanosecondsOf(resume), pipeline.appliedRate, true);
    }
    applyPlayingState();
}

void GStreamerVideoPlayer::didReachEnd()
{
    auto& pipeline = *m_pipeline;
    pipeline.ended = true;
    auto item = pipeline.item;
    mediaEngine().gst_element_set_state(pipeline.playbin, GST_STATE_PAUSED);
    stopPolling();
    if (auto sounded = std::exchange(pipeline.sounding, std::nullopt))
        pipeline.audioOutput->playerDidReport(
            {AudioEvent::Kind::Finish, sounded->path, sounded->rate, sounded->volume});
    MediaTime duration = item->duration();
    if (duration.isNumeric())
        timeDidAdvance(duration);
    setRateFromEngine(0);
    item->postDidPlayToEndTime();
}

// Network sources report how full their queue is. Below full the pipeline pauses: waiting at its rate
// when the player minimises stalls, or dropping the rate to 0 when the caller resumes it.
void GStreamerVideoPlayer::didBuffer(int percent)
{
    Pipeline* buffering = m_pipeline.get();
    auto& pipeline = *buffering;
    auto item = pipeline.item;
    refreshLoadedRanges();
    if (percent < 100) {
        pipeline.sawBufferingBelowFull = true;
        if (!pipeline.prerolled)
            return;
        item->setPlaybackLikelyToKeepUp(false);
        item->setPlaybackBufferFull(false);
        item->setPlaybackBufferEmpty(percent == 0);
        if (m_pipeline.get() != buffering || rate() == 0 || pipeline.waitingForData)
            return;
        pipeline.waitingForData = true;
        setPipelinePlaying(false);
        if (automaticallyWaitsToMinimizeStalling())
            setTimeControlStatus(VideoPlayerTimeControlStatus::WaitingToPlayAtSpecifiedRate);
        else
            setRateFromEngine(0);
        return;
    }
    pipeline.sawBufferingBelowFull = false;
    if (!pipeline.prerolled)
        return;
    item->setPlaybackBufferEmpty(false);
    item->setPlaybackLikelyToKeepUp(true);
    item->setPlaybackBufferFull(true);
    if (m_pipeline.get() != buffering || !std::exchange(pipeline.waitingForData, false))
        return;
    applyPlayingState();
}

void GStreamerVideoPlayer::startPolling()
{
    if (m_pipeline->pollTimer)
        return;
    m_pipeline->pollTimer =
        Timer::scheduled(pollInterval, Repeats::Yes, [weakThis = weak_from_this()](Timer&) {
            if (auto player = weakThis.lock())
                static_cast<GStreamerVideoPlayer&>(*player).poll();
        });
}

void GStreamerVideoPlayer::stopPolling()
{
    if (auto timer = std::exchange(m_pipeline->pollTimer, nullptr))
        timer->invalidate();
}

void GStreamerVideoPlayer::refreshLoadedRanges()
{
    if (m_pipeline && m_pipeline->prerolled)
        m_pipeline->item->setLoadedTimeRanges(queryLoadedRanges());
}

void GStreamerVideoPlayer::poll()
{
    if (!m_pipeline || !m_pipeline->prerolled)
        return;
    refreshLoadedRanges();
    if (!m_pipeline || m_pipeline->seekInFlight || m_pipeline->ended || rate() == 0 ||
        m_pipeline->waitingForData)
        return;
    MediaTime position = queryPosition();
    if (position.isNumeric())
        timeDidAdvance(position);
}

void GStreamerVideoPlayer::rateDidChange()
{
    if (!m_pipeline || !m_pipeline->prerolled)
        return;
    if (rate() > 0)
        m_pipeline->waitingForData = false;
    applyPlayingState();
}

void GStreamerVideoPlayer::applyPlayingState()
{
    auto& pipeline = *m_pipeline;
    if (rate() == 0 || pipeline.ended || pipeline.waitingForData) {
        setPipelinePlaying(false);
        return;
    }
    if (rate() != pipeline.appliedRate) {
        MediaTime position = queryPosition();
        gint64 at = position.isNumeric() ? nanosecondsOf(position) : 0;
        startSeek(at, rate(), true);
    }
    setPipelinePlaying(true);
}

void GStreamerVideoPlayer::setPipelinePlaying(bool playing)
{
    auto& pipeline = *m_pipeline;
    mediaEngine().gst_element_set_state(pipeline.playbin, playing ? GST_STATE_PLAYING : GST_STATE_PAUSED);
    playing ? startPolling() : stopPolling();
    if (playing == pipeline.sounding.has_value())
        return;
    AudioEvent event{playing ? AudioEvent::Kind::Play : AudioEvent::Kind::Pause,
                     pipeline.item->asset()->url().absoluteString(), rate(), effectiveVolume()};
    pipeline.sounding = playing ? std::optional(event) : std::nullopt;
    pipeline.audioOutput->playerDidReport(event);
}

void GStreamerVideoPlayer::effectiveVolumeDidChange(float effectiveVolume)
{
    if (m_pipeline)
        g_object_set(m_pipeline->playbin, "volume", static_cast<double>(effectiveVolume), nullptr);
}

void GStreamerVideoPlayer::seekCurrentItem(std::uint64_t seekIdentifier, MediaTime time,
                                           MediaTime toleranceBefore, MediaTime toleranceAfter)
{
    if (!m_pipeline) {
        // Not open (yet or any more): the item simply starts from there.
        currentItem()->setCurrentTime(time);
        seekDidFinish(seekIdentifier, true);
        return;
    }
    bool exact = toleranceBefore.isNumeric() && toleranceAfter.isNumeric();
    auto& pipeline = *m_pipeline;
    pipeline.ended = false;
    if (!pipeline.prerolled) {
        pipeline.seekBeforePreroll = Pipeline::Seek{seekIdentifier, time, exact};
        return;
    }
    if (!startSeek(nanosecondsOf(time), pipeline.appliedRate, exact)) {
        seekDidFinish(seekIdentifier, false);
        return;
    }
    pipeline.seekInFlight = Pipeline::Seek{seekIdentifier, time, exact};
    applyPlayingState();
}

bool GStreamerVideoPlayer::startSeek(gint64 position, double rate, bool exact)
{
    auto flags = static_cast<GstSeekFlags>(
        GST_SEEK_FLAG_FLUSH |
        (exact ? GST_SEEK_FLAG_ACCURATE : GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_NEAREST));
    if (!mediaEngine().gst_element_seek(m_pipeline->playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                                        position, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return false;
    m_pipeline->appliedRate = rate;
    m_pipeline->ended = false;
    return true;
}

MediaTime GStreamerVideoPlayer::queryPosition() const
{
    gint64 position = 0;
    if (!mediaEngine().gst_element_query_position(m_pipeline->playbin, GST_FORMAT_TIME, &position) ||
        position < 0)
        return MediaTime::invalid();
    return nanoseconds(position);
}

MediaTime GStreamerVideoPlayer::queryDuration() const
{
    gint64 duration = 0;
    if (!mediaEngine().gst_element_query_duration(m_pipeline->playbin, GST_FORMAT_TIME, &duration) ||
        duration < 0)
        return MediaTime::invalid();
    return nanoseconds(duration);
}

// What the pipeline holds ready, as spans of the timeline: the byte window a source road pushed, or what
// the pipeline's buffering answers (a whole local file, a network queue's ranges), mapped through the
// duration.
std::vector<MediaTimeRange> GStreamerVideoPlayer::queryLoadedRanges() const
{
    MediaTime duration = m_pipeline->item->duration();
    if (!duration.isNumeric() || duration <= MediaTime::zero())
        return {};
    auto span = [&](double from, double to) {
        gint64 total = nanosecondsOf(duration);
        auto start = static_cast<gint64>(std::clamp(from, 0.0, 1.0) * static_cast<double>(total));
        auto end = static_cast<gint64>(std::clamp(to, 0.0, 1.0) * static_cast<double>(total));
        return MediaTimeRange{nanoseconds(start), nanoseconds(std::max(end - start, gint64{0}))};
    };
    if (m_pipeline->road) {
        auto window = m_pipeline->road->pushedBytes();
        auto length = static_cast<double>(m_pipeline->road->contentLength());
        // Bytes say nothing of time until the resource's length is known.
        if (length <= 0 || window.end <= window.first)
            return {};
        return {span(static_cast<double>(window.first) / length, static_cast<double>(window.end) / length)};
    }
    GstQuery* query = mediaEngine().gst_query_new_buffering(GST_FORMAT_PERCENT);
    std::vector<MediaTimeRange> ranges;
    if (mediaEngine().gst_element_query(m_pipeline->playbin, query)) {
        guint count = mediaEngine().gst_query_get_n_buffering_ranges(query);
        for (guint index = 0; index < count; ++index) {
            gint64 start = 0;
            gint64 stop = 0;
            if (mediaEngine().gst_query_parse_nth_buffering_range(query, index, &start, &stop))
                ranges.push_back(span(static_cast<double>(start) / GST_FORMAT_PERCENT_MAX,
                                      static_cast<double>(stop) / GST_FORMAT_PERCENT_MAX));
        }
    }
    mediaEngine().gst_query_unref(query);
    if (ranges.empty() && m_pipeline->item->asset()->url().isFileURL())
        ranges.push_back(span(0, 1));
    return ranges;
}

std::vector<VideoTrack> GStreamerVideoPlayer::readVideoTracks() const
{
    GstElement* playbin = m_pipeline->playbin;
    int count = 0;
    g_object_get(playbin, "n-video", &count, nullptr);
    std::vector<VideoTrack> tracks;
    for (int index = 0; index < count; ++index) {
        VideoTrack track;
        GstPad* pad = nullptr;
        g_signal_emit_by_name(playbin, "get-video-pad", index, &pad);
        if (pad) {
            if (GstCaps* caps = mediaEngine().gst_pad_get_current_caps(pad)) {
                GstStructure* structure = mediaEngine().gst_caps_get_structure(caps, 0);
                int width = 0;
                int height = 0;
                int parNumerator = 1;
                int parDenominator = 1;
                mediaEngine().gst_structure_get_int(structure, "width", &width);
                mediaEngine().gst_structure_get_int(structure, "height", &height);
                mediaEngine().gst_structure_get_fraction(structure, "pixel-aspect-ratio", &parNumerator,
                                                         &parDenominator);
                if (parDenominator > 0)
                    track.naturalSize = {static_cast<double>(width) * parNumerator / parDenominator,
                                         static_cast<double>(height)};
                mediaEngine().gst_caps_unref(caps);
            }
            mediaEngine().gst_object_unref(pad);
        }
        GstTagList* tags = nullptr;
        g_signal_emit_by_name(playbin, "get-video-tags", index, &tags);
        if (tags) {
            gchar* orientation = nullptr;
            if (mediaEngine().gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation)) {
                track.preferredTransform = transformForOrientation(orientation);
                g_free(orientation);
            }
            guint bitrate = 0;
            if (mediaEngine().gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &bitrate) ||
                mediaEngine().gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &bitrate))
                track.estimatedDataRate = static_cast<float>(bitrate);
            mediaEngine().gst_tag_list_unref(tags);
        }
        // Without a stated rate, the whole resource's rate is the closest estimate a road can give.
        MediaTime duration = m_pipeline->item->duration();
        auto length = m_pipeline->road ? m_pipeline->road->contentLength() : 0;
        if (track.estimatedDataRate == 0 && length > 0 && duration.isNumeric() &&
            duration > MediaTime::zero())
            track.estimatedDataRate =
                static_cast<float>(static_cast<double>(length) * 8 / duration.seconds());
        tracks.push_back(track);
    }
    return tracks;
}

} // namespace

std::shared_ptr<VideoPlayer> VideoPlayer::createEnginePlayer()
{
    return std::make_shared<GStreamerVideoPlayer>();
}

} // namespace platform
