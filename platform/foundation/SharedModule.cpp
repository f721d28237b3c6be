#include "platform/foundation/SharedModule.h"

#include <dlfcn.h>
#include <glib.h>
#include <gmodule.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace platform {

namespace {

std::filesystem::path& folderForTesting()
{
    static std::filesystem::path folder;
    return folder;
}

std::string joined(const std::vector<std::filesystem::path>& folders)
{
    std::string text;
    for (const auto& folder : folders)
        text += (text.empty() ? "" : ", ") + folder.string();
    return text.empty() ? "nowhere" : text;
}

// The folders a module is looked for in: only the one set for testing, if any, else the program's.
std::vector<std::filesystem::path> moduleFolders()
{
    if (!folderForTesting().empty())
        return {folderForTesting()};
    return programFolders();
}

} // namespace

// Modules are namespace-scope objects that threads may still use while the process exits.
static_assert(std::is_trivially_destructible_v<SharedModule>);

ErrorOr<const void*> SharedModule::load()
{
    std::call_once(m_loadOnce, [this] {
        m_result = new ErrorOr<const void*>(open());
        if (m_result->isError())
            g_warning("%s", m_result->error().localizedDescription().c_str());
        else
            m_table.store(m_result->value(), std::memory_order_release);
    });
    return *m_result;
}

const void* SharedModule::table() const
{
    const void* table = loadedTable();
    if (!table) {
        g_critical("%s%s was called before it was loaded", m_description.what, m_description.fileName);
        std::abort();
    }
    return table;
}

ErrorOr<const void*> SharedModule::open() const
{
    const auto& [fileName, entryPoint, tableSize, what, errorDomain] = m_description;
    std::string path = TRY(findFileInFolders(moduleFolders(), fileName, what, errorDomain)).string();
    // Through GModule rather than dlopen itself: GTK and GIO load their modules holding GModule's lock, then
    // the dynamic loader's, and a library's constructor may call GModule while the loader's lock is held
    // (libsoup's does). A module loaded with plain dlopen on a warm-up thread while the main thread starts
    // GTK would take the two locks in the other order and could deadlock with it.
    GModule* handle = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
    if (!handle) {
        const char* reason = g_module_error();
        return Error(errorDomain, 1,
                     what + path + " could not be loaded: " + (reason ? reason : "no reason given"));
    }
    // Every table starts with its size.
    using Entry = const std::size_t* (*)();
    gpointer entry = nullptr;
    const std::size_t* table =
        g_module_symbol(handle, entryPoint, &entry) && entry ? reinterpret_cast<Entry>(entry)() : nullptr;
    if (!table || *table != tableSize) {
        g_module_close(handle);
        return Error(errorDomain, 2, what + path + " was not built with this program; rebuild it.");
    }
    return static_cast<const void*>(table);
}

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

ErrorOr<std::filesystem::path> findFileInFolders(const std::vector<std::filesystem::path>& folders,
                                                 const std::string& fileName, const std::string& what,
                                                 const char* errorDomain)
{
    std::error_code error;
    auto found = std::ranges::find_if(
        folders, [&](const auto& folder) { return std::filesystem::exists(folder / fileName, error); });
    if (found == folders.end())
        return Error(errorDomain, 1, what + fileName + " was not found (looked in " + joined(folders) + ").");
    return *found / fileName;
}

void setSharedModuleFolderForTesting(std::filesystem::path folder)
{
    folderForTesting() = std::move(folder);
}

const std::filesystem::path& sharedModuleFolderForTesting()
{
    return folderForTesting();
}

} // namespace platform
