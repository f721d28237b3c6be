#pragma once

#include "platform/foundation/Mutex.h"
#include "platform/media/VideoOutput.h"

#include <gst/gst.h>
#include <gst/video/video.h>
#include <memory>

// The end of a player's pipeline where video arrives: an `appsink` taking BGRA frames at their
// presentation times, handing each to the video outputs attached to the item, converted to what each
// output asks for. Keeps the newest frame, so an output attached while playback is paused still gets
// the frame on screen.
//
// Made and owned by the player for one item; the streaming thread calls in through the appsink, the
// main thread through offerNewestFrame(). The pipeline must be stopped before it is destroyed.
// (Private to platform/media.)

namespace platform {

class VideoPlayerItem;

class GStreamerFrameSink {
public:
    explicit GStreamerFrameSink(std::shared_ptr<VideoPlayerItem>);
    ~GStreamerFrameSink();
    GStreamerFrameSink(const GStreamerFrameSink&) = delete;
    GStreamerFrameSink& operator=(const GStreamerFrameSink&) = delete;

    // A new appsink calling this sink; the caller owns the returned reference.
    GstElement* createAppsink();
    // Hands the newest frame to `output`, if there is one.
    void offerNewestFrame(const std::shared_ptr<VideoOutput>&);

private:
    // Takes the sample the appsink pulled (none at its end).
    GstFlowReturn deliver(GstSample*);
    std::shared_ptr<const PixelBuffer> makeFrame(GstSample*, PixelFormat) REQUIRES(m_mutex);
    std::shared_ptr<const PixelBuffer> convertToNV12(GstSample*) REQUIRES(m_mutex);

    const std::shared_ptr<VideoPlayerItem> m_item;
    Mutex m_mutex;
    GstSample* m_newest GUARDED_BY(m_mutex) = nullptr;
    GstVideoConverter* m_converter GUARDED_BY(m_mutex) = nullptr;
    int m_converterWidth GUARDED_BY(m_mutex) = 0;
    int m_converterHeight GUARDED_BY(m_mutex) = 0;
};

} // namespace platform
