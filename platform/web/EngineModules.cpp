#include "platform/web/EngineModules.h"

#include <dlfcn.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr const char* errorDomain = "TPCWebEngineErrorDomain";

std::filesystem::path& folderForTesting()
{
    static std::filesystem::path folder;
    return folder;
}

// The folders the program's own libraries and helpers are looked for in, in order: `../lib/` from the
// executable (the app and the benchmarks in the build tree), then the folders the dynamic loader searches
// for the program itself (LD_LIBRARY_PATH, the run path the build gives test programs, the system's).
// That list is read rather than left to dlopen, since under a sanitizer dlopen searches on behalf of the
// sanitizer's library, not of the program.
std::vector<std::filesystem::path> programFolders()
{
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    if (auto executable = std::filesystem::read_symlink("/proc/self/exe", error); !error)
        folders.push_back(executable.parent_path().parent_path() / "lib");
    void* program = dlopen(nullptr, RTLD_LAZY);
    if (!program)
        return folders;
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::unique_ptr<Dl_serinfo, decltype(&std::free)> info(
            static_cast<Dl_serinfo*>(std::malloc(size.dls_size)), &std::free);
        if (info && dlinfo(program, RTLD_DI_SERINFOSIZE, info.get()) == 0 &&
            dlinfo(program, RTLD_DI_SERINFO, info.get()) == 0) {
            for (unsigned index = 0; index < info->dls_cnt; ++index)
                folders.emplace_back(info->dls_serpath[index].dls_name);
        }
    }
    dlclose(program);
    return folders;
}

// The folders a module is looked for in: only the one set for testing, if any, else the program's.
std::vector<std::filesystem::path> moduleFolders()
{
    if (!folderForTesting().empty())
        return {folderForTesting()};
    return programFolders();
}

std::string joined(const std::vector<std::filesystem::path>& folders)
{
    std::string text;
    for (const auto& folder : folders)
        text += (text.empty() ? "" : ", ") + folder.string();
    return text.empty() ? "nowhere" : text;
}

// The file in the first folder that has it; the error names the file, as `what` calls it, and where it was
// looked for.
ErrorOr<std::filesystem::path> findFile(const std::vector<std::filesystem::path>& folders,
                                        const std::string& fileName, const std::string& what)
{
    std::error_code error;
    auto found = std::ranges::find_if(
        folders, [&](const auto& folder) { return std::filesystem::exists(folder / fileName, error); });
    if (found == folders.end())
        return Error(errorDomain, 1, what + fileName + " was not found (looked in " + joined(folders) + ").");
    return *found / fileName;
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
    std::string path =
        TRY(findFile(moduleFolders(), Module<Table>::fileName, "The web engine module ")).string();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        return Error(errorDomain, 1,
                     "The web engine module " + path +
                         " could not be loaded: " + (reason ? reason : "no reason given"));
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
    // Never destroyed, like the module: script threads may still read it while the process exits.
    static const auto* result = new ErrorOr<const Table*>([] {
        auto opened = openModule<Table>();
        if (opened.isError())
            g_warning("%s", opened.error().localizedDescription().c_str());
        return opened;
    }());
    return *result;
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

bool isWebKitEngineLoaded()
{
    return s_loaded<WebKitEngineFunctions>.load(std::memory_order_acquire) != nullptr;
}

void setEngineModuleFolderForTesting(std::filesystem::path folder)
{
    folderForTesting() = std::move(folder);
}

const std::filesystem::path& engineModuleFolderForTesting()
{
    return folderForTesting();
}

ErrorOr<std::filesystem::path> scriptHostProgram()
{
    return findFile(programFolders(), "tpc-script-host", "The script host ");
}

} // namespace platform
