// A decoded bitmap (PNG, JPEG or GIF through gdk-pixbuf) with its size in points. Immutable and
// shared: many image views may show one image. Drawn on the main thread; decoding a file or bytes
// (createWithContentsOfFile, createWithData) may happen on any thread. An image with more pixels than
// maximumPixelCount() is refused before its pixels are allocated (a file too large to hold no more, before
// it is read), and bytes or files cut short are refused rather than decoded into a partly filled picture.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Image {
public:
    // Looks the name up in the main bundle: "name" as given when it has an extension, else
    // "name@2x.png", "name.png", "name.jpg", "name.jpeg", "name.gif". Null when there is none or it
    // does not decode. Decoded images are cached by name.
    static std::shared_ptr<const Image> named(const std::string& name);
    static ErrorOr<std::shared_ptr<const Image>> createWithContentsOfFile(const std::filesystem::path&);
    static ErrorOr<std::shared_ptr<const Image>> createWithData(std::string_view bytes, double scale = 1.0);
    // The largest image decoded, in pixels: a setting, generous by default (an 8192 × 8192 picture).
    // Any thread may read or change it.
    static constexpr uint64_t kDefaultMaximumPixelCount = 8192ull * 8192ull;
    static uint64_t maximumPixelCount();
    static void setMaximumPixelCount(uint64_t pixels);
    // A solid image, for tests and placeholders.
    static std::shared_ptr<const Image> createFilled(Size, uint32_t argb);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // In points: pixels divided by the scale (2 for an "@2x" file).
    Size size() const;
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;

    // The bitmap encoded as a PNG file's bytes.
    ErrorOr<std::vector<std::uint8_t>> PNGRepresentation() const;

    // Premultiplied ARGB32, for drawing code.
    cairo_surface_t* surface() const { return m_surface; }

    explicit Image(cairo_surface_t* adoptedSurface, double scale);

private:
    cairo_surface_t* m_surface;
    double m_scale;
};

} // namespace platform
