// The network engine's module: built as a shared module of its own and linked with libsoup.
#include "platform/net/NetworkEngine.h"

extern "C" __attribute__((visibility("default"))) const platform::NetworkEngineFunctions*
tpc_network_engine_functions()
{
    static const platform::NetworkEngineFunctions functions{
        sizeof(platform::NetworkEngineFunctions), TPC_NETWORK_ENGINE_FUNCTIONS(TPC_MODULE_FUNCTION_ADDRESS)};
    return &functions;
}
