#pragma once

// The event log of a format object (a banner view, an interstitial): its records go under its own
// component key ("bannerview", "interstitial") to the logger of its slot's current load. Records made
// before that logger is known wait in a buffer of the format's own; each time the slot's load gets a
// new logger, the format names itself to it ("ad_unit_id" and "class") and hands it the waiting
// records.
//
// A member of the format object, made and destroyed with it. Main thread only.

#include "ads/telemetry/DVALoggingHierarchy.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

namespace ads {

class DVABufferedLogbookLogger;
class DVALogbookLogger;
class DVASlot;

class DVAFormatEventLog {
public:
    // What the format says of itself to each new logger: its ad unit id (empty when none) and class.
    using Identity = std::function<platform::Dictionary()>;

    DVAFormatEventLog(std::string component, Identity identity);
    ~DVAFormatEventLog();
    DVAFormatEventLog(const DVAFormatEventLog&) = delete;
    DVAFormatEventLog& operator=(const DVAFormatEventLog&) = delete;

    // Links the format under the slot and follows the slot's loggers from now on.
    void attachToSlot(const DVASlot& slot);

    // {component: {name: payload}} kept until the next logger comes.
    void bufferEvent(const std::string& name, platform::Value payload);
    // {component: {name: payload}} to the current logger; nothing while there is none.
    void reportEvent(const std::string& name, platform::Value payload);
    void reportEventNamed(const std::string& name) { reportEvent(name, platform::Value(1)); }
    void reportFailure(const std::string& name, const platform::Error& error);

    const DVALoggingHierarchyObject& loggingObject() const { return m_loggingObject; }

private:
    void rootObjectLoggerChanged();
    platform::Dictionary event(const std::string& name, platform::Value payload) const;

    const std::string m_component;
    const Identity m_identity;
    DVALoggingHierarchyObject m_loggingObject;
    std::unique_ptr<DVABufferedLogbookLogger> m_bufferedLogger;
    std::weak_ptr<DVALogbookLogger> m_logger;
    std::unique_ptr<platform::ObserverToken> m_rootLoggerObserver;
};

} // namespace ads
