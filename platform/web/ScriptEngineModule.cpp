// The script engine module: built as a shared module of its own and linked with JavaScriptCore alone,
// so running a hidden page never maps WebKitGTK.
#include "platform/web/EngineModules.h"

extern "C" __attribute__((visibility("default"))) const platform::ScriptEngineFunctions*
tpc_script_engine_functions()
{
    static const platform::ScriptEngineFunctions functions{
        sizeof(platform::ScriptEngineFunctions), TPC_SCRIPT_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_ADDRESS)};
    return &functions;
}
