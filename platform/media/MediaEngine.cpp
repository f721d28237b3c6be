/*
 * Holds the shared module that carries GStreamer and hands out its table of functions.
 * initializeMediaEngine loads the module and runs gst_init_check once for the process, keeping the
 * answer, so a failed load is never tried again. mediaEngine takes for granted that this
 * succeeded.
 */
#include "platform/media/MediaEngine.h"

namespace platform {

namespace {

constinit SharedModule s_module({"libtpc_media_engine.so", "tpc_media_engine_functions",
                                 sizeof(MediaEngineFunctions), "The media engine module ",
                                 "TPCMediaEngineErrorDomain"});

} // namespace

bool initializeMediaEngine()
{
    static const bool initialized = [] {
        auto engine = s_module.load();
        if (engine.isError())
            return false;
        return static_cast<const MediaEngineFunctions*>(engine.value())
                   ->gst_init_check(nullptr, nullptr, nullptr) != FALSE;
    }();
    return initialized;
}

const MediaEngineFunctions& mediaEngine()
{
    return *static_cast<const MediaEngineFunctions*>(s_module.table());
}

std::string errorMessageText(GstMessage* message)
{
    GError* error = nullptr;
    mediaEngine().gst_message_parse_error(message, &error, nullptr);
    // A message that yields no GError gives a fixed text; g_clear_error frees the error and sets
    // the pointer back to null.
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

} // namespace platform
