#pragma once

// What the app's window shows at a few points, read from its screenshot (web content included), for
// display tests that check an ad's pixels. Test support; main thread only.

#include "platform/ui/WindowHost.h"

#include <cairo.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace ads {

struct DVAPixelColour {
    int red{0};
    int green{0};
    int blue{0};

    // Each channel within `tolerance` of the other's.
    bool isNear(const DVAPixelColour& other, int tolerance) const
    {
        return std::abs(red - other.red) < tolerance && std::abs(green - other.green) < tolerance &&
               std::abs(blue - other.blue) < tolerance;
    }
};

// The colours at the points, in window points; empty when no screenshot could be taken.
inline std::vector<DVAPixelColour> DVAWindowColoursAt(platform::WindowHost& host,
                                                      const std::vector<platform::Point>& points)
{
    auto path =
        std::filesystem::temp_directory_path() / ("window-colours-" + std::to_string(getpid()) + ".png");
    host.setNeedsDisplay();
    std::vector<DVAPixelColour> colours;
    if (host.snapshot(path).isError())
        return colours;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        for (auto point : points) {
            auto* row = cairo_image_surface_get_data(surface) +
                        static_cast<int>(point.y) * cairo_image_surface_get_stride(surface);
            std::uint32_t argb = reinterpret_cast<std::uint32_t*>(row)[static_cast<int>(point.x)];
            colours.push_back({static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
                               static_cast<int>(argb & 0xff)});
        }
    }
    cairo_surface_destroy(surface);
    std::filesystem::remove(path);
    return colours;
}

// "r,g,b r,g,b …", for a failure's message.
inline std::string DVADescribeColours(const std::vector<DVAPixelColour>& colours)
{
    std::string text;
    for (const auto& colour : colours) {
        if (!text.empty())
            text += " ";
        text += std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
                std::to_string(colour.blue);
    }
    return text;
}

} // namespace ads
