#pragma once

// A shared module of ours, loaded (through GModule) when first needed rather than linked, so a process
// that never needs what it wraps never maps the libraries behind it (the web, media, network and crypto
// engines) and the program's start does not wait for them. Each module exports one function that answers
// a table of the functions its caller needs; the table starts with its own size, and a module whose table
// has another size (a stale module from another build) is refused rather than called through a wrong
// layout.
//
// Loading is thread-safe, takes the locks in the order GTK and GIO load their own modules in, and happens
// once per module; a module that is missing or broken is an error value with the reason (and where it
// was looked for), said once in the log, never a crash, and loading it is not retried. A loaded module is
// never closed: what it made and its threads live as long as the process. The module is looked for next
// to the program (`../lib/` from its executable), then in the folders the dynamic loader searches for the
// program (its run path, which the build gives test programs); or, in tests, in one folder set for them.

#include "platform/foundation/ErrorOr.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

// A table's member for a function of the library behind the module, and the module's entry for it, from a
// list of the functions' names: X(name) for each.
#define TPC_MODULE_FUNCTION_MEMBER(name) decltype(&::name) name;
#define TPC_MODULE_FUNCTION_ADDRESS(name) &::name,

namespace platform {

class SharedModule {
public:
    struct Description {
        const char* fileName;
        // The function the module exports, answering its table of `tableSize` bytes.
        const char* entryPoint;
        std::size_t tableSize;
        // How errors and the log name the module ("The web engine module "), and their domain.
        const char* what;
        const char* errorDomain;
    };
    // Constant: each module is a `constinit` object of its caller's, made before any thread can ask for it
    // and never destroyed.
    constexpr explicit SharedModule(Description description) : m_description(description) {}
    SharedModule(const SharedModule&) = delete;
    SharedModule& operator=(const SharedModule&) = delete;

    // Loads the module on first call (on the calling thread) and answers its table, or why it cannot be had.
    ErrorOr<const void*> load();
    // The table, without loading the module or waiting for a load under way; null until loaded.
    const void* loadedTable() const { return m_table.load(std::memory_order_acquire); }
    // The table of the module already loaded; asking before a load succeeded is a programmer error.
    const void* table() const;

private:
    ErrorOr<const void*> open() const;

    const Description m_description;
    std::once_flag m_loadOnce;
    // Never destroyed, like the module: threads may still read it while the process exits.
    ErrorOr<const void*>* m_result{nullptr};
    std::atomic<const void*> m_table{nullptr};
};

// The folders the program's own modules and helper programs are looked for in, in order: `../lib/` from
// the executable, then the folders the dynamic loader searches for the program itself (LD_LIBRARY_PATH,
// its run path, the system's).
std::vector<std::filesystem::path> programFolders();
// The file in the first folder that has it; the error (in `errorDomain`) names the file, as `what` calls
// it, and where it was looked for.
ErrorOr<std::filesystem::path> findFileInFolders(const std::vector<std::filesystem::path>& folders,
                                                 const std::string& fileName, const std::string& what,
                                                 const char* errorDomain);

// Looks for every module in `folder` only, for tests of a missing or broken module; before the first load.
void setSharedModuleFolderForTesting(std::filesystem::path folder);
const std::filesystem::path& sharedModuleFolderForTesting();

} // namespace platform
