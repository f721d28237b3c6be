#pragma once

// UserDefaults: the app's persistent settings, a string → property-list value store.
//
// Values set by the app live in the persistent domain, which is kept as a binary property list under
// $XDG_CONFIG_HOME/tonalPhraseCompanion/ (~/.config when unset). Values given to registerDefaults()
// live in a registration domain that is never saved and answers only for keys the app has not set.
//
// Changes are coalesced: the first change after a write adds one idle source to the GLib default main
// context, and that source writes the file once, however many changes came before it ran.
// synchronize() writes at once. Every write is atomic (temporary file, fsync, rename), so a crash leaves
// the old file or the new one. A file that cannot be read is moved aside with a timestamp suffix and
// reported on stderr; the store then starts empty rather than failing.
//
// standard() lives for the process and saves pending changes when the process exits normally. Every method
// may be called from any thread; the coalesced write runs on the thread that runs the default main context.
// Other instances (for tests and tools) must be destroyed on that thread; destruction writes pending changes.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GSource GSource;

namespace platform {

class UserDefaults {
public:
    static constexpr std::string_view fileName = "UserDefaults.plist";

    static UserDefaults& standard();

    // A store kept in the given file. An empty path keeps the store in memory only.
    explicit UserDefaults(std::filesystem::path file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The app's value, else the registered default, else nothing.
    std::optional<Value> objectForKey(std::string_view key) const;
    // Numbers and strings convert as Value's rules say; anything else, or nothing, reads as false / 0.
    std::int64_t integerForKey(std::string_view key) const;
    bool boolForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // A string, or a number's text; nothing for other types.
    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<Array> arrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;

    // A null value removes the key. A value with no property-list form is refused and reported on
    // stderr, so the store always stays writable.
    void setObjectForKey(const Value& value, std::string key);
    void setIntegerForKey(std::int64_t value, std::string key);
    void setBoolForKey(bool value, std::string key);
    void setDoubleForKey(double value, std::string key);
    void setStringForKey(std::string value, std::string key);
    void removeObjectForKey(std::string_view key);

    // Merged into the registration domain; later registrations replace earlier ones key by key.
    void registerDefaults(const Dictionary& defaults);

    // Writes pending changes now.
    ErrorOr<void> synchronize();

    const std::filesystem::path& filePath() const { return m_file; }
    // How many times the file has been written, for tests and benchmarks of the coalescing.
    std::uint64_t fileWriteCount() const;

private:
    static int writeFromIdleSource(void* userDefaults);

    void load() REQUIRES(m_mutex);
    // Renames the settings file to a timestamped name beside it and reports "<problem>; moved it to
    // <name> and <outcome>"; when that fails, the store stops saving.
    void moveFileAside(const std::string& problem, const std::string& outcome);
    void changed() REQUIRES(m_mutex);
    ErrorOr<void> writePendingChanges() EXCLUDES(m_mutex);

    // Empty when the store is kept in memory only.
    std::filesystem::path m_file;

    // Serialises file writes, so a later snapshot never lands before an earlier one. Taken before
    // m_mutex, never after.
    Mutex m_writeMutex ACQUIRED_BEFORE(m_mutex);
    mutable Mutex m_mutex;
    Dictionary m_persistent GUARDED_BY(m_mutex);
    Dictionary m_registered GUARDED_BY(m_mutex);
    bool m_hasUnsavedChanges GUARDED_BY(m_mutex){false};
    GSource* m_pendingWrite GUARDED_BY(m_mutex){nullptr};
    std::uint64_t m_fileWriteCount GUARDED_BY(m_mutex){0};
};

} // namespace platform
