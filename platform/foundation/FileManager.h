#pragma once

// File helpers, what the phone OS's file manager offers the system: the app's own folders for caches,
// support files and configuration (per user, per app, under the XDG base folders, created with mode
// 0700 so other users cannot read them), and the few file operations the system needs, reporting
// failures as errors in "NSPOSIXErrorDomain" with the errno code. Stateless free functions; any thread
// may call them.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder name under each XDG base folder.
inline constexpr std::string_view applicationFolderName = "tonalPhraseCompanion";

// $XDG_CACHE_HOME/tonalPhraseCompanion (default ~/.cache/...), created when missing.
ErrorOr<std::filesystem::path> applicationCachesDirectory();
// $XDG_DATA_HOME/tonalPhraseCompanion (default ~/.local/share/...), created when missing.
ErrorOr<std::filesystem::path> applicationSupportDirectory();
// $XDG_CONFIG_HOME/tonalPhraseCompanion (default ~/.config/...), created when missing.
ErrorOr<std::filesystem::path> applicationConfigDirectory();
// The system's temporary folder ($TMPDIR, else /tmp); shared with other programs.
std::filesystem::path temporaryDirectory();

// folder/relativePath when the relative path stays inside the folder: not absolute, no "." or ".."
// component, no empty component, no NUL byte. Nothing otherwise. Use it for every name that comes
// from outside before it touches the file system.
std::optional<std::filesystem::path> confinedPath(const std::filesystem::path& folder,
                                                  std::string_view relativePath);

bool fileExists(const std::filesystem::path&);
// Creates the folder and any missing parents with the given mode. An existing folder is fine.
ErrorOr<void> createDirectory(const std::filesystem::path&, unsigned mode = 0700);
// Removes a file, or a folder with everything in it; a symbolic link is removed, never followed.
// Fails when nothing is there.
ErrorOr<void> removeItem(const std::filesystem::path&);
// The names in a folder, sorted.
ErrorOr<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path&);

struct FileAttributes {
    std::uint64_t size{0};
    Date modificationDate;
    bool isDirectory{false};
};
ErrorOr<FileAttributes> attributesOfItem(const std::filesystem::path&);

struct FileSystemSpace {
    std::uint64_t freeBytes{0};
    std::uint64_t totalBytes{0};
};
// Space on the file system holding the path, as an unprivileged user may use it.
ErrorOr<FileSystemSpace> fileSystemSpace(const std::filesystem::path&);

// The whole of a regular file. Anything else (a FIFO, a device, a folder) is refused at once, never waited
// on; symbolic links are followed.
ErrorOr<std::string> readFile(const std::filesystem::path&);
// Writes to a temporary file beside the target, flushes it to disk and renames it over the target,
// so readers see the old contents or the new, never a mix, even after a crash. New files get mode 0600.
ErrorOr<void> writeFileAtomically(const std::filesystem::path&, std::string_view bytes);
// Creates a new file with mode 0600; fails when something already exists at the path.
ErrorOr<void> writeNewFile(const std::filesystem::path&, std::string_view bytes);

} // namespace platform
