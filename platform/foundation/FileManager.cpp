#include "platform/foundation/FileManager.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr const char* posixErrorDomain = "NSPOSIXErrorDomain";

Error posixError(int code, const std::filesystem::path& path)
{
    return Error(posixErrorDomain, code, std::string(std::strerror(code)) + ": " + path.string());
}

Error posixError(const std::error_code& error, const std::filesystem::path& path)
{
    return posixError(error.value(), path);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
    ~FileDescriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_descriptor; }
    // Closes now and reports whether the close (which may flush) succeeded.
    bool close()
    {
        int descriptor = std::exchange(m_descriptor, -1);
        return ::close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

ErrorOr<void> writeAll(int descriptor, std::string_view bytes, const std::filesystem::path& path)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return posixError(errno, path);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

// The XDG base folder from its variable when that holds an absolute path (the XDG rules say to ignore
// relative ones), else the default under the home folder.
std::filesystem::path baseFolder(const char* variable, const char* defaultBelowHome)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return value;
    return std::filesystem::path(g_get_home_dir()) / defaultBelowHome;
}

ErrorOr<std::filesystem::path> applicationFolder(const char* variable, const char* defaultBelowHome)
{
    auto folder = baseFolder(variable, defaultBelowHome) / applicationFolderName;
    // Asked for again and again, and nearly always there: one look answers.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return folder;
    bool existed = fileExists(folder);
    TRY(createDirectory(folder, 0700));
    // A folder we make is private whatever the umask took away. One that exists keeps the mode its owner
    // gave it: a folder made read-only stays read-only.
    if (!existed && ::chmod(folder.c_str(), 0700) != 0)
        return posixError(errno, folder);
    return folder;
}

} // namespace

ErrorOr<std::filesystem::path> applicationCachesDirectory()
{
    return applicationFolder("XDG_CACHE_HOME", ".cache");
}

ErrorOr<std::filesystem::path> applicationSupportDirectory()
{
    return applicationFolder("XDG_DATA_HOME", ".local/share");
}

ErrorOr<std::filesystem::path> applicationConfigDirectory()
{
    return applicationFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path temporaryDirectory()
{
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

std::optional<std::filesystem::path> confinedPath(const std::filesystem::path& folder,
                                                  std::string_view relativePath)
{
    if (relativePath.empty() || relativePath.front() == '/' ||
        relativePath.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string_view rest = relativePath;
    while (true) {
        auto separator = rest.find('/');
        auto component = rest.substr(0, separator);
        if (component.empty() || component == "." || component == "..")
            return std::nullopt;
        if (separator == std::string_view::npos)
            break;
        rest.remove_prefix(separator + 1);
    }
    return folder / relativePath;
}

bool fileExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

ErrorOr<void> createDirectory(const std::filesystem::path& path, unsigned mode)
{
    // Callers ask again and again for folders that are nearly always there: one look answers them, where
    // walking the path would try a mkdir for each of its levels.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return {};
    // Made one level at a time with mkdir, because std::filesystem would use 0777 less the umask.
    std::filesystem::path partial;
    for (const auto& component : path) {
        partial /= component;
        if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST)
            continue;
        return posixError(errno, partial);
    }
    if (!std::filesystem::is_directory(path, error))
        return posixError(error ? error.value() : ENOTDIR, path);
    return {};
}

ErrorOr<void> removeItem(const std::filesystem::path& path)
{
    std::error_code error;
    auto status = std::filesystem::symlink_status(path, error);
    if (error)
        return posixError(error, path);
    if (status.type() == std::filesystem::file_type::not_found)
        return posixError(ENOENT, path);
    std::filesystem::remove_all(path, error);
    if (error)
        return posixError(error, path);
    return {};
}

ErrorOr<std::vector<std::string>> contentsOfDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::directory_iterator iterator(path, error);
    if (error)
        return posixError(error, path);
    std::vector<std::string> names;
    for (; iterator != std::filesystem::directory_iterator(); iterator.increment(error)) {
        if (error)
            return posixError(error, path);
        names.push_back(iterator->path().filename().string());
    }
    if (error)
        return posixError(error, path);
    std::sort(names.begin(), names.end());
    return names;
}

ErrorOr<FileAttributes> attributesOfItem(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return posixError(errno, path);
    FileAttributes attributes;
    attributes.size = static_cast<std::uint64_t>(status.st_size);
    attributes.modificationDate =
        Date{static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9};
    attributes.isDirectory = S_ISDIR(status.st_mode);
    return attributes;
}

ErrorOr<FileSystemSpace> fileSystemSpace(const std::filesystem::path& path)
{
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0)
        return posixError(errno, path);
    return FileSystemSpace{
        static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize,
        static_cast<std::uint64_t>(status.f_blocks) * status.f_frsize,
    };
}

ErrorOr<std::string> readFile(const std::filesystem::path& path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; the check below then
    // refuses it, and whatever else is not a regular file (a device reads for ever).
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0)
        return posixError(errno, path);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return posixError(errno, path);
    if (S_ISDIR(status.st_mode))
        return posixError(EISDIR, path);
    if (!S_ISREG(status.st_mode))
        return Error(posixErrorDomain, EINVAL, "Not a regular file: " + path.string());
    std::string contents;
    char buffer[64 * 1024];
    while (true) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return posixError(errno, path);
        }
        if (count == 0)
            return contents;
        contents.append(buffer, static_cast<size_t>(count));
    }
}

ErrorOr<void> writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string temporaryName = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    FileDescriptor file(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (file.get() < 0)
        return posixError(errno, path);

    auto result = [&]() -> ErrorOr<void> {
        TRY(writeAll(file.get(), bytes, temporaryName));
        if (::fsync(file.get()) != 0 || !file.close())
            return posixError(errno, temporaryName);
        if (::rename(temporaryName.c_str(), path.c_str()) != 0)
            return posixError(errno, path);
        return {};
    }();
    if (result.isError()) {
        ::unlink(temporaryName.c_str());
        return result;
    }
    // Make the rename itself durable; the data is already safe, so a failure here is not reported.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return {};
}

ErrorOr<void> writeNewFile(const std::filesystem::path& path, std::string_view bytes)
{
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return posixError(errno, path);
    TRY(writeAll(file.get(), bytes, path));
    if (!file.close())
        return posixError(errno, path);
    return {};
}

} // namespace platform
