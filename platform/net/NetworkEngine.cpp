/*
 * One SharedModule holds the engine module's file name, exported symbol, table size and error
 * wording; the three functions cast its table to NetworkEngineFunctions and differ only in whether
 * they load it, assume it loaded, or just look.
 */
#include "platform/net/NetworkEngine.h"

namespace platform {

namespace {

// constinit initialises the module at compile time, so any static initialiser may call these
// functions without an ordering hazard.
constinit SharedModule s_module({"libtpc_network_engine.so", "tpc_network_engine_functions",
                                 sizeof(NetworkEngineFunctions), "The network engine module ",
                                 "TPCNetworkEngineErrorDomain"});

} // namespace

ErrorOr<const NetworkEngineFunctions*> loadNetworkEngine()
{
    return static_cast<const NetworkEngineFunctions*>(TRY(s_module.load()));
}

const NetworkEngineFunctions& networkEngine()
{
    return *static_cast<const NetworkEngineFunctions*>(s_module.table());
}

const NetworkEngineFunctions* loadedNetworkEngine()
{
    return static_cast<const NetworkEngineFunctions*>(s_module.loadedTable());
}

} // namespace platform
