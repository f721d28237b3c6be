// Draws a view tree with Cairo and Pango: backgrounds, corner radii, borders, shadows, clipping,
// alpha and transforms, then each view's own drawRect content and its subviews back to front.
// The window host draws through render(); snapshot() writes a PNG without any display.
// Main thread only (it lays the tree out first).
#pragma once

#include "platform/foundation/ErrorOr.h"

#include <filesystem>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform {

class Image;
class View;

class Renderer {
public:
    // Lays the tree out if needed and draws the view in its own bounds coordinates: the context's
    // current origin is the top-left of the view's bounds. The view's own transform and frame are
    // not applied (it is the root of what is drawn); its subviews' are.
    static void render(View&, cairo_t*);
    // What of the tree a pass draws: below native content (everything but the views drawn above it)
    // or above it (only those views, where the tree puts them). render() draws both.
    enum class Pass { BelowNativeContent, AboveNativeContent };
    static void render(View&, cairo_t*, Pass);
    // A picture of native content (a web page its engine drew outside the tree) and the view it shows in.
    struct NativeContentPicture {
        const View* view;
        std::shared_ptr<const Image> picture;
    };
    // A bitmap of the view at the given scale (pixels per point), with each native content picture
    // drawn over its view's place between the passes below and above native content, as the window
    // shows them.
    static std::shared_ptr<const Image> renderToImage(View&, double scale = 1.0,
                                                      const std::vector<NativeContentPicture>& = {});
    // Writes renderToImage as a PNG file.
    static ErrorOr<void> snapshot(View&, const std::filesystem::path&, double scale = 1.0);
};

} // namespace platform
