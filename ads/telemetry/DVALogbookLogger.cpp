/*
 * Makes loggers from the current configuration and sends their records to the logbook. While the
 * logbook is not loaded, an event goes into the buffered logger; once it is loaded, a live event
 * first brings out the environment, the experiment ids and the buffered records, each as its own
 * batch, and then goes out itself. The flags and the buffered logger are read and changed under
 * the mutex, while calls into the logbook are made outside it.
 */
#include "ads/telemetry/DVALogbookLogger.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVABufferedLogbookLogger.h"
#include "ads/telemetry/DVALogbook.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALoggingHierarchy.h"

namespace ads {

std::shared_ptr<DVALogbookLogger> DVALogbookLogger::create()
{
    // Uses the process-wide logbook.
    return create(DVALogbook::sharedInstance());
}

std::shared_ptr<DVALogbookLogger> DVALogbookLogger::create(std::shared_ptr<DVALogbook> logbook)
{
    auto config = DVALogbookConfig::current();
    auto bufferedLogger = DVABufferedLogbookLogger::create();
    // The enabled flag is not read here: the buffered logger's create gives null while logging is
    // off, as the tests show, and that ends creation too.
    if (!config || !bufferedLogger)
        return nullptr;
    // The created event is the first buffered record, so it reaches the engine ahead of any event
    // reported before loading.
    bufferedLogger->bufferEvent(DVALogbookEventWithValue(
        "logbook", platform::Dictionary{{"created", platform::Dictionary{{"js_config", config->JSConfig}}}}));
    return std::make_shared<DVALogbookLogger>(PrivateTag{}, std::move(logbook), std::move(bufferedLogger));
}

// m_logbookID is read from m_logbook, which is set first because it is declared first; reordering
// the fields would read an empty pointer.
DVALogbookLogger::DVALogbookLogger(PrivateTag, std::shared_ptr<DVALogbook> logbook,
                                   std::unique_ptr<DVABufferedLogbookLogger> bufferedLogger)
    : m_logbook(std::move(logbook)), m_logbookID(m_logbook->nextUniqueID()),
      m_bufferedLogger(std::move(bufferedLogger))
{
}

DVALogbookLogger::~DVALogbookLogger()
{
    // The finish record bypasses the buffer and the environment step and goes straight to the
    // logbook.
    auto finish = logbookParametersFromEvent({{"logbook", platform::Dictionary{{"finish", 1}}}});
    if (finish)
        m_logbook->asynchronouslyExecuteCommands({platform::Value(std::move(*finish))});
    DVALoggingHierarchy::sharedInstance().removeLogger(*this);
}

void DVALogbookLogger::reportEvent(const std::optional<platform::Dictionary>& event)
{
    // Once the buffer has been flushed and dropped, an event arriving while the logbook reports
    // not loaded is lost.
    if (!m_logbook->isLoaded()) {
        platform::MutexLocker lock(m_mutex);
        if (m_bufferedLogger)
            m_bufferedLogger->bufferEvent(event);
        return;
    }
    if (!environmentReported())
        reportEnvironment();
    if (!experimentIDsReported())
        reportExperimentIDs();
    std::unique_ptr<DVABufferedLogbookLogger> bufferedLogger;
    {
        // The buffer is taken out under the lock so that one caller flushes it, and the flush runs
        // after the lock is released because it calls back into reportBufferedParameters, which
        // takes the lock itself.
        platform::MutexLocker lock(m_mutex);
        bufferedLogger = std::move(m_bufferedLogger);
    }
    if (bufferedLogger)
        bufferedLogger->reportBufferedEventsToLogger(this);
    if (event)
        executeLogbookCommandWithParameter(logbookParametersFromEvent(*event));
}

void DVALogbookLogger::reportEnvironment()
{
    platform::Dictionary environment{
        {"device", DVADevice::sharedInstance().parameters()},
        {"network", DVANetwork::sharedInstance().requestDictionary()},
        {"sdk_version", kDVASDKVersion},
    };
    executeLogbookCommandWithParameter(logbookParametersFromEvent({{"env", environment}}));
    setEnvironmentReported(true);
}

void DVALogbookLogger::reportExperimentIDs()
{
    // Until the SDK-core page has delivered them, the next live event asks again.
    auto experiments = DVASettingsObject("experiment_id_string");
    // A missing or null setting leaves the flag unset, so the next live event tries again.
    if (!experiments || experiments->isNull())
        return;
    executeLogbookCommandWithParameter(logbookParametersFromEvent({{"experiments", *experiments}}));
    setExperimentIDsReported(true);
}

void DVALogbookLogger::executeLogbookCommandWithParameter(const std::optional<platform::Dictionary>& record)
{
    // A null record, from an empty event, is dropped.
    if (record)
        m_logbook->asynchronouslyExecuteCommands({platform::Value(*record)});
}

std::optional<platform::Dictionary>
DVALogbookLogger::logbookParametersFromEvent(const platform::Dictionary& event) const
{
    return DVALogbookCommandParameters(m_logbookID, event);
}

void DVALogbookLogger::reportBufferedParameters(const platform::Array& records)
{
    if (!m_logbook->isLoaded()) {
        platform::MutexLocker lock(m_mutex);
        if (m_bufferedLogger)
            m_bufferedLogger->bufferParameters(records);
        return;
    }
    platform::Array stamped;
    stamped.reserve(records.size());
    // Entries that are not dictionaries are skipped; the rest go out together as one batch.
    for (const auto& record : records) {
        const auto* dictionary = record.asDictionary();
        if (!dictionary)
            continue;
        auto copy = *dictionary;
        // Only the id is replaced, swapping kDVALogbookBufferedID for this logger's own; the time
        // stamps taken when each record was buffered remain.
        copy.set("id", m_logbookID);
        stamped.emplace_back(std::move(copy));
    }
    m_logbook->asynchronouslyExecuteCommands(stamped);
}

bool DVALogbookLogger::environmentReported() const
{
    platform::MutexLocker lock(m_mutex);
    return m_environmentReported;
}

void DVALogbookLogger::setEnvironmentReported(bool reported)
{
    platform::MutexLocker lock(m_mutex);
    m_environmentReported = reported;
}

bool DVALogbookLogger::experimentIDsReported() const
{
    platform::MutexLocker lock(m_mutex);
    return m_experimentIDsReported;
}

void DVALogbookLogger::setExperimentIDsReported(bool reported)
{
    platform::MutexLocker lock(m_mutex);
    m_experimentIDsReported = reported;
}

} // namespace ads
