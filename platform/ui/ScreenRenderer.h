// Draws what the screen shows: the application's visible windows back to front and the status
// strip over them (the time, in the status bar's style, while it is shown). The window host draws
// through it; without a display it writes snapshots. Main thread only.
#pragma once

#include "platform/foundation/ErrorOr.h"

#include <filesystem>

typedef struct _cairo cairo_t;

namespace platform {

class ScreenRenderer {
public:
    // Draws at the context's origin, in points.
    static void render(cairo_t*);
    // The screen as a PNG at the screen's scale.
    static ErrorOr<void> snapshot(const std::filesystem::path&);
};

}
