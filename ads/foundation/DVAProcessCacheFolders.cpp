// The process's own folders in the cache folder's sub-folders (DVAFiles.h). Each process holds a lock on
// its folder for as long as it runs; the lock goes with the process however it ends. A folder nobody
// holds is what an ended process left, whatever its name: a later process may be given the number of
// an earlier one, so a number alone tells nothing.

#include "ads/foundation/DVAFiles.h"

#include "ads/foundation/DVARequestError.h"
#include "platform/dispatch/WarmUp.h"

#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ads {

namespace {

// Whether the open folder is the one at the path now, not one removed since.
bool isFolderAtPath(int descriptor, const std::filesystem::path& path)
{
    struct stat open {};
    struct stat atPath {};
    return ::fstat(descriptor, &open) == 0 && ::stat(path.c_str(), &atPath) == 0 && open.st_nlink > 0 &&
           open.st_dev == atPath.st_dev && open.st_ino == atPath.st_ino;
}

// Once a folder: what is in it and no running process holds goes. Callers for the same folder wait for
// the first one's deletion.
void deleteWhatNoRunningProcessHoldsOnce(const std::filesystem::path& folder)
{
    // Never destroyed: a deletion on a thread of its own may still run while the process exits.
    static auto* s_mutex = new std::mutex;
    static auto* s_emptied = new std::set<std::filesystem::path>;
    std::lock_guard lock(*s_mutex);
    if (!s_emptied->insert(folder).second)
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        int descriptor = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            // A file, or a link: no process's folder.
            std::filesystem::remove_all(entry.path(), ignored);
            continue;
        }
        // Taken, the lock is held while the folder goes, so an owner still making it waits and sees it go.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            std::filesystem::remove_all(entry.path(), ignored);
        ::close(descriptor);
    }
}

// Makes the process's folder and locks it for the process's life; a folder removed while the process
// runs is made and locked again.
platform::ErrorOr<std::filesystem::path> ownLockedFolder(std::string_view subfolder)
{
    // Never destroyed, nor are the locks let go: they last as long as the process.
    static auto* s_mutex = new std::mutex;
    static auto* s_locks = new std::map<std::filesystem::path, int>;
    std::string own = std::string(subfolder) + "/" + std::to_string(::getpid());
    std::lock_guard lock(*s_mutex);
    // A process deleting the folder as an ended one's (it was made but not yet locked) may win once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto folder = TRY(DVACacheDirectoryURL(own));
        auto held = s_locks->find(folder);
        if (held != s_locks->end()) {
            if (isFolderAtPath(held->second, folder))
                return folder;
            ::close(held->second);
            s_locks->erase(held);
        }
        int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        if (::flock(descriptor, LOCK_EX) == 0 && isFolderAtPath(descriptor, folder)) {
            s_locks->emplace(folder, descriptor);
            return folder;
        }
        ::close(descriptor);
    }
    return DVARequestErrorWithDescription(kDVAErrorInternalError, "Failed to get cache directory path.");
}

} // namespace

platform::ErrorOr<std::filesystem::path> DVAProcessCacheDirectoryURL(std::string_view subfolder)
{
    deleteWhatNoRunningProcessHoldsOnce(TRY(DVACacheDirectoryURL(subfolder)));
    return ownLockedFolder(subfolder);
}

void DVADeleteEndedProcessesCacheFilesInBackground(std::string_view subfolder)
{
    // The folder is named here: the cache folder's place may change after this call (tests move it).
    auto folder = DVACacheDirectoryURL(subfolder);
    if (folder.isError())
        return;
    // Every ad view's handler asks; one thread a folder serves them all, since its deletion is done once.
    static auto* s_mutex = new std::mutex;
    static auto* s_started = new std::set<std::filesystem::path>;
    {
        std::lock_guard lock(*s_mutex);
        if (!s_started->insert(*folder).second)
            return;
    }
    platform::startOneOffWork(
        [folder = folder.releaseValue()] { deleteWhatNoRunningProcessHoldsOnce(folder); });
}

} // namespace ads
