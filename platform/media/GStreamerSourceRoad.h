#pragma once

#include "platform/foundation/Mutex.h"
#include "platform/media/AssetResourceLoader.h"

#include <cstdint>
#include <functional>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstAppSrc GstAppSrc;

// Feeds a pipeline's `appsrc` from an asset's resource loader: the only way bytes of an asset with a
// scheme of the app's own reach GStreamer. The element asks for bytes at an offset (need-data,
// seek-data); the road turns each run of reads into one loading request from that offset to the end and
// pushes what the delegate answers. A seek cancels the request in flight. The URL is never opened.
//
// A resource whose length the delegate does not know yet (a body sent without one, still downloading)
// runs as a stream of unknown size: its requests ask the delegate for the length again, and a request
// that finishes ends the resource there. The length, once known either way, bounds seeks and reads.
//
// The element's queue running dry while the delegate has nothing more to give (a download that stalls)
// is told to the pipeline as a network source tells it: buffering at 0 % once the queue has stayed empty
// for a grace period on the current Clock, and at 100 % when bytes come again (or the resource ends), so
// the player notices the stall and resumes.
//
// Shared between the player (main thread), the pipeline's streaming thread and the delegate's thread;
// every method may be called from any of them. The pipeline must be stopped (state NULL) before the last
// owner lets go. (Private to platform/media.)

namespace platform {

class GStreamerSourceRoad : public std::enable_shared_from_this<GStreamerSourceRoad> {
public:
    // `didPush` runs on the road's queue after each run of bytes pushed into the element, under the road's
    // push lock: it only hands work on.
    GStreamerSourceRoad(std::shared_ptr<URLAsset>, AssetResourceLoadingRequest::ContentInformation,
                        std::function<void()> didPush = {});
    ~GStreamerSourceRoad();
    GStreamerSourceRoad(const GStreamerSourceRoad&) = delete;
    GStreamerSourceRoad& operator=(const GStreamerSourceRoad&) = delete;

    // Configures the pipeline's appsrc and starts serving it.
    void attach(GstElement* appsrc);
    // Cancels the request in flight; nothing is pushed afterwards.
    void close();

    // The resource's length in bytes; 0 while it is unknown.
    std::int64_t contentLength() const;
    // The bytes pushed since the last seek: [first, end).
    struct ByteWindow {
        std::int64_t first{0};
        std::int64_t end{0};
    };
    ByteWindow pushedBytes() const;

private:
    static void needData(GstAppSrc*, unsigned length, void* road);
    static void enoughData(GstAppSrc*, void* road);
    static int seekData(GstAppSrc*, std::uint64_t offset, void* road);

    // Runs pump() on the road's queue, so answers arriving on the delegate's thread never re-enter it.
    void schedulePump();
    // Moves what the delegate answered into the element while it wants data; starts a request when none
    // is in flight. Holds m_pushMutex while pushing, so a seek never lets older bytes in after it.
    void pump();
    // Tells the pipeline the element starves (0) or is fed again (100).
    static void postBuffering(GstAppSrc*, int percent);
    // After the grace period: still wanting data with nothing pushed since `offset` is a stall.
    void scheduleStarvingCheck(std::int64_t offset);
    void checkStarving(std::int64_t offset);
    std::shared_ptr<AssetResourceLoadingRequest> makeRequest(std::int64_t offset) REQUIRES(m_mutex);
    // Takes the length a request's delegate learnt, while the road has none.
    void learnContentLength(const AssetResourceLoadingRequest&);
    bool isLengthKnown() const REQUIRES(m_mutex) { return m_contentLength > 0; }
    void setContentLength(std::int64_t length) REQUIRES(m_mutex);

    const std::shared_ptr<URLAsset> m_asset;
    const AssetResourceLoadingRequest::ContentInformation m_information;
    const std::function<void()> m_didPush;
    const std::shared_ptr<DispatchQueue> m_pumpQueue;

    Mutex m_pushMutex ACQUIRED_BEFORE(m_mutex);
    mutable Mutex m_mutex;
    GstAppSrc* m_appsrc GUARDED_BY(m_mutex) = nullptr;
    std::shared_ptr<AssetResourceLoadingRequest> m_request GUARDED_BY(m_mutex);
    std::int64_t m_contentLength GUARDED_BY(m_mutex) = 0;
    bool m_wantsData GUARDED_BY(m_mutex) = false;
    bool m_closed GUARDED_BY(m_mutex) = false;
    bool m_ended GUARDED_BY(m_mutex) = false;
    // A grace period is running for the queue that ran dry, or the stall was told to the pipeline.
    bool m_starvingCheckScheduled GUARDED_BY(m_mutex) = false;
    bool m_starving GUARDED_BY(m_mutex) = false;
    std::int64_t m_firstOffset GUARDED_BY(m_mutex) = 0;
    std::int64_t m_nextOffset GUARDED_BY(m_mutex) = 0;
    // Where the request in flight began.
    std::int64_t m_requestOffset GUARDED_BY(m_mutex) = 0;
};

} // namespace platform
