/*
 * Turns an image's Cairo surface into a byte vector in red, green, blue, alpha order, row by row
 * from the top. A null or failed surface, a zero size or missing pixel data gives an empty vector.
 */
#include "platform/ui/ImagePixels.h"

#include "platform/ui/Image.h"

#include <cairo.h>

namespace platform {

std::vector<uint8_t> premultipliedRGBAPixels(const Image& image)
{
    cairo_surface_t* surface = image.surface();
    // Reading data from a surface in an error state is not meaningful, so a failed surface is
    // treated like one without pixels.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return {};
    int width = image.pixelWidth();
    int height = image.pixelHeight();
    if (width <= 0 || height <= 0)
        return {};
    // Drawing may still sit in Cairo's pending operations until flushed.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data)
        return {};
    // The stride can be larger than width × 4 because rows may be padded, so each row is found by
    // the stride and not by the width.
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Cairo keeps each pixel as one native-endian premultiplied ARGB word.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            uint32_t word = row[x];
            // Each shift picks a channel out of the 32-bit value, so the result does not depend on
            // byte order. For example, half-transparent blue 0x80000080 becomes 0, 0, 128, 128.
            pixels.push_back(static_cast<uint8_t>(word >> 16));
            pixels.push_back(static_cast<uint8_t>(word >> 8));
            pixels.push_back(static_cast<uint8_t>(word));
            pixels.push_back(static_cast<uint8_t>(word >> 24));
        }
    }
    return pixels;
}

} // namespace platform
