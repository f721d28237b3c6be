#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <map>

namespace platform {

namespace {

Error imageError(int64_t code, std::string description)
{
    return Error("platform.Image", code, std::move(description));
}

// gdk-pixbuf gives straight RGB(A) bytes; Cairo wants premultiplied native-endian ARGB words.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf)
{
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    int sourceStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* destination = cairo_image_surface_get_data(surface);
    int destinationStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const guint8* in = source + static_cast<size_t>(y) * sourceStride;
        auto* out = reinterpret_cast<uint32_t*>(destination + static_cast<size_t>(y) * destinationStride);
        for (int x = 0; x < width; ++x, in += channels) {
            uint32_t alpha = hasAlpha ? in[3] : 255;
            auto premultiply = [alpha](uint32_t value) { return (value * alpha + 127) / 255; };
            out[x] =
                (alpha << 24) | (premultiply(in[0]) << 16) | (premultiply(in[1]) << 8) | premultiply(in[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

ErrorOr<std::shared_ptr<const Image>> imageFromPixbuf(GdkPixbuf* pixbuf, GError* error,
                                                      const std::string& what, double scale)
{
    if (!pixbuf) {
        std::string message = what + " is not a readable image";
        if (error) {
            message += ": ";
            message += error->message;
            g_error_free(error);
        }
        return imageError(1, message);
    }
    cairo_surface_t* surface = surfaceFromPixbuf(pixbuf);
    g_object_unref(pixbuf);
    if (!surface)
        return imageError(2, what + " is too large to decode");
    return std::shared_ptr<const Image>(std::make_shared<Image>(surface, scale));
}

} // namespace

Image::Image(cairo_surface_t* adoptedSurface, double scale)
    : m_surface(adoptedSurface), m_scale(scale > 0 ? scale : 1.0)
{
}

Image::~Image()
{
    cairo_surface_destroy(m_surface);
}

int Image::pixelWidth() const
{
    return cairo_image_surface_get_width(m_surface);
}

int Image::pixelHeight() const
{
    return cairo_image_surface_get_height(m_surface);
}

ErrorOr<std::vector<std::uint8_t>> Image::PNGRepresentation() const
{
    std::vector<std::uint8_t> bytes;
    auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::vector<std::uint8_t>*>(closure)->insert(
            static_cast<std::vector<std::uint8_t>*>(closure)->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_status_t status = cairo_surface_write_to_png_stream(m_surface, append, &bytes);
    if (status != CAIRO_STATUS_SUCCESS)
        return imageError(status, cairo_status_to_string(status));
    return bytes;
}

Size Image::size() const
{
    return {pixelWidth() / m_scale, pixelHeight() / m_scale};
}

ErrorOr<std::shared_ptr<const Image>> Image::createWithContentsOfFile(const std::filesystem::path& path)
{
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    double scale = path.stem().string().ends_with("@2x")   ? 2.0
                   : path.stem().string().ends_with("@3x") ? 3.0
                                                           : 1.0;
    return imageFromPixbuf(pixbuf, error, path.string(), scale);
}

ErrorOr<std::shared_ptr<const Image>> Image::createWithData(std::string_view bytes, double scale)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
    bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf)
        g_object_ref(pixbuf);
    g_object_unref(loader);
    return imageFromPixbuf(pixbuf, error, "the data", scale);
}

std::shared_ptr<const Image> Image::createFilled(Size size, uint32_t argb)
{
    int width = std::max(1, static_cast<int>(size.width));
    int height = std::max(1, static_cast<int>(size.height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* context = cairo_create(surface);
    cairo_set_source_rgba(context, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    cairo_paint(context);
    cairo_destroy(context);
    return std::make_shared<Image>(surface, 1.0);
}

std::shared_ptr<const Image> Image::named(const std::string& name)
{
    MAIN_THREAD_ONLY();
    if (name.empty())
        return nullptr;
    const Bundle& bundle = Bundle::main();
    // Keyed by bundle folder as well, since tests swap the main bundle.
    static std::map<std::pair<std::string, std::string>, std::shared_ptr<const Image>> cache;
    auto key = std::pair{bundle.resourcePath().string(), name};
    if (auto found = cache.find(key); found != cache.end())
        return found->second;

    std::optional<std::filesystem::path> path;
    if (std::filesystem::path(name).has_extension())
        path = bundle.pathForResource(name, "");
    for (const char* type : {"png", "jpg", "jpeg", "gif"}) {
        if (path)
            break;
        if (std::string_view(type) == "png")
            path = bundle.pathForResource(name + "@2x", type);
        if (!path)
            path = bundle.pathForResource(name, type);
    }
    if (!path)
        return nullptr;
    auto image = createWithContentsOfFile(*path);
    if (image.isError())
        return nullptr;
    cache.emplace(key, image.value());
    return image.releaseValue();
}

} // namespace platform
