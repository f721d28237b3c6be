#pragma once

// A process of its own that holds a folder named after it in the given folder, as a running app holds
// its own cache folder (DVAProcessCacheDirectoryURL), until it goes; the folder has a file of the given
// name in it, whose text is "running". Only plain system calls run in the child. Test support
// (ads_foundation_testsupport); one thread.

#include "platform/foundation/FileManager.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ads {

class DVAFolderHoldingProcess {
public:
    DVAFolderHoldingProcess(const std::filesystem::path& parent, const std::string& fileName)
    {
        if (::pipe(m_toChild) != 0 || ::pipe(m_fromChild) != 0)
            return;
        m_process = ::fork();
        if (m_process == 0) {
            char path[4096] = {};
            ssize_t length = ::read(m_toChild[0], path, sizeof path - 1);
            int folder = length > 0 ? ::open(path, O_RDONLY | O_DIRECTORY) : -1;
            char held = folder >= 0 && ::flock(folder, LOCK_EX) == 0 ? 1 : 0;
            (void)!::write(m_fromChild[1], &held, 1);
            char end = 0;
            (void)!::read(m_toChild[0], &end, 1);
            ::_exit(0);
        }
        m_folder = parent / std::to_string(m_process);
        std::filesystem::create_directories(m_folder);
        m_file = m_folder / fileName;
        (void)platform::writeFileAtomically(m_file, "running");
        std::string path = m_folder.string();
        char held = 0;
        if (::write(m_toChild[1], path.c_str(), path.size()) == static_cast<ssize_t>(path.size()) &&
            ::read(m_fromChild[0], &held, 1) == 1)
            m_holds = held == 1;
    }
    ~DVAFolderHoldingProcess()
    {
        char end = 1;
        (void)!::write(m_toChild[1], &end, 1);
        if (m_process > 0)
            ::waitpid(m_process, nullptr, 0);
        for (int descriptor : {m_toChild[0], m_toChild[1], m_fromChild[0], m_fromChild[1]})
            ::close(descriptor);
    }
    DVAFolderHoldingProcess(const DVAFolderHoldingProcess&) = delete;
    DVAFolderHoldingProcess& operator=(const DVAFolderHoldingProcess&) = delete;

    bool holdsItsFolder() const { return m_holds; }
    const std::filesystem::path& file() const { return m_file; }

private:
    int m_toChild[2]{-1, -1};
    int m_fromChild[2]{-1, -1};
    pid_t m_process{-1};
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    bool m_holds{false};
};

} // namespace ads
