#include "platform/media/MediaEngine.h"

#include <gst/gst.h>

namespace platform {

bool initializeMediaEngine()
{
    static const bool initialized = gst_init_check(nullptr, nullptr, nullptr);
    return initialized;
}

std::string errorMessageText(GstMessage* message)
{
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

} // namespace platform
