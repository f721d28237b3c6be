/*
 * Links a format's log object under its slot in the logging hierarchy and follows the slot's root
 * logger. Each time a different logger appears, the format reports its identity to it and hands
 * over the records buffered so far. reportEvent sends only to the current logger, held weakly, and
 * drops the record when there is none. Every record is wrapped as {component: {name: payload}}.
 */
#include "ads/formats/DVAFormatEventLog.h"

#include "ads/loading/DVASlot.h"
#include "ads/telemetry/DVABufferedLogbookLogger.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "platform/runloop/MainThread.h"

namespace ads {

DVAFormatEventLog::DVAFormatEventLog(std::string component, Identity identity)
    : m_component(std::move(component)), m_identity(std::move(identity)),
      m_bufferedLogger(DVABufferedLogbookLogger::create())
{
}

DVAFormatEventLog::~DVAFormatEventLog() = default;

void DVAFormatEventLog::attachToSlot(const DVASlot& slot)
{
    MAIN_THREAD_ONLY();
    auto& hierarchy = DVALoggingHierarchy::sharedInstance();
    hierarchy.linkObjectWithChildObjects(slot.loggingObject(), {&m_loggingObject});
    // The slot makes a new logger for every load: the format follows each one.
    m_rootLoggerObserver = hierarchy.observeRootObjectLoggerChange(slot.loggingObject().objectID(),
                                                                   [this] { rootObjectLoggerChanged(); });
    // If the slot's load already has a logger, it is adopted now rather than waiting for the next
    // change.
    if (hierarchy.loggerForObject(m_loggingObject))
        rootObjectLoggerChanged();
}

void DVAFormatEventLog::rootObjectLoggerChanged()
{
    auto logger = DVALoggingHierarchy::sharedInstance().loggerForObject(m_loggingObject);
    // Seeing the same logger again does nothing, so the identity and buffered records reach each
    // logger once.
    if (logger == m_logger.lock())
        return;
    // Stored before the null check, so a logger that goes away also clears m_logger and later
    // reportEvent calls are dropped.
    m_logger = logger;
    if (!logger)
        return;
    // The identity is computed anew for each logger, so it carries the ad unit id as it is at that
    // moment.
    logger->reportEvent(DVALogbookEventWithValue(m_component, platform::Value(m_identity())));
    if (m_bufferedLogger)
        m_bufferedLogger->reportBufferedEventsToLogger(logger.get());
}

platform::Dictionary DVAFormatEventLog::event(const std::string& name, platform::Value payload) const
{
    return platform::Dictionary{
        {m_component, platform::Value(platform::Dictionary{{name, std::move(payload)}})}};
}

void DVAFormatEventLog::bufferEvent(const std::string& name, platform::Value payload)
{
    if (m_bufferedLogger)
        m_bufferedLogger->bufferEvent(event(name, std::move(payload)));
}

void DVAFormatEventLog::reportEvent(const std::string& name, platform::Value payload)
{
    if (auto logger = m_logger.lock())
        logger->reportEvent(event(name, std::move(payload)));
}

void DVAFormatEventLog::reportFailure(const std::string& name, const platform::Error& error)
{
    reportEvent(name, platform::Value(DVALogbookErrorParameters(&error)));
}

} // namespace ads
