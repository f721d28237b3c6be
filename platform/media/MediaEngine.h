#pragma once

// What the players share of GStreamer. Any thread. (Private to platform/media.)

#include <string>

typedef struct _GstMessage GstMessage;

namespace platform {

// Starts GStreamer once for the process; answers whether it runs.
bool initializeMediaEngine();

// The text of an error message of a pipeline's bus.
std::string errorMessageText(GstMessage*);

// Flags of playbin's "flags" property that the players turn off.
constexpr int playbinFlagVideo = 1 << 0;
constexpr int playbinFlagText = 1 << 2;

} // namespace platform
