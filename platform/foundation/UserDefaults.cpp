#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

namespace {

void report(const std::string& message)
{
    // Keys come from files and callers and may hold NUL bytes, which would cut the line short.
    std::string printable;
    for (char character : message)
        printable += character == '\0' ? std::string("\\0") : std::string(1, character);
    std::fprintf(stderr, "UserDefaults: %s\n", printable.c_str());
}

// "<file>.corrupt-20261212-183400", with a counter added when that name is taken, so an earlier
// moved-aside file is never replaced.
std::filesystem::path asidePath(const std::filesystem::path& file)
{
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &parts);
    std::filesystem::path base = file;
    base += std::string(".corrupt-") + stamp;
    std::filesystem::path candidate = base;
    for (int counter = 1; fileExists(candidate); ++counter) {
        candidate = base;
        candidate += '.';
        candidate += std::to_string(counter);
    }
    return candidate;
}

std::filesystem::path standardFilePath()
{
    ErrorOr<std::filesystem::path> folder = applicationConfigDirectory();
    if (folder.isError()) {
        report("settings will not be saved: " + folder.error().localizedDescription());
        return {};
    }
    return folder.value() / UserDefaults::fileName;
}

} // namespace

// One thread that runs the work given to it in order. Started by the first post; destruction drops work
// not yet started and waits for the work under way.
class SerialWorkerThread {
public:
    SerialWorkerThread() = default;
    ~SerialWorkerThread()
    {
        {
            MutexLocker lock(m_mutex);
            m_stopping = true;
            m_work.clear();
        }
        m_wake.notifyOne();
        if (m_thread.joinable())
            m_thread.join();
    }
    SerialWorkerThread(const SerialWorkerThread&) = delete;
    SerialWorkerThread& operator=(const SerialWorkerThread&) = delete;

    void post(std::function<void()> work) EXCLUDES(m_mutex)
    {
        {
            MutexLocker lock(m_mutex);
            m_work.push_back(std::move(work));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notifyOne();
    }

private:
    void run() EXCLUDES(m_mutex)
    {
        MutexLocker lock(m_mutex);
        while (true) {
            while (!m_stopping && m_work.empty())
                m_wake.wait(m_mutex);
            if (m_stopping)
                return;
            std::function<void()> work = std::move(m_work.front());
            m_work.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    Mutex m_mutex;
    ConditionVariable m_wake;
    std::deque<std::function<void()>> m_work GUARDED_BY(m_mutex);
    bool m_stopping GUARDED_BY(m_mutex){false};
    // Started by the first post, under m_mutex; joined by the destructor once the worker has stopped.
    std::thread m_thread;
};

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: other objects' destructors may still read settings at exit. Changes made after
    // the main loop's last turn are saved when the process exits normally.
    static UserDefaults* instance = [] {
        auto* defaults = new UserDefaults(standardFilePath());
        std::atexit([] { standard().writePendingChangesReportingFailure(); });
        return defaults;
    }();
    return *instance;
}

UserDefaults::UserDefaults(std::filesystem::path file, SaveRunner runSave)
    : m_file(std::move(file)), m_persistent(std::make_shared<Dictionary>()), m_runSave(std::move(runSave))
{
    if (!m_runSave) {
        m_writer = std::make_unique<SerialWorkerThread>();
        m_runSave = [writer = m_writer.get()](std::function<void()> save) { writer->post(std::move(save)); };
    }
    MutexLocker lock(m_mutex);
    load();
}

UserDefaults::~UserDefaults()
{
    {
        MutexLocker lock(m_mutex);
        if (m_pendingWrite) {
            g_source_destroy(m_pendingWrite);
            g_source_unref(m_pendingWrite);
            m_pendingWrite = nullptr;
        }
    }
    m_writer.reset();
    writePendingChangesReportingFailure();
}

void UserDefaults::load()
{
    if (m_file.empty() || !fileExists(m_file))
        return;
    ErrorOr<Value> contents = [&]() -> ErrorOr<Value> {
        std::string bytes = TRY(readFile(m_file));
        return parsePropertyList(bytes);
    }();
    if (contents.isError() || !contents->isDictionary()) {
        std::string reason =
            contents.isError() ? contents.error().localizedDescription() : "it does not hold a dictionary";
        moveFileAside("cannot read " + m_file.string() + " (" + reason + ")", "started with empty settings");
        return;
    }
    const Dictionary& stored = *contents->asDictionary();
    if (isPropertyListValue(stored)) {
        *m_persistent = stored;
        return;
    }
    // A file another program wrote may hold what the reader accepts but no property list can store
    // (a NUL byte in a string). Kept as it is, it would make every later save fail; the entries that
    // can be saved are kept, and the file itself is kept aside so the others are not lost.
    std::string refusedKeys;
    for (const auto& [key, value] : stored) {
        if (isPropertyListValue(Dictionary{{key, value}})) {
            m_persistent->set(key, value);
            continue;
        }
        refusedKeys += (refusedKeys.empty() ? "\"" : ", \"") + key + "\"";
    }
    moveFileAside(m_file.string() + " holds values that cannot be saved (" + refusedKeys + ")",
                  "kept the others");
    // The kept entries are written back soon, so the settings file exists again.
    changed();
}

void UserDefaults::moveFileAside(const std::string& problem, const std::string& outcome)
{
    // Keep the file for inspection instead of overwriting it with the next save.
    std::filesystem::path aside = asidePath(m_file);
    std::error_code renameError;
    std::filesystem::rename(m_file, aside, renameError);
    if (renameError) {
        report(problem + "; cannot move it aside (" + renameError.message() +
               "); settings will not be saved");
        m_file.clear();
        return;
    }
    report(problem + "; moved it to " + aside.string() + " and " + outcome);
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const
{
    MutexLocker lock(m_mutex);
    if (const Value* value = m_persistent->get(key))
        return *value;
    if (const Value* value = m_registered.get(key))
        return *value;
    return std::nullopt;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const
{
    return objectForKey(key).value_or(Value()).integerValue();
}

bool UserDefaults::boolForKey(std::string_view key) const
{
    return objectForKey(key).value_or(Value()).boolValue();
}

double UserDefaults::doubleForKey(std::string_view key) const
{
    return objectForKey(key).value_or(Value()).doubleValue();
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const
{
    std::optional<Value> value = objectForKey(key);
    if (!value || !(value->isString() || value->isNumber()))
        return std::nullopt;
    return value->stringValue();
}

std::optional<Array> UserDefaults::arrayForKey(std::string_view key) const
{
    std::optional<Value> value = objectForKey(key);
    if (!value || !value->isArray())
        return std::nullopt;
    return *value->asArray();
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const
{
    std::optional<Value> value = objectForKey(key);
    if (!value || !value->isDictionary())
        return std::nullopt;
    return *value->asDictionary();
}

void UserDefaults::setObjectForKey(const Value& value, std::string key)
{
    if (value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    // The key is checked with the value: a key no property list can store would fail every later save.
    if (!isPropertyListValue(Dictionary{{key, value}})) {
        report("refused a value for \"" + key + "\" that has no property-list form: " + value.description());
        return;
    }
    MutexLocker lock(m_mutex);
    if (const Value* current = m_persistent->get(key);
        current && *current == value && current->type() == value.type())
        return;
    mutablePersistent().set(std::move(key), value);
    changed();
}

void UserDefaults::setIntegerForKey(std::int64_t value, std::string key)
{
    setObjectForKey(value, std::move(key));
}

void UserDefaults::setBoolForKey(bool value, std::string key)
{
    setObjectForKey(value, std::move(key));
}

void UserDefaults::setDoubleForKey(double value, std::string key)
{
    setObjectForKey(value, std::move(key));
}

void UserDefaults::setStringForKey(std::string value, std::string key)
{
    setObjectForKey(std::move(value), std::move(key));
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    MutexLocker lock(m_mutex);
    if (m_persistent->contains(key) && mutablePersistent().remove(key))
        changed();
}

void UserDefaults::registerDefaults(const Dictionary& defaults)
{
    MutexLocker lock(m_mutex);
    for (const auto& [key, value] : defaults)
        m_registered.set(key, value);
}

// Called with m_mutex held.
void UserDefaults::changed()
{
    m_hasUnsavedChanges = true;
    if (m_pendingWrite || m_file.empty())
        return;
    m_pendingWrite = g_idle_source_new();
    g_source_set_callback(m_pendingWrite, &UserDefaults::writeFromIdleSource, this, nullptr);
    g_source_attach(m_pendingWrite, nullptr);
}

Dictionary& UserDefaults::mutablePersistent()
{
    // Only a save shares the dictionary, and it only reads it, so a sole owner may change it in place.
    if (m_persistent.use_count() > 1)
        m_persistent = std::make_shared<Dictionary>(*m_persistent);
    return *m_persistent;
}

int UserDefaults::writeFromIdleSource(void* userDefaults)
{
    auto& self = *static_cast<UserDefaults*>(userDefaults);
    {
        MutexLocker lock(self.m_mutex);
        if (self.m_pendingWrite) {
            g_source_unref(self.m_pendingWrite);
            self.m_pendingWrite = nullptr;
        }
    }
    self.m_runSave([&self] { self.writePendingChangesReportingFailure(); });
    return G_SOURCE_REMOVE;
}

bool UserDefaults::writePendingChangesReportingFailure()
{
    ErrorOr<void> written = writePendingChanges();
    MutexLocker lock(m_mutex);
    if (!written.isError()) {
        m_saveFailureReported = false;
        return true;
    }
    // A folder that stays unwritable would otherwise repeat this for every change.
    if (std::exchange(m_saveFailureReported, true))
        return false;
    report("cannot save settings to " + m_file.string() + " (" + written.error().localizedDescription() +
           "); settings will not be saved until it can be written");
    return false;
}

bool UserDefaults::synchronize()
{
    return writePendingChangesReportingFailure();
}

ErrorOr<void> UserDefaults::writePendingChanges()
{
    MutexLocker writeLock(m_writeMutex);
    std::shared_ptr<const Dictionary> snapshot;
    {
        MutexLocker lock(m_mutex);
        if (!m_hasUnsavedChanges || m_file.empty())
            return {};
        snapshot = m_persistent;
        m_hasUnsavedChanges = false;
    }
    auto result = [&]() -> ErrorOr<void> {
        Data bytes = TRY(serializePropertyList(*snapshot, PropertyListFormat::Binary));
        return writeFileAtomically(
            m_file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }();
    MutexLocker lock(m_mutex);
    // Let go under the lock, so a change that finds itself the sole owner sees every read of ours done.
    snapshot.reset();
    if (result.isError()) {
        // Keep the changes pending, so the next change or synchronize() tries again.
        m_hasUnsavedChanges = true;
        return result;
    }
    ++m_fileWriteCount;
    return {};
}

std::uint64_t UserDefaults::fileWriteCount() const
{
    MutexLocker lock(m_mutex);
    return m_fileWriteCount;
}

} // namespace platform
