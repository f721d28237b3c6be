// The media engine's module: built as a shared module of its own and linked with GStreamer.
#include "platform/media/MediaEngine.h"

extern "C" __attribute__((visibility("default"))) const platform::MediaEngineFunctions*
tpc_media_engine_functions()
{
    static const platform::MediaEngineFunctions functions{
        sizeof(platform::MediaEngineFunctions), TPC_MEDIA_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_ADDRESS)};
    return &functions;
}
