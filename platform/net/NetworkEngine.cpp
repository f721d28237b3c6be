#include "platform/net/NetworkEngine.h"

namespace platform {

namespace {

SharedModule& module()
{
    static SharedModule module({"libtpc_network_engine.so", "tpc_network_engine_functions",
                                sizeof(NetworkEngineFunctions), "The network engine module ",
                                "TPCNetworkEngineErrorDomain"});
    return module;
}

} // namespace

ErrorOr<const NetworkEngineFunctions*> loadNetworkEngine()
{
    return static_cast<const NetworkEngineFunctions*>(TRY(module().load()));
}

const NetworkEngineFunctions& networkEngine()
{
    return *static_cast<const NetworkEngineFunctions*>(module().table());
}

const NetworkEngineFunctions* loadedNetworkEngine()
{
    return static_cast<const NetworkEngineFunctions*>(module().loadedTable());
}

} // namespace platform
