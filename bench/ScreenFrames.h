// The frames of a window host's window as a person sees them: after each frame the window draws, the
// pixels the X server then shows of its screen, with the time. Tells when the screen was first as it
// ends up (a page fully painted, nothing of what it covers left over it), from the last frame kept.
// Reading the pixels back takes the main thread a millisecond or two a frame, on every side alike.
// Main thread only; needs an X display.
#pragma once

#include "platform/ui/RealScreen.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowHost.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace bench {

class ScreenFrames {
public:
    explicit ScreenFrames(platform::WindowHost& host) : m_host(host)
    {
        m_clock = gtk_widget_get_frame_clock(host.drawingArea());
        if (m_clock)
            m_afterPaint = g_signal_connect_swapped(
                m_clock, "after-paint",
                G_CALLBACK(+[](gpointer self) { static_cast<ScreenFrames*>(self)->keepFrame(); }), this);
    }
    ~ScreenFrames()
    {
        if (m_clock)
            g_signal_handler_disconnect(m_clock, m_afterPaint);
    }
    ScreenFrames(const ScreenFrames&) = delete;
    ScreenFrames& operator=(const ScreenFrames&) = delete;

    bool isRecording() const { return m_clock != nullptr; }
    size_t frameCount() const { return m_frames.size(); }

    // Milliseconds from `since` to the first frame from which every frame shows what the last one
    // shows, but for a small share of the screen (controls that slide in with their screen, as an
    // interstitial's close button does, may still be on their way); none without frames.
    std::optional<double> millisecondsToSettledFrom(std::chrono::steady_clock::time_point since) const
    {
        if (m_frames.empty())
            return std::nullopt;
        const auto& last = m_frames.back().pixels;
        size_t first = m_frames.size() - 1;
        while (first > 0 && nearlyAlike(m_frames[first - 1].pixels, last))
            --first;
        return std::chrono::duration<double, std::milli>(m_frames[first].time - since).count();
    }

private:
    struct Frame {
        std::chrono::steady_clock::time_point time;
        platform::ScreenPixels pixels;
    };

    // Pixels whose channels differ by more than a rounding step.
    static bool nearlyAlike(const platform::ScreenPixels& a, const platform::ScreenPixels& b)
    {
        if (a.width != b.width || a.height != b.height)
            return false;
        auto channelsDiffer = [](std::uint32_t x, std::uint32_t y) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(static_cast<int>((x >> shift) & 0xff) - static_cast<int>((y >> shift) & 0xff)) >
                    8)
                    return true;
            }
            return false;
        };
        size_t differing = 0;
        for (size_t index = 0; index < a.rgb.size(); ++index)
            differing += channelsDiffer(a.rgb[index], b.rgb[index]);
        return differing * 50 <= a.rgb.size();
    }

    void keepFrame()
    {
        auto time = std::chrono::steady_clock::now();
        m_frames.push_back({time, platform::readScreenPixels(m_host, platform::Screen::main().bounds())});
    }

    platform::WindowHost& m_host;
    GdkFrameClock* m_clock{nullptr};
    gulong m_afterPaint{0};
    std::vector<Frame> m_frames;
};

} // namespace bench
