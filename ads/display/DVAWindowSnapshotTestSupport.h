#pragma once

// Test support for display tests: reading what a real window shows from its snapshots. Main thread
// only.

#include "platform/runloop/TestSupport.h"
#include "platform/ui/WindowHost.h"

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace ads {

// The colour of one pixel of a PNG file, as 0xRRGGBB.
inline std::uint32_t pixelOf(const std::filesystem::path& png, platform::Point point)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    std::uint32_t rgb = 0;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        auto* row = cairo_image_surface_get_data(surface) +
                    static_cast<int>(point.y) * cairo_image_surface_get_stride(surface);
        rgb = reinterpret_cast<std::uint32_t*>(row)[static_cast<int>(point.x)] & 0xffffff;
    }
    cairo_surface_destroy(surface);
    return rgb;
}

// Whether each of red, green and blue is within `tolerance` of the expected one.
inline bool near(std::uint32_t rgb, std::uint32_t expected, int tolerance = 24)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((rgb >> shift) & 0xff) - static_cast<int>((expected >> shift) & 0xff)) >
            tolerance)
            return false;
    }
    return true;
}

// Takes snapshots of the window until one shows what `shows` looks for in it: web pages paint in their
// own processes, and videos on their threads, some frames after they load. False when none does
// before the watchdog.
inline bool snapshotUntil(platform::WindowHost& host, const std::filesystem::path& png,
                          const std::function<bool()>& shows,
                          std::chrono::milliseconds watchdog = std::chrono::seconds(20))
{
    auto nextSnapshot = std::chrono::steady_clock::now();
    return platform::spinUntil(
        [&] {
            if (std::chrono::steady_clock::now() < nextSnapshot)
                return false;
            nextSnapshot = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            host.setNeedsDisplay();
            return !host.snapshot(png).isError() && shows();
        },
        watchdog);
}

} // namespace ads
