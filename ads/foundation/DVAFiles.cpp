#include "ads/foundation/DVAFiles.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/dispatch/WarmUp.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URL.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <mutex>
#include <set>
#include <unistd.h>

namespace ads {

namespace {

std::optional<std::filesystem::path> boolCacheFile(std::optional<std::string_view> name)
{
    if (!name)
        return std::nullopt;
    auto folder = DVACacheDirectoryURL();
    if (folder.isError())
        return std::nullopt;
    return *folder / ("DVABoolCache_" + DVAHexMD5DigestOfString(*name));
}

} // namespace

platform::ErrorOr<std::filesystem::path> DVACacheDirectoryURL(std::optional<std::string_view> subfolder)
{
    auto caches = platform::applicationCachesDirectory();
    if (caches.isError())
        return DVARequestErrorWithDescription(kDVAErrorInternalError, "Failed to get cache directory path.");
    std::filesystem::path folder = *caches / "ZuZid";
    if (subfolder) {
        auto confined = platform::confinedPath(folder, *subfolder);
        if (!confined)
            return DVARequestErrorWithDescription(kDVAErrorInternalError,
                                                  "Failed to get cache directory path.");
        folder = *confined;
    }
    TRY(platform::createDirectory(folder));
    return folder;
}

namespace {

// Once a folder: what is in it and is no running process's folder goes. Callers for the same folder
// wait for the first one's deletion.
void deleteEndedProcessesFilesOnce(const std::filesystem::path& folder)
{
    // Never destroyed: a deletion on a thread of its own may still run while the process exits.
    static auto* s_mutex = new std::mutex;
    static auto* s_emptied = new std::set<std::filesystem::path>;
    auto own = std::to_string(::getpid());
    std::lock_guard lock(*s_mutex);
    if (!s_emptied->insert(folder).second)
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        auto name = entry.path().filename().string();
        pid_t process = 0;
        auto [end, parseError] = std::from_chars(name.data(), name.data() + name.size(), process);
        bool ended = parseError != std::errc() || end != name.data() + name.size() || process <= 0 ||
                     (::kill(process, 0) != 0 && errno == ESRCH);
        // A folder with this process's number was left by an ended process that had it before.
        std::error_code ignored;
        if (ended || name == own)
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace

platform::ErrorOr<std::filesystem::path> DVAProcessCacheDirectoryURL(std::string_view subfolder)
{
    deleteEndedProcessesFilesOnce(TRY(DVACacheDirectoryURL(subfolder)));
    return DVACacheDirectoryURL(std::string(subfolder) + "/" + std::to_string(::getpid()));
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
    platform::startOneOffWork([folder = folder.releaseValue()] { deleteEndedProcessesFilesOnce(folder); });
}

std::optional<std::filesystem::path> DVACacheFileFromFileURL(std::string_view fileURL)
{
    auto url = platform::URL::parse(fileURL);
    auto folder = DVACacheDirectoryURL();
    if (url.isError() || !url->isFileURL() || folder.isError())
        return std::nullopt;
    std::filesystem::path path = url->path();
    if (!path.is_absolute())
        return std::nullopt;
    if (std::any_of(path.begin(), path.end(), [](const auto& component) { return component == ".."; }))
        return std::nullopt;
    // Symbolic links are resolved before the comparison, so none leads out of the folder.
    std::error_code error;
    auto root = std::filesystem::canonical(*folder, error);
    if (error)
        return std::nullopt;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    // A link left over is one whose target is missing: it may still point anywhere once one is made.
    if (error || std::filesystem::is_symlink(resolved, error))
        return std::nullopt;
    auto relative = resolved.lexically_relative(root);
    if (relative.empty() || relative == "." || *relative.begin() == "..")
        return std::nullopt;
    return resolved;
}

platform::ErrorOr<std::filesystem::path> DVATemporaryDirectoryURL(bool create)
{
    auto caches = platform::applicationCachesDirectory();
    if (caches.isError())
        return DVARequestErrorWithDescription(kDVAErrorInternalError,
                                              "Failed to get temporary directory path.");
    std::filesystem::path folder = *caches / "ZuZidTemp";
    if (create)
        TRY(platform::createDirectory(folder));
    return folder;
}

bool DVABoolCacheValue(std::optional<std::string_view> name)
{
    auto file = boolCacheFile(name);
    return file && platform::fileExists(*file);
}

void DVABoolCacheSetValue(std::optional<std::string_view> name, bool value)
{
    auto file = boolCacheFile(name);
    if (!file)
        return;
    // A file that cannot be written or removed leaves the flag in its old state; that is only logged.
    platform::ErrorOr<void> changed;
    if (value && !platform::fileExists(*file))
        changed = platform::writeNewFile(*file, "");
    else if (!value && platform::fileExists(*file))
        changed = platform::removeItem(*file);
    if (changed.isError())
        DVALogWithLevel(1, "Failed to set the cached flag: %@", {changed.error().localizedDescription()});
}

platform::ErrorOr<platform::Dictionary> DVADiskSpaceDictionary()
{
    auto folder = TRY(platform::applicationSupportDirectory());
    auto space = TRY(platform::fileSystemSpace(folder));
    platform::Dictionary dictionary;
    dictionary.set("disk_free_bytes", space.freeBytes);
    dictionary.set("disk_total_bytes", space.totalBytes);
    return dictionary;
}

} // namespace ads
