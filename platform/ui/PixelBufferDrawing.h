// Draws a BGRA picture (a video frame, a GL view's pixels) into a rectangle, filtered, clipped to
// another (its view's bounds). Main thread only, as all drawing.
#pragma once

#include "platform/foundation/Geometry.h"

namespace platform {

class GraphicsContext;
struct PixelBuffer;

void drawPixelBuffer(GraphicsContext&, const PixelBuffer&, const Rect& target, const Rect& clip);

} // namespace platform
