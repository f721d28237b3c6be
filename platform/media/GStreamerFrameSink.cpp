/*
 * Turns samples pulled from an appsink into PixelBuffers for the outputs attached to a
 * VideoPlayerItem. Appsink callbacks on the streaming thread call deliver, which keeps the newest
 * sample under the mutex and builds at most one frame per pixel format for all outputs.
 * offerNewestFrame rebuilds a frame from that kept sample on demand. BGRA frames are copied
 * straight from the mapped buffer, while NV12 frames go through a cached GstVideoConverter that is
 * rebuilt when the input size changes. Every GStreamer call goes through the mediaEngine() table.
 */
#include "platform/media/GStreamerFrameSink.h"

#include "platform/media/MediaEngine.h"
#include "platform/media/VideoPlayerItem.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Maps the buffer's PTS through the sample's segment, so times count from the stream's start, and
// uses the raw PTS when there is no segment. For example, 1.5 s gives MediaTime 1500000000 over
// GST_SECOND. A missing buffer, an unset PTS or a position outside the segment gives an invalid
// time.
MediaTime presentationTimeOf(GstSample* sample)
{
    GstBuffer* buffer = mediaEngine().gst_sample_get_buffer(sample);
    GstSegment* segment = mediaEngine().gst_sample_get_segment(sample);
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return MediaTime::invalid();
    guint64 streamTime =
        segment ? mediaEngine().gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
                : GST_BUFFER_PTS(buffer);
    if (streamTime == GST_CLOCK_TIME_NONE)
        return MediaTime::invalid();
    return MediaTime::make(static_cast<std::int64_t>(streamTime), GST_SECOND);
}

// Copies plane `index` of a mapped frame, row by row (the frame's stride may carry padding).
PixelBuffer::Plane copyPlane(const GstVideoFrame& frame, unsigned index)
{
    PixelBuffer::Plane plane;
    plane.width = GST_VIDEO_FRAME_COMP_WIDTH(&frame, index);
    plane.height = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, index);
    // The copy's rows are packed. A 1920-wide BGRA plane with 4 bytes per pixel gets a stride of
    // 7680, whatever the source stride is.
    int rowBytes = plane.width * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, index);
    plane.stride = rowBytes;
    plane.bytes.resize(static_cast<std::size_t>(rowBytes) * plane.height);
    const auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, index));
    int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, index);
    for (int row = 0; row < plane.height; ++row)
        std::memcpy(plane.bytes.data() + static_cast<std::size_t>(row) * rowBytes,
                    source + row * sourceStride, static_cast<std::size_t>(rowBytes));
    return plane;
}

std::shared_ptr<PixelBuffer> frameFromMapped(const GstVideoFrame& frame, PixelFormat format, MediaTime time)
{
    auto buffer = std::make_shared<PixelBuffer>();
    buffer->format = format;
    buffer->width = GST_VIDEO_FRAME_WIDTH(&frame);
    buffer->height = GST_VIDEO_FRAME_HEIGHT(&frame);
    buffer->presentationTime = time;
    for (unsigned index = 0; index < GST_VIDEO_FRAME_N_PLANES(&frame); ++index)
        buffer->planes.push_back(copyPlane(frame, index));
    // Only NV12 frames carry a YCbCr matrix: BT.601 when the colorimetry says so, BT.709 for
    // anything else.
    if (format == PixelFormat::NV12)
        buffer->matrix = GST_VIDEO_INFO_COLORIMETRY(&frame.info).matrix == GST_VIDEO_COLOR_MATRIX_BT601
                             ? YCbCrMatrix::ITU_R_601
                             : YCbCrMatrix::ITU_R_709;
    return buffer;
}

} // namespace

GStreamerFrameSink::GStreamerFrameSink(std::shared_ptr<VideoPlayerItem> item) : m_item(std::move(item)) {}

GStreamerFrameSink::~GStreamerFrameSink()
{
    MutexLocker locker(m_mutex);
    if (m_newest)
        mediaEngine().gst_sample_unref(m_newest);
    if (m_converter)
        mediaEngine().gst_video_converter_free(m_converter);
}

GstElement* GStreamerFrameSink::createAppsink()
{
    // ref_sink takes the floating reference, so the returned element holds one reference the
    // caller must release.
    GstElement* appsink = GST_ELEMENT_CAST(
        mediaEngine().gst_object_ref_sink(mediaEngine().gst_element_factory_make("appsink", nullptr)));
    GstCaps* caps =
        mediaEngine().gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
    // Without these an appsink nobody drains stalls the pipeline, and waits at the end for a reader.
    g_object_set(appsink, "caps", caps, "drop", TRUE, "max-buffers", 1u, "wait-on-eos", FALSE, "sync", TRUE,
                 "enable-last-sample", FALSE, nullptr);
    mediaEngine().gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    // Captureless lambdas convert to the C callbacks. `this` travels as user data, so the sink
    // must outlive the appsink's callbacks.
    callbacks.new_sample = [](GstAppSink* sink, gpointer data) {
        return static_cast<GStreamerFrameSink*>(data)->deliver(mediaEngine().gst_app_sink_pull_sample(sink));
    };
    // Preroll samples are delivered too, so a paused pipeline still shows a frame.
    callbacks.new_preroll = [](GstAppSink* sink, gpointer data) {
        return static_cast<GStreamerFrameSink*>(data)->deliver(mediaEngine().gst_app_sink_pull_preroll(sink));
    };
    mediaEngine().gst_app_sink_set_callbacks(GST_APP_SINK_CAST(appsink), &callbacks, this, nullptr);
    return appsink;
}

GstFlowReturn GStreamerFrameSink::deliver(GstSample* sample)
{
    // A null pull is reported as EOS.
    if (!sample)
        return GST_FLOW_EOS;
    auto outputs = m_item->outputs();
    MutexLocker locker(m_mutex);
    if (m_newest)
        mediaEngine().gst_sample_unref(m_newest);
    // The pulled sample's reference passes to m_newest, releasing the previous sample; it stays
    // alive for offerNewestFrame.
    m_newest = sample;
    // One slot per PixelFormat value, indexed by the enum, so outputs asking for the same format
    // share one conversion per sample.
    std::shared_ptr<const PixelBuffer> frames[2];
    for (const auto& output : outputs) {
        auto& frame = frames[static_cast<int>(output->pixelFormat())];
        if (!frame)
            frame = makeFrame(sample, output->pixelFormat());
        if (frame)
            output->offerPixelBuffer(frame);
    }
    return GST_FLOW_OK;
}

void GStreamerFrameSink::offerNewestFrame(const std::shared_ptr<VideoOutput>& output)
{
    MutexLocker locker(m_mutex);
    if (!m_newest)
        return;
    if (auto frame = makeFrame(m_newest, output->pixelFormat()))
        output->offerPixelBuffer(std::move(frame));
}

std::shared_ptr<const PixelBuffer> GStreamerFrameSink::makeFrame(GstSample* sample, PixelFormat format)
{
    if (format == PixelFormat::NV12)
        return convertToNV12(sample);
    GstVideoInfo info;
    // The appsink caps ask for BGRA, so the mapped frame only needs copying.
    if (!mediaEngine().gst_video_info_from_caps(&info, mediaEngine().gst_sample_get_caps(sample)))
        return nullptr;
    GstVideoFrame frame;
    if (!mediaEngine().gst_video_frame_map(&frame, &info, mediaEngine().gst_sample_get_buffer(sample),
                                           GST_MAP_READ))
        return nullptr;
    auto buffer = frameFromMapped(frame, PixelFormat::BGRA, presentationTimeOf(sample));
    mediaEngine().gst_video_frame_unmap(&frame);
    return buffer;
}

std::shared_ptr<const PixelBuffer> GStreamerFrameSink::convertToNV12(GstSample* sample)
{
    GstVideoInfo input;
    if (!mediaEngine().gst_video_info_from_caps(&input, mediaEngine().gst_sample_get_caps(sample)))
        return nullptr;
    GstVideoInfo output;
    mediaEngine().gst_video_info_set_format(&output, GST_VIDEO_FORMAT_NV12, GST_VIDEO_INFO_WIDTH(&input),
                                            GST_VIDEO_INFO_HEIGHT(&input));
    // Frame rate and pixel aspect ratio are copied so input and output differ only in format.
    GST_VIDEO_INFO_FPS_N(&output) = GST_VIDEO_INFO_FPS_N(&input);
    GST_VIDEO_INFO_FPS_D(&output) = GST_VIDEO_INFO_FPS_D(&input);
    GST_VIDEO_INFO_PAR_N(&output) = GST_VIDEO_INFO_PAR_N(&input);
    GST_VIDEO_INFO_PAR_D(&output) = GST_VIDEO_INFO_PAR_D(&input);
    // The converter is built for one input size: a change in width or height rebuilds it, and
    // same-size frames reuse it.
    if (!m_converter || m_converterWidth != input.width || m_converterHeight != input.height) {
        if (m_converter)
            mediaEngine().gst_video_converter_free(m_converter);
        m_converter = mediaEngine().gst_video_converter_new(&input, &output, nullptr);
        m_converterWidth = input.width;
        m_converterHeight = input.height;
    }
    // A null converter always triggers a rebuild, so a failed build is retried on the next frame.
    if (!m_converter)
        return nullptr;
    GstVideoFrame source;
    if (!mediaEngine().gst_video_frame_map(&source, &input, mediaEngine().gst_sample_get_buffer(sample),
                                           GST_MAP_READ))
        return nullptr;
    // The scratch buffer lives only through the copy, because frameFromMapped copies the planes
    // out before it is released.
    GstBuffer* converted =
        mediaEngine().gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&output), nullptr);
    GstVideoFrame destination;
    std::shared_ptr<PixelBuffer> buffer;
    if (mediaEngine().gst_video_frame_map(&destination, &output, converted, GST_MAP_WRITE)) {
        mediaEngine().gst_video_converter_frame(m_converter, &source, &destination);
        buffer = frameFromMapped(destination, PixelFormat::NV12, presentationTimeOf(sample));
        mediaEngine().gst_video_frame_unmap(&destination);
    }
    // The source is unmapped and the scratch buffer released on both paths; a failed destination
    // map returns a null frame.
    mediaEngine().gst_video_frame_unmap(&source);
    mediaEngine().gst_buffer_unref(converted);
    return buffer;
}

} // namespace platform
