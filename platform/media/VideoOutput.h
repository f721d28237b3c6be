#pragma once

#include "platform/foundation/Mutex.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Decoded video frames taken from a player item, for whoever draws them: the player layer (in BGRA,
// Cairo's own layout) or a GL renderer (in NV12, a full-size luma plane and a half-size interleaved
// chroma plane, which it turns to colour with the frame's matrix).
//
// The player that plays the item offers every frame it decodes to each output attached to the item,
// on its streaming thread; an output keeps only the newest one. Readers take it from any thread.
// Shared by the item it is attached to and whoever reads it.

namespace platform {

enum class PixelFormat {
    BGRA, // One plane, 4 bytes a pixel, blue first in memory; alpha is opaque.
    NV12, // Plane 0: luma, 1 byte a pixel. Plane 1: (Cb, Cr) pairs for each 2×2 block.
};

// How luma and chroma of an NV12 frame turn into colour; a BGRA frame says Unknown.
enum class YCbCrMatrix { Unknown, ITU_R_601, ITU_R_709 };

struct PixelBuffer {
    PixelFormat format{PixelFormat::BGRA};
    int width{0};
    int height{0};
    YCbCrMatrix matrix{YCbCrMatrix::Unknown};
    // Where the frame sits on its item's timeline.
    MediaTime presentationTime;
    // One plane for BGRA, two for NV12; each row `stride` bytes.
    struct Plane {
        std::vector<std::uint8_t> bytes;
        int stride{0};
        int width{0};
        int height{0};
    };
    std::vector<Plane> planes;
};

class VideoOutput {
public:
    static std::shared_ptr<VideoOutput> create(PixelFormat);

    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    PixelFormat pixelFormat() const { return m_format; }

    // Whether a frame came since the last copyPixelBuffer().
    bool hasNewPixelBuffer() const;
    // The newest frame not yet taken, or null when none came since the last call.
    std::shared_ptr<const PixelBuffer> copyPixelBuffer();

    // Called on the main loop after new frames arrive (once for a burst, not for every frame); for a
    // view that redraws when a frame comes. Replaces any earlier callback; an empty one removes it.
    void setFrameDidArriveCallback(std::function<void()>);

    // For the player that plays the item: offers a frame in this output's pixel format. Any thread.
    void offerPixelBuffer(std::shared_ptr<const PixelBuffer>);

private:
    explicit VideoOutput(PixelFormat format) : m_format(format) {}

    const PixelFormat m_format;
    mutable Mutex m_mutex;
    std::shared_ptr<const PixelBuffer> m_newest GUARDED_BY(m_mutex);
    std::shared_ptr<std::function<void()>> m_frameDidArrive GUARDED_BY(m_mutex);
    bool m_arrivalPosted GUARDED_BY(m_mutex) = false;
    std::weak_ptr<VideoOutput> m_weakThis;
};

} // namespace platform
