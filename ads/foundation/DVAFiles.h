#pragma once

// The SDK's folders and small persistent flags. The cache folder "ZuZid" and the temporary folder
// "ZuZidTemp" both live in the app's own per-user cache folder (mode 0700), never in a shared
// temporary directory. Stateless; any thread may call them.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace ads {

// The cache folder, or a sub-folder of it, created when missing. A sub-folder name that would leave
// the cache folder is refused with error code 11.
platform::ErrorOr<std::filesystem::path>
DVACacheDirectoryURL(std::optional<std::string_view> subfolder = std::nullopt);

// This process's own folder inside a sub-folder of the cache folder (named after the process), created
// when missing and locked for as long as the process runs, so that processes running at once (two of
// the app, tests beside it) never share a file name nor delete each other's files. The first call for
// a sub-folder deletes what ended processes left there: every folder no running process holds a lock
// on (a later process may have an ended one's number), and anything else in it.
// (DVAProcessCacheFolders.cpp)
platform::ErrorOr<std::filesystem::path> DVAProcessCacheDirectoryURL(std::string_view subfolder);
// That first deletion for a sub-folder, done on a thread of its own, so that a caller on the main
// thread waits for no disk; a DVAProcessCacheDirectoryURL for the sub-folder meanwhile waits for it.
// Makes no folder of this process's own.
void DVADeleteEndedProcessesCacheFilesInBackground(std::string_view subfolder);

// The file a file URL from outside (a page, a server) names, only when it lies inside the cache folder:
// no ".." and no symbolic link leads out of it. Nothing otherwise.
std::optional<std::filesystem::path> DVACacheFileFromFileURL(std::string_view fileURL);

// The SDK's temporary folder; created only when asked.
platform::ErrorOr<std::filesystem::path> DVATemporaryDirectoryURL(bool create);

// A persistent boolean: true exactly when the empty file "DVABoolCache_<hex MD5 of name>" exists in
// the cache folder. Errors read as false and are otherwise ignored.
bool DVABoolCacheValue(std::optional<std::string_view> name);
void DVABoolCacheSetValue(std::optional<std::string_view> name, bool value);

// {"disk_free_bytes", "disk_total_bytes"} of the file system holding the app's data folder.
platform::ErrorOr<platform::Dictionary> DVADiskSpaceDictionary();

} // namespace ads
