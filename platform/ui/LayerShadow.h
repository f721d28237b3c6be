// Draws a layer's shadow: the shape of its bounds (rounded by the corner radius), moved by the
// shadow offset and blurred by the shadow radius, in the shadow colour at the shadow opacity.
// The blur is close to a Gaussian (three box-blur passes each way over an alpha mask at the drawing's
// pixel density); masks are kept in a small cache keyed by size, corner, radius and density, since
// the cells of a list share them. Used by the Renderer; main thread only.
#pragma once

#include "platform/foundation/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

class Layer;

class LayerShadow {
public:
    // Draws under whatever is drawn next; `bounds` in the context's user space.
    static void draw(cairo_t*, const Layer&, const Rect& bounds);

    static size_t cachedMaskCountForTesting();
};

} // namespace platform
