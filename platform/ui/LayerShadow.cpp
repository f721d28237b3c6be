#include "platform/ui/LayerShadow.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// A mask never grows past this many pixels a side; a longer side is blurred at a lower density
// and scaled up, which a blur hides.
constexpr double MaximumMaskSide = 2048;
// Masks kept, and the memory they may hold together.
constexpr size_t MaximumCachedMasks = 48;
constexpr size_t MaximumCachedBytes = 24 * 1024 * 1024;

struct MaskKey {
    double width;
    double height;
    double cornerRadius;
    double blurRadius;
    double densityX;
    double densityY;
    bool operator==(const MaskKey&) const = default;
};

struct CachedMask {
    MaskKey key;
    cairo_surface_t* surface;
    // Pixels of blur around the shape, left and right, and above and below.
    int paddingX;
    int paddingY;
    uint64_t lastUse;
};

struct MaskCache {
    std::vector<CachedMask> masks;
    size_t bytes{0};
    uint64_t clock{0};
};

// Never destroyed: the surfaces would otherwise be freed after cairo's own statics at exit.
MaskCache& cache()
{
    static auto* masks = new MaskCache;
    return *masks;
}

size_t byteSize(cairo_surface_t* surface)
{
    return static_cast<size_t>(cairo_image_surface_get_stride(surface)) *
           static_cast<size_t>(cairo_image_surface_get_height(surface));
}

// One box pass over `count` values `step` apart: each becomes the mean of the 2 × radius + 1 values
// around it, with nothing (zero) beyond the ends.
void boxBlurLine(unsigned char* values, int count, int step, int radius, std::vector<unsigned char>& scratch)
{
    scratch.resize(static_cast<size_t>(count));
    for (int index = 0; index < count; ++index)
        scratch[static_cast<size_t>(index)] = values[index * step];
    int width = 2 * radius + 1;
    int sum = 0;
    for (int index = 0; index < std::min(radius, count); ++index)
        sum += scratch[static_cast<size_t>(index)];
    for (int index = 0; index < count; ++index) {
        int entering = index + radius;
        int leaving = index - radius - 1;
        if (entering < count)
            sum += scratch[static_cast<size_t>(entering)];
        if (leaving >= 0)
            sum -= scratch[static_cast<size_t>(leaving)];
        values[index * step] = static_cast<unsigned char>((sum + width / 2) / width);
    }
}

// Three box passes each way come within a few percent of a Gaussian blur.
void blur(cairo_surface_t* surface, int boxRadiusX, int boxRadiusY)
{
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<unsigned char> scratch;
    for (int pass = 0; pass < 3 && boxRadiusX > 0; ++pass) {
        for (int row = 0; row < height; ++row)
            boxBlurLine(data + row * stride, width, 1, boxRadiusX, scratch);
    }
    for (int pass = 0; pass < 3 && boxRadiusY > 0; ++pass) {
        for (int column = 0; column < width; ++column)
            boxBlurLine(data + column, height, stride, boxRadiusY, scratch);
    }
    cairo_surface_mark_dirty(surface);
}

// The box radius whose three passes spread like a Gaussian with the given deviation (in pixels).
int boxRadiusFor(double deviation)
{
    return static_cast<int>(std::lround((std::sqrt(4 * deviation * deviation + 1) - 1) / 2));
}

void evictUntilFits(size_t incoming)
{
    MaskCache& masks = cache();
    while (!masks.masks.empty() &&
           (masks.masks.size() >= MaximumCachedMasks || masks.bytes + incoming > MaximumCachedBytes)) {
        auto oldest =
            std::min_element(masks.masks.begin(), masks.masks.end(), [](const auto& left, const auto& right) {
                return left.lastUse < right.lastUse;
            });
        masks.bytes -= byteSize(oldest->surface);
        cairo_surface_destroy(oldest->surface);
        masks.masks.erase(oldest);
    }
}

const CachedMask* maskFor(const MaskKey& key)
{
    MaskCache& masks = cache();
    ++masks.clock;
    for (CachedMask& mask : masks.masks) {
        if (mask.key == key) {
            mask.lastUse = masks.clock;
            return &mask;
        }
    }
    // The layer's radius is the blur's reach; a Gaussian with half of it as deviation fades out there.
    int boxRadiusX = boxRadiusFor(key.blurRadius / 2 * key.densityX);
    int boxRadiusY = boxRadiusFor(key.blurRadius / 2 * key.densityY);
    int paddingX = 3 * boxRadiusX + 2;
    int paddingY = 3 * boxRadiusY + 2;
    int width = static_cast<int>(std::ceil(key.width * key.densityX)) + 2 * paddingX;
    int height = static_cast<int>(std::ceil(key.height * key.densityY)) + 2 * paddingY;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* context = cairo_create(surface);
    cairo_translate(context, paddingX, paddingY);
    cairo_scale(context, key.densityX, key.densityY);
    addRoundedRectPath(context, Rect(0, 0, key.width, key.height), key.cornerRadius);
    cairo_set_source_rgba(context, 0, 0, 0, 1);
    cairo_fill(context);
    cairo_destroy(context);
    blur(surface, boxRadiusX, boxRadiusY);

    evictUntilFits(byteSize(surface));
    masks.bytes += byteSize(surface);
    masks.masks.push_back({key, surface, paddingX, paddingY, masks.clock});
    return &masks.masks.back();
}

// Pixels per point where the context draws: its transform's scale and its surface's density.
double densityOf(cairo_t* context)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    double deviceX = 1, deviceY = 1;
    cairo_surface_get_device_scale(cairo_get_target(context), &deviceX, &deviceY);
    double density =
        std::sqrt(std::abs(matrix.xx * matrix.yy - matrix.xy * matrix.yx)) * std::max(deviceX, deviceY);
    if (!std::isfinite(density) || density <= 0)
        return 1.0;
    // In quarter steps, rounded up: a view scaling through an animation reuses a few masks instead
    // of blurring a new one every frame.
    return std::clamp(std::ceil(density * 4) / 4, 0.25, 8.0);
}

} // namespace

void LayerShadow::draw(cairo_t* context, const Layer& layer, const Rect& bounds)
{
    MAIN_THREAD_ONLY();
    if (!layer.hasShadow() || !bounds.isFinite() || bounds.width() <= 0 || bounds.height() <= 0)
        return;
    Rect shape = bounds.offsetBy(layer.shadowOffset().width, layer.shadowOffset().height);
    const Color& color = layer.shadowColor();
    cairo_save(context);
    cairo_set_source_rgba(context, color.red(), color.green(), color.blue(),
                          color.alpha() * layer.shadowOpacity());
    double density = densityOf(context);
    // The cap counts the blur's padding around the shape too.
    double padding = 3 * layer.shadowRadius();
    double densityX = std::min(density, MaximumMaskSide / (shape.width() + padding));
    double densityY = std::min(density, MaximumMaskSide / (shape.height() + padding));
    const CachedMask* mask = maskFor(
        {shape.width(), shape.height(), layer.cornerRadius(), layer.shadowRadius(), densityX, densityY});
    if (!mask) {
        cairo_new_path(context);
        addRoundedRectPath(context, shape, layer.cornerRadius());
        cairo_fill(context);
        cairo_restore(context);
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask->surface);
    // From the context's user space to the mask's pixels.
    cairo_matrix_t toMask;
    cairo_matrix_init(&toMask, densityX, 0, 0, densityY, mask->paddingX - shape.x() * densityX,
                      mask->paddingY - shape.y() * densityY);
    cairo_pattern_set_matrix(pattern, &toMask);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    cairo_mask(context, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(context);
}

size_t LayerShadow::cachedMaskCountForTesting()
{
    return cache().masks.size();
}

} // namespace platform
