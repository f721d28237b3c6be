#pragma once

// UserDefaults: the app's persistent settings, a string → property-list value store.
//
// Values set by the app live in the persistent domain, which is kept as a binary property list under
// $XDG_CONFIG_HOME/tonalPhraseCompanion/ (~/.config when unset). Values given to registerDefaults()
// live in a registration domain that is never saved and answers only for keys the app has not set.
//
// Changes are coalesced: the first change after a write adds one idle source to the GLib default main
// context, and that source hands one save to the store's writer thread, however many changes came before
// it ran. The writer encodes and writes a snapshot of the values (shared until the next change, so taking
// it costs nothing), so a large store never stalls the thread that runs the main loop. synchronize()
// writes at once, on the calling thread. Every write is atomic (temporary file, fsync, rename) and writes
// are serialised, so a crash leaves the old file or the new one. A file that cannot be read is moved
// aside with a timestamp suffix and reported on stderr; the store then starts empty rather than failing.
// A file that can be read but not written (a read-only folder) is still read; the first failed save says
// once on stderr that settings will not be saved, and later saves keep trying.
//
// standard() lives for the process and saves pending changes when the process exits normally. Every method
// may be called from any thread. Other instances (for tests and tools) must be destroyed on the thread that
// runs the default main context; destruction waits for a save under way, then writes pending changes.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GSource GSource;

namespace platform {

class SerialWorkerThread;

class UserDefaults {
public:
    static constexpr std::string_view fileName = "UserDefaults.plist";

    static UserDefaults& standard();

    // Runs one save (encode and write) away from the main loop. Tests pass their own to decide when it runs.
    using SaveRunner = std::function<void(std::function<void()> save)>;

    // A store kept in the given file. An empty path keeps the store in memory only. Saves run on a writer
    // thread of the store's own unless `runSave` is given.
    explicit UserDefaults(std::filesystem::path file, SaveRunner runSave = {});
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

    // Writes pending changes now; false when they could not be written (reported as a failed save is,
    // and kept pending for the next try).
    bool synchronize();

    const std::filesystem::path& filePath() const { return m_file; }
    // How many times the file has been written, for tests and benchmarks of the coalescing.
    std::uint64_t fileWriteCount() const;
    // The lock every read and change takes, for tests of code that must never wait for it.
    Mutex& mutexForTesting() { return m_mutex; }

private:
    static int writeFromIdleSource(void* userDefaults);

    void load() REQUIRES(m_mutex);
    // Renames the settings file to a timestamped name beside it and reports "<problem>; moved it to
    // <name> and <outcome>"; when that fails, the store stops saving.
    void moveFileAside(const std::string& problem, const std::string& outcome);
    void changed() REQUIRES(m_mutex);
    // The persistent domain, copied first when a save still holds the snapshot.
    Dictionary& mutablePersistent() REQUIRES(m_mutex);
    ErrorOr<void> writePendingChanges() EXCLUDES(m_mutex);
    // Writes pending changes and reports a failure once until a save succeeds again.
    bool writePendingChangesReportingFailure() EXCLUDES(m_mutex);

    // Empty when the store is kept in memory only.
    std::filesystem::path m_file;

    // Serialises file writes, so a later snapshot never lands before an earlier one. Taken before
    // m_mutex, never after.
    Mutex m_writeMutex ACQUIRED_BEFORE(m_mutex);
    mutable Mutex m_mutex;
    // Never null. A save holds a reference while it encodes; changes meanwhile go to a copy.
    std::shared_ptr<Dictionary> m_persistent GUARDED_BY(m_mutex);
    Dictionary m_registered GUARDED_BY(m_mutex);
    bool m_hasUnsavedChanges GUARDED_BY(m_mutex){false};
    bool m_saveFailureReported GUARDED_BY(m_mutex){false};
    GSource* m_pendingWrite GUARDED_BY(m_mutex){nullptr};
    std::uint64_t m_fileWriteCount GUARDED_BY(m_mutex){0};

    SaveRunner m_runSave;
    // Started with the first save; the destructor stops it (after the save under way) before anything else.
    std::unique_ptr<SerialWorkerThread> m_writer;
};

} // namespace platform
