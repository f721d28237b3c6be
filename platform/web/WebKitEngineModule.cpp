// The WebKit module: built as a shared module of its own and linked with WebKitGTK.
#include "platform/web/EngineModules.h"

extern "C" __attribute__((visibility("default"))) const platform::WebKitEngineFunctions*
tpc_webkit_engine_functions()
{
    static const platform::WebKitEngineFunctions functions{
        sizeof(platform::WebKitEngineFunctions), TPC_WEBKIT_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_ADDRESS)};
    return &functions;
}
