// What a view draws into while the Renderer paints it: a Cairo context already translated, clipped
// and faded for that view, with a few drawing calls for views' own drawRect code. Lives for one
// draw call on the main thread.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/Color.h"

typedef struct _cairo cairo_t;

namespace platform {

class Image;

class GraphicsContext {
public:
    explicit GraphicsContext(cairo_t* context) : m_context(context) {}
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* cairo() const { return m_context; }

    void fillRect(const Rect&, const Color&);
    void strokeRect(const Rect&, const Color&, double lineWidth);
    void fillRoundedRect(const Rect&, double radius, const Color&);
    void fillEllipse(const Rect&, const Color&);
    // A straight line with round ends.
    void strokeLine(const Point& from, const Point& to, const Color&, double lineWidth);
    // Scales the image to fill the rectangle.
    void drawImage(const Image&, const Rect&, double alpha = 1.0);

private:
    cairo_t* m_context;
};

// Adds a rectangle with rounded corners (the radius limited to half the shorter side) to the path.
void addRoundedRectPath(cairo_t*, const Rect&, double radius);

} // namespace platform
