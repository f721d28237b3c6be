/*
 * Finds and creates the SDK's folders under the application caches directory, and maps file URLs
 * to paths that must stay inside the cache folder. It also keeps named flags as empty files and
 * reports disk space. Folder lookups return a request error with the internal error code when the
 * caches directory is unavailable. The flag functions turn such failures into false or a log line.
 */
#include "ads/foundation/DVAFiles.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URL.h"

#include <algorithm>

namespace ads {

namespace {

// Maps a flag name to a file in the cache folder named by the MD5 of the name, so any text gives a
// fixed-length file name; no name, or no folder, gives nothing.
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
        // confinedPath must succeed for the subfolder to be used; a failure here is reported with
        // the same error as a missing caches directory.
        auto confined = platform::confinedPath(folder, *subfolder);
        if (!confined)
            return DVARequestErrorWithDescription(kDVAErrorInternalError,
                                                  "Failed to get cache directory path.");
        folder = *confined;
    }
    // createDirectory runs on each call, and its error is returned as it is.
    TRY(platform::createDirectory(folder));
    return folder;
}

// Accepts only an absolute file URL with no ".." component whose real location lies strictly
// inside the cache folder. With root /c/ZuZid, the path /c/ZuZid/a gives the relative path "a" and
// is returned. The folder itself gives "." and /c/other gives "../other", and both are refused.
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
    // canonical needs the root to exist, which DVACacheDirectoryURL makes sure of by creating it.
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
    // This folder sits next to the cache folder, not inside it, and is created only when create is
    // true.
    std::filesystem::path folder = *caches / "ZuZidTemp";
    if (create)
        TRY(platform::createDirectory(folder));
    return folder;
}

// A flag is true exactly when its file exists; no name, or no cache folder, reads as false.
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
    // The file is written or removed only when its presence differs from the wanted value.
    if (value && !platform::fileExists(*file))
        changed = platform::writeNewFile(*file, "");
    else if (!value && platform::fileExists(*file))
        changed = platform::removeItem(*file);
    if (changed.isError())
        DVALogWithLevel(1, "Failed to set the cached flag: %@", {changed.error().localizedDescription()});
}

platform::ErrorOr<platform::Dictionary> DVADiskSpaceDictionary()
{
    // An error from either lookup is returned unchanged; the sizes come from the file system that
    // holds the application support folder.
    auto folder = TRY(platform::applicationSupportDirectory());
    auto space = TRY(platform::fileSystemSpace(folder));
    platform::Dictionary dictionary;
    dictionary.set("disk_free_bytes", space.freeBytes);
    dictionary.set("disk_total_bytes", space.totalBytes);
    return dictionary;
}

} // namespace ads
