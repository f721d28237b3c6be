#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <atomic>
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

std::atomic<uint64_t> s_maximumPixelCount{Image::kDefaultMaximumPixelCount};

bool exceedsPixelCap(int width, int height)
{
    return width > 0 && height > 0 &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > Image::maximumPixelCount();
}

std::string pixelCapText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
           std::to_string(Image::maximumPixelCount()) + " allowed";
}

// Told the size as soon as the header is read, before any pixel is allocated: a size of 0 × 0 makes
// every loader give up with an error.
void refuseOversizedImage(GdkPixbufLoader* loader, int width, int height, gpointer oversized)
{
    if (!exceedsPixelCap(width, height))
        return;
    *static_cast<std::pair<int, int>*>(oversized) = {width, height};
    gdk_pixbuf_loader_set_size(loader, 0, 0);
}

constexpr std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::string_view jpegStart("\xff\xd8", 2);
constexpr std::string_view gifStart("GIF8", 4);

// gdk-pixbuf makes a picture of whatever part of a PNG or JPEG file arrived, filling the rest: a file
// cut short must end in its format's end marker to count as whole. A PNG ends with its IEND chunk
// (CRC included); a JPEG has its end-of-image marker after the last start of scan (inside the scan
// data a 0xFF byte is always followed by 0x00 or a restart marker, so neither marker can occur there
// by chance). GIF's own decoder reports a cut file.
bool isCutShort(std::string_view bytes)
{
    constexpr std::string_view pngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    if (bytes.starts_with(pngSignature))
        return bytes.find(pngEnd, pngSignature.size()) == std::string_view::npos;
    if (!bytes.starts_with(jpegStart))
        return false;
    std::size_t lastScan = bytes.rfind(std::string_view("\xff\xda", 2));
    return lastScan == std::string_view::npos ||
           bytes.find(std::string_view("\xff\xd9", 2), lastScan) == std::string_view::npos;
}

// The most bytes a file of an image within the pixel cap can take: eight a pixel (16-bit RGBA stored
// without compression) and a megabyte of headers. A larger file is refused before it is read.
uint64_t maximumFileBytes()
{
    constexpr uint64_t headerBytes = 1 << 20;
    uint64_t pixels = Image::maximumPixelCount();
    if (pixels > (UINT64_MAX - headerBytes) / 8)
        return UINT64_MAX;
    return pixels * 8 + headerBytes;
}

// The loader for the format the bytes begin with, so it need not guess the type from the content;
// gdk-pixbuf's own guess when they begin with none of these.
GdkPixbufLoader* loaderFor(std::string_view bytes)
{
    const char* type = bytes.starts_with(pngSignature) ? "png"
                       : bytes.starts_with(jpegStart)  ? "jpeg"
                       : bytes.starts_with(gifStart)   ? "gif"
                                                       : nullptr;
    if (type) {
        if (GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr))
            return loader;
    }
    return gdk_pixbuf_loader_new();
}

// Decodes a whole image file's bytes; `what` names them in errors.
ErrorOr<std::shared_ptr<const Image>> decode(std::string_view bytes, double scale, const std::string& what)
{
    if (isCutShort(bytes))
        return imageError(4, what + " ends before the end of its image");
    GdkPixbufLoader* loader = loaderFor(bytes);
    std::pair<int, int> oversized{0, 0};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(refuseOversizedImage), &oversized);
    GError* error = nullptr;
    bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
    bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf)
        g_object_ref(pixbuf);
    g_object_unref(loader);
    if (oversized.first > 0) {
        if (error)
            g_error_free(error);
        return imageError(3, what + " has " + pixelCapText(oversized.first, oversized.second));
    }
    return imageFromPixbuf(pixbuf, error, what, scale);
}

} // namespace

uint64_t Image::maximumPixelCount()
{
    return s_maximumPixelCount.load();
}

void Image::setMaximumPixelCount(uint64_t pixels)
{
    s_maximumPixelCount.store(pixels);
}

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
    // Read once and decoded once: asking the file's size of gdk-pixbuf first would decode it twice.
    std::error_code error;
    uintmax_t bytes = std::filesystem::file_size(path, error);
    if (!error && bytes > maximumFileBytes())
        return imageError(3, path.string() + " has " + std::to_string(bytes) +
                                 " bytes, more than an image of " + std::to_string(maximumPixelCount()) +
                                 " pixels needs");
    auto contents = readFile(path);
    if (contents.isError())
        return imageError(1, path.string() +
                                 " is not a readable image: " + contents.error().localizedDescription());
    double scale = path.stem().string().ends_with("@2x")   ? 2.0
                   : path.stem().string().ends_with("@3x") ? 3.0
                                                           : 1.0;
    return decode(*contents, scale, path.string());
}

ErrorOr<std::shared_ptr<const Image>> Image::createWithData(std::string_view bytes, double scale)
{
    return decode(bytes, scale, "the data");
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
