#pragma once

// DVALogbookLogger: the event log of one root ad object (a slot, for one ad load). It stamps each event
// into a record with its logbook id and hands it to the engine. While the engine is not loaded, events
// wait in its buffered logger; its first event once the engine is loaded is preceded by the environment,
// the experiment ids (when known) and the waiting records, each as a batch of its own. Destroying it
// sends {"logbook": {"finish": 1}} straight to the engine (lost when the engine is not loaded).
//
// Shared-owned by its root; the logging hierarchy holds it weakly. Any thread may call it; its flags
// and buffered logger are guarded by its lock, and the engine is called outside it.

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVABufferedLogbookLogger;
class DVALogbook;

class DVALogbookLogger {
    struct PrivateTag {};

public:
    // Null while event logging is off (no configuration, or not enabled). Buffers the event
    // {"logbook": {"created": {"js_config": <the configuration's>}}}.
    static std::shared_ptr<DVALogbookLogger> create();
    static std::shared_ptr<DVALogbookLogger> create(std::shared_ptr<DVALogbook>);
    DVALogbookLogger(PrivateTag, std::shared_ptr<DVALogbook>, std::unique_ptr<DVABufferedLogbookLogger>);
    ~DVALogbookLogger();

    DVALogbookLogger(const DVALogbookLogger&) = delete;
    DVALogbookLogger& operator=(const DVALogbookLogger&) = delete;

    const std::string& logbookID() const { return m_logbookID; }

    void reportEvent(const std::optional<platform::Dictionary>& event);
    void reportEnvironment();
    void reportExperimentIDs();
    void executeLogbookCommandWithParameter(const std::optional<platform::Dictionary>& record);
    std::optional<platform::Dictionary> logbookParametersFromEvent(const platform::Dictionary& event) const;
    // Records from a buffered logger: kept while the engine is not loaded, else sent in one batch under
    // this logger's id.
    void reportBufferedParameters(const platform::Array& records);

    bool environmentReported() const;
    void setEnvironmentReported(bool);
    bool experimentIDsReported() const;
    void setExperimentIDsReported(bool);

private:
    const std::shared_ptr<DVALogbook> m_logbook;
    const std::string m_logbookID;
    mutable platform::Mutex m_mutex;
    // Gone once the first live event has flushed it.
    std::unique_ptr<DVABufferedLogbookLogger> m_bufferedLogger GUARDED_BY(m_mutex);
    bool m_environmentReported GUARDED_BY(m_mutex){false};
    bool m_experimentIDsReported GUARDED_BY(m_mutex){false};
};

} // namespace ads
