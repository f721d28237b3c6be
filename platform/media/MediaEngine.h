#pragma once

// What the players share of GStreamer. Any thread. (Private to platform/media.)

#include <string>

typedef struct _GstMessage GstMessage;

namespace platform {

// Starts GStreamer once for the process; answers whether it runs.
bool initializeMediaEngine();

// The text of an error message of a pipeline's bus.
std::string errorMessageText(GstMessage*);

} // namespace platform
