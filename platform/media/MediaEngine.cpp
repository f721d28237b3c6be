#include "platform/media/MediaEngine.h"

#include <gst/gst.h>

namespace platform {

bool initializeMediaEngine()
{
    static const bool initialized = gst_init_check(nullptr, nullptr, nullptr);
    return initialized;
}

} // namespace platform
