#pragma once

// Starts GStreamer once for the process; answers whether it runs. Any thread. (Private to platform/media.)

namespace platform {

bool initializeMediaEngine();

} // namespace platform
