// The moment, on the run loop's clock, at which running animations are drawn. Within a window's frame
// it is the moment the frame began, so whatever is placed or drawn in that frame (the window's views and
// the pages laid over them) shows the same point of an animation, however long the frame takes to make;
// outside a frame it is now. Main thread only.
#pragma once

#include <cstdint>

namespace platform {

int64_t drawingTimeMilliseconds();

// For the window host: from the start of each frame of its window to that frame's end.
void beginDrawingFrame();
void endDrawingFrame();

} // namespace platform
