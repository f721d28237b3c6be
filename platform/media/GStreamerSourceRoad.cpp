#include "platform/media/GStreamerSourceRoad.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/media/MediaEngine.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace platform {

namespace {

// The element's queue: enough to ride out a slow answer, small enough that a seek drops little.
constexpr guint64 appsrcQueueBytes = 512 * 1024;
// How long the element may wait for bytes before that counts as a stall: answers from a cache that is
// still downloading arrive in bursts, and pausing at every short gap would stutter.
constexpr std::chrono::milliseconds starvingGracePeriod{250};

} // namespace

GStreamerSourceRoad::GStreamerSourceRoad(std::shared_ptr<URLAsset> asset,
                                         AssetResourceLoadingRequest::ContentInformation information,
                                         std::function<void()> didPush)
    : m_asset(std::move(asset)), m_information(std::move(information)), m_didPush(std::move(didPush)),
      m_pumpQueue(DispatchQueue::createSerial("platform.media.source-road", QualityOfService::UserInitiated)),
      m_contentLength(std::max<std::int64_t>(m_information.contentLength, 0))
{
}

GStreamerSourceRoad::~GStreamerSourceRoad()
{
    close();
    MutexLocker locker(m_mutex);
    if (m_appsrc)
        mediaEngine().gst_object_unref(m_appsrc);
}

void GStreamerSourceRoad::attach(GstElement* element)
{
    GstAppSrc* appsrc = GST_APP_SRC_CAST(element);
    gint64 size = contentLength();
    // Seekable rather than random access: pushed in any sizes, with a seek moving where bytes come from
    // (random access would have every read answered with exactly the bytes it asked for).
    g_object_set(appsrc, "format", GST_FORMAT_BYTES, "size", size > 0 ? size : gint64{-1}, "stream-type",
                 m_information.byteRangeAccessSupported ? GST_APP_STREAM_TYPE_SEEKABLE
                                                        : GST_APP_STREAM_TYPE_STREAM,
                 "max-bytes", appsrcQueueBytes, "block", FALSE, nullptr);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = needData;
    callbacks.enough_data = enoughData;
    callbacks.seek_data = seekData;
    // The road outlives the pipeline (see the header), so the element may hold it plainly.
    mediaEngine().gst_app_src_set_callbacks(appsrc, &callbacks, this, nullptr);
    MutexLocker locker(m_mutex);
    if (m_appsrc)
        mediaEngine().gst_object_unref(m_appsrc);
    m_appsrc = GST_APP_SRC_CAST(mediaEngine().gst_object_ref(appsrc));
}

void GStreamerSourceRoad::close()
{
    std::shared_ptr<AssetResourceLoadingRequest> request;
    {
        MutexLocker push(m_pushMutex);
        MutexLocker locker(m_mutex);
        m_closed = true;
        request = std::exchange(m_request, nullptr);
    }
    if (request)
        m_asset->resourceLoader().cancelRequest(request);
}

GStreamerSourceRoad::ByteWindow GStreamerSourceRoad::pushedBytes() const
{
    MutexLocker locker(m_mutex);
    return {m_firstOffset, m_nextOffset};
}

std::int64_t GStreamerSourceRoad::contentLength() const
{
    MutexLocker locker(m_mutex);
    return m_contentLength;
}

void GStreamerSourceRoad::setContentLength(std::int64_t length)
{
    m_contentLength = length;
    if (m_appsrc)
        g_object_set(m_appsrc, "size", static_cast<gint64>(length), nullptr);
}

void GStreamerSourceRoad::learnContentLength(const AssetResourceLoadingRequest& request)
{
    auto information = request.contentInformation();
    if (!information || information->contentLength <= 0)
        return;
    MutexLocker locker(m_mutex);
    if (!isLengthKnown())
        setContentLength(information->contentLength);
}

void GStreamerSourceRoad::needData(GstAppSrc*, unsigned, void* data)
{
    auto& road = *static_cast<GStreamerSourceRoad*>(data);
    {
        MutexLocker locker(road.m_mutex);
        road.m_wantsData = true;
    }
    road.schedulePump();
}

void GStreamerSourceRoad::enoughData(GstAppSrc*, void* data)
{
    auto& road = *static_cast<GStreamerSourceRoad*>(data);
    MutexLocker locker(road.m_mutex);
    road.m_wantsData = false;
}

int GStreamerSourceRoad::seekData(GstAppSrc*, std::uint64_t offset, void* data)
{
    auto& road = *static_cast<GStreamerSourceRoad*>(data);
    std::shared_ptr<AssetResourceLoadingRequest> overtaken;
    {
        MutexLocker push(road.m_pushMutex);
        MutexLocker locker(road.m_mutex);
        if (road.isLengthKnown() && offset > static_cast<std::uint64_t>(road.m_contentLength))
            return FALSE;
        overtaken = std::exchange(road.m_request, nullptr);
        road.m_firstOffset = road.m_nextOffset = static_cast<std::int64_t>(offset);
        road.m_ended = false;
        // The element flushes its queue only after this returns, and would drop whatever came before the
        // flush: bytes wait for its next need-data.
        road.m_wantsData = false;
    }
    if (overtaken)
        road.m_asset->resourceLoader().cancelRequest(overtaken);
    return TRUE;
}

void GStreamerSourceRoad::schedulePump()
{
    m_pumpQueue->async([weakRoad = weak_from_this()] {
        if (auto road = weakRoad.lock())
            road->pump();
    });
}

std::shared_ptr<AssetResourceLoadingRequest> GStreamerSourceRoad::makeRequest(std::int64_t offset)
{
    bool known = isLengthKnown();
    AssetResourceLoadingRequest::DataRequest range{
        offset, (known ? m_contentLength : std::numeric_limits<std::int64_t>::max()) - offset, true};
    // Without a length, every request asks for it again: the delegate may learn it meanwhile.
    auto request = std::make_shared<AssetResourceLoadingRequest>(m_asset->url(), !known, range);
    request->setAnswerCallback([weakRoad = weak_from_this(), weakRequest = std::weak_ptr(request)] {
        auto road = weakRoad.lock();
        if (!road)
            return;
        if (auto answered = weakRequest.lock(); answered && answered->wantsContentInformation())
            road->learnContentLength(*answered);
        road->schedulePump();
    });
    return request;
}

void GStreamerSourceRoad::pump()
{
    MutexLocker push(m_pushMutex);
    std::shared_ptr<AssetResourceLoadingRequest> requestToStart;
    AssetResourceLoadingRequest::Answer answer;
    GstAppSrc* appsrc = nullptr;
    std::int64_t offset = 0;
    bool ended = false;
    bool failedEarly = false;
    bool starving = false;
    bool fedAgain = false;
    {
        MutexLocker locker(m_mutex);
        if (m_closed || m_ended || !m_appsrc || !m_wantsData)
            return;
        appsrc = m_appsrc;
        offset = m_nextOffset;
        if (isLengthKnown() && offset >= m_contentLength) {
            m_ended = ended = true;
        } else if (!m_request) {
            m_request = requestToStart = makeRequest(offset);
            m_requestOffset = offset;
        } else {
            answer = m_request->takeAnswer();
            m_nextOffset += static_cast<std::int64_t>(answer.data.size());
            if (answer.finished) {
                // A request that finished without a byte or an error would be asked again for ever; without
                // a length, where a request finishes is where the resource ends.
                bool known = isLengthKnown();
                failedEarly =
                    !answer.error && m_nextOffset == m_requestOffset && (known || m_nextOffset == 0);
                m_request = nullptr;
                if (!known && !answer.error && m_nextOffset > m_requestOffset)
                    setContentLength(m_nextOffset);
                m_ended = ended = answer.error || failedEarly || m_nextOffset >= m_contentLength;
            }
            starving = answer.data.empty() && !answer.finished && !m_starvingCheckScheduled && !m_starving;
            m_starvingCheckScheduled = m_starvingCheckScheduled || starving;
        }
        if (m_starving && (m_nextOffset > offset || ended)) {
            m_starving = false;
            fedAgain = true;
        }
    }
    if (starving)
        scheduleStarvingCheck(offset);
    if (requestToStart) {
        m_asset->resourceLoader().startRequest(requestToStart);
        return;
    }
    if (!answer.data.empty()) {
        GstBuffer* buffer = mediaEngine().gst_buffer_new_memdup(answer.data.data(), answer.data.size());
        GST_BUFFER_OFFSET(buffer) = static_cast<guint64>(offset);
        mediaEngine().gst_app_src_push_buffer(appsrc, buffer);
        if (m_didPush)
            m_didPush();
    }
    if (fedAgain)
        postBuffering(appsrc, 100);
    if (answer.error || failedEarly) {
        std::string description =
            answer.error ? answer.error->localizedDescription() : "The resource ended early.";
        // What GST_ELEMENT_ERROR posts, through the engine's table; the message takes the text.
        mediaEngine().gst_element_message_full(GST_ELEMENT_CAST(appsrc), GST_MESSAGE_ERROR,
                                               mediaEngine().gst_resource_error_quark(),
                                               GST_RESOURCE_ERROR_READ, g_strdup(description.c_str()),
                                               nullptr, __FILE__, GST_FUNCTION, __LINE__);
        return;
    }
    if (ended) {
        mediaEngine().gst_app_src_end_of_stream(appsrc);
        return;
    }
    // A finished request leaves the rest of the resource to the next one.
    if (answer.finished)
        schedulePump();
}

void GStreamerSourceRoad::scheduleStarvingCheck(std::int64_t offset)
{
    m_pumpQueue->asyncAfter(starvingGracePeriod, [weakRoad = weak_from_this(), offset] {
        if (auto road = weakRoad.lock())
            road->checkStarving(offset);
    });
}

void GStreamerSourceRoad::checkStarving(std::int64_t offset)
{
    // Held while posting, so a pump feeding the element again posts its 100 % after this 0 %.
    MutexLocker push(m_pushMutex);
    GstAppSrc* appsrc = nullptr;
    {
        MutexLocker locker(m_mutex);
        if (m_closed || m_ended || !m_appsrc || !m_wantsData) {
            m_starvingCheckScheduled = false;
            return;
        }
        // Bytes came since, or the element still has some queued: watch on from where they stopped.
        if (m_nextOffset != offset || mediaEngine().gst_app_src_get_current_level_bytes(m_appsrc) > 0) {
            scheduleStarvingCheck(m_nextOffset);
            return;
        }
        m_starvingCheckScheduled = false;
        m_starving = true;
        appsrc = m_appsrc;
    }
    postBuffering(appsrc, 0);
}

void GStreamerSourceRoad::postBuffering(GstAppSrc* appsrc, int percent)
{
    mediaEngine().gst_element_post_message(
        GST_ELEMENT_CAST(appsrc), mediaEngine().gst_message_new_buffering(GST_OBJECT_CAST(appsrc), percent));
}

} // namespace platform
