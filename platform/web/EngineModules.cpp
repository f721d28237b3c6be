/*
 * Binds each engine's function table to its own SharedModule and answers it to callers. The
 * module<Table>() specializations pick the module from the table type alone; loadOnce passes on
 * the module's load result cast to that table, and loaded casts the table of a module already
 * loaded. The script host program is looked for with the same error domain as the modules.
 */
#include "platform/web/EngineModules.h"

#include "platform/foundation/SharedModule.h"

namespace platform {

namespace {

constexpr const char* errorDomain = "TPCWebEngineErrorDomain";
constexpr const char* what = "The web engine module ";

// constinit makes both modules statically initialized, so they exist before any other static
// initializer could ask for a table.
constinit SharedModule s_scriptEngine({"libtpc_script_engine.so", "tpc_script_engine_functions",
                                       sizeof(ScriptEngineFunctions), what, errorDomain});
constinit SharedModule s_webKitEngine({"libtpc_webkit_engine.so", "tpc_webkit_engine_functions",
                                       sizeof(WebKitEngineFunctions), what, errorDomain});

// Declared only, so a table type without a specialization below fails at link time.
template<typename Table> SharedModule& module();
template<> SharedModule& module<ScriptEngineFunctions>()
{
    return s_scriptEngine;
}
template<> SharedModule& module<WebKitEngineFunctions>()
{
    return s_webKitEngine;
}

template<typename Table> ErrorOr<const Table*> loadOnce()
{
    // TRY returns a failed load's error unchanged; only a successful load's untyped table is cast.
    return static_cast<const Table*>(TRY(module<Table>().load()));
}

template<typename Table> const Table& loaded()
{
    return *static_cast<const Table*>(module<Table>().table());
}

} // namespace

ErrorOr<const ScriptEngineFunctions*> loadScriptEngine()
{
    return loadOnce<ScriptEngineFunctions>();
}

ErrorOr<const WebKitEngineFunctions*> loadWebKitEngine()
{
    return loadOnce<WebKitEngineFunctions>();
}

const ScriptEngineFunctions& scriptEngine()
{
    return loaded<ScriptEngineFunctions>();
}

const WebKitEngineFunctions& webKitEngine()
{
    return loaded<WebKitEngineFunctions>();
}

bool isWebKitEngineLoaded()
{
    return module<WebKitEngineFunctions>().loadedTable() != nullptr;
}

void setEngineModuleFolderForTesting(std::filesystem::path folder)
{
    setSharedModuleFolderForTesting(std::move(folder));
}

const std::filesystem::path& engineModuleFolderForTesting()
{
    return sharedModuleFolderForTesting();
}

ErrorOr<std::filesystem::path> scriptHostProgram()
{
    return findFileInFolders(programFolders(), "tpc-script-host", "The script host ", errorDomain);
}

} // namespace platform
