#pragma once

// DVALogbook: the process's event-log engine. The log is written by a logging script the ad server
// delivers (downloaded into the versioned cache "logbook_js" and kept across launches); the engine
// obtains it once, builds the one executor that runs it (a script-only context or a hidden web page,
// as the configuration says, wrapped with the beacon timer) and hands it every command. Until then, and
// for good when no executor can be made, it is not loaded and drops commands; the loggers buffer.
//
// The downloaded script is code from the network: it is taken only from an https URL (or plain http on
// the loopback address, which only a local server answers), and only when its SHA-256 matches the
// configured one if one is given.
//
// Shared-owned: sharedInstance() is made on first use and never destroyed; tests make their own. Any
// thread may call it; its state is guarded by its lock, and the executor is called outside it, on the
// caller's thread. The update's completion and the executor's construction run on the main thread.

#include "ads/telemetry/DVALogbookCommandExecuting.h"
#include "ads/telemetry/DVALogbookConfig.h"
#include "platform/foundation/Mutex.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ads {

class DVALogbookTimerCommandExecutor;
class DVAVersionedCache;

class DVALogbook final : public DVALogbookCommandExecuting, public std::enable_shared_from_this<DVALogbook> {
    struct PrivateTag {};

public:
    static constexpr const char* kVersionedCacheID = "logbook_js";

    static const std::shared_ptr<DVALogbook>& sharedInstance();
    // A new engine that starts its update at once.
    static std::shared_ptr<DVALogbook> create();
    explicit DVALogbook(PrivateTag) {}

    // Starts obtaining the script when there is no executor and no update runs.
    void updateIfNeeded();
    bool isLoaded() const override;
    // Without an executor the commands are dropped.
    void asynchronouslyExecuteCommands(const platform::Array& commands) override;
    // "<launch UUID>:<n>", n counting from 1 per engine.
    std::string nextUniqueID();

    std::shared_ptr<DVALogbookTimerCommandExecutor> commandExecutor() const;
    bool isUpdating() const;

private:
    void didUpdateCache(const std::weak_ptr<DVAVersionedCache>&, const DVALogbookConfig&);
    void resetUpdateCheckingState();
    void updateCommandExecutorWithConfig(const DVALogbookConfig&, const std::string& script);

    mutable platform::Mutex m_mutex;
    std::shared_ptr<DVALogbookTimerCommandExecutor> m_commandExecutor GUARDED_BY(m_mutex);
    std::shared_ptr<DVAVersionedCache> m_versionedCache GUARDED_BY(m_mutex);
    bool m_isUpdating GUARDED_BY(m_mutex){false};
    std::int64_t m_uniqueIDCounter GUARDED_BY(m_mutex){0};
};

} // namespace ads
