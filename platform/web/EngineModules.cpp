#include "platform/web/EngineModules.h"

#include <dlfcn.h>
#include <glib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {

namespace {

constexpr const char* errorDomain = "TPCWebEngineErrorDomain";

std::filesystem::path& folderForTesting()
{
    static std::filesystem::path folder;
    return folder;
}

// Where a module built or installed with this program sits: `../lib/` from the executable, as the app
// and the benchmarks are laid out in the build tree.
std::filesystem::path besideProgram(const char* fileName)
{
    if (!folderForTesting().empty())
        return folderForTesting() / fileName;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return executable.parent_path().parent_path() / "lib" / fileName;
}

template<typename Table> struct Module;
template<> struct Module<ScriptEngineFunctions> {
    static constexpr const char* fileName = "libtpc_script_engine.so";
    static constexpr const char* entryPoint = "tpc_script_engine_functions";
};
template<> struct Module<WebKitEngineFunctions> {
    static constexpr const char* fileName = "libtpc_webkit_engine.so";
    static constexpr const char* entryPoint = "tpc_webkit_engine_functions";
};

template<typename Table> std::atomic<const Table*> s_loaded{nullptr};

template<typename Table> ErrorOr<const Table*> openModule()
{
    const char* fileName = Module<Table>::fileName;
    auto beside = besideProgram(fileName);
    std::error_code error;
    // Otherwise the bare name searches the program's run path.
    bool besideOnly =
        !folderForTesting().empty() || (!beside.empty() && std::filesystem::exists(beside, error));
    std::string path = besideOnly ? beside.string() : fileName;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        return Error(errorDomain, 1,
                     "The web engine module " + std::string(fileName) + " could not be loaded (looked in " +
                         (beside.empty() ? std::string("no program folder") : beside.parent_path().string()) +
                         " and the program's run path): " + (reason ? reason : "unknown reason"));
    }
    using Entry = const Table* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, Module<Table>::entryPoint));
    const Table* table = entry ? entry() : nullptr;
    if (!table || table->size != sizeof(Table)) {
        dlclose(handle);
        return Error(errorDomain, 2,
                     "The web engine module " + path + " was not built with this program; rebuild it.");
    }
    // Never closed: engine objects and their threads live as long as the process.
    s_loaded<Table>.store(table, std::memory_order_release);
    return table;
}

template<typename Table> ErrorOr<const Table*> loadOnce()
{
    // Once per process: a module that failed keeps failing the same way, and says so once in the log.
    static const ErrorOr<const Table*> result = [] {
        auto opened = openModule<Table>();
        if (opened.isError())
            g_warning("%s", opened.error().localizedDescription().c_str());
        return opened;
    }();
    return result;
}

template<typename Table> const Table& loaded()
{
    const Table* table = s_loaded<Table>.load(std::memory_order_acquire);
    if (!table) {
        g_critical("A web engine was called before its module %s was loaded", Module<Table>::fileName);
        std::abort();
    }
    return *table;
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

void setEngineModuleFolderForTesting(std::filesystem::path folder)
{
    folderForTesting() = std::move(folder);
}

} // namespace platform
