/*
 * Recorders and label timestamps live in maps touched only inside tasks on the hub's serial queue,
 * while the query id sits behind its own mutex so a lookup can read it before entering the queue.
 * Queued writes and reports capture a shared pointer to the hub, keeping it alive until they run.
 */
#include "ads/telemetry/DVACSI.h"

#include "ads/foundation/DVASDKVersion.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/telemetry/DVACSIReporter.h"
#include "platform/runloop/Clock.h"

namespace ads {

std::shared_ptr<DVACSI> DVACSI::sharedInstance()
{
    // The pointer is heap-allocated and never freed, so the process hub outlives static
    // destruction; the language makes the first call's initialization thread-safe.
    static auto* s_instance = new std::shared_ptr<DVACSI>(create());
    return *s_instance;
}

std::shared_ptr<DVACSI> DVACSI::create()
{
    return std::make_shared<DVACSI>(PrivateTag{});
}

DVACSI::DVACSI(PrivateTag)
    : m_configuration(DVACSIConfiguration::defaultConfiguration()),
      m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("csi-lock")))
{
}

std::shared_ptr<DVACSITimeRecorder> DVACSI::timeRecorderForAction(const std::string& action)
{
    if (action.empty() || !m_configuration->reportingEnabled())
        return nullptr;
    auto queryID = DWSQueryID();
    std::shared_ptr<DVACSITimeRecorder> recorder;
    // Found or made in one task on the queue, so two callers racing for a new action share one
    // recorder and neither's variables are lost with a discarded twin.
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        auto& stored = m_timeRecorders[action];
        if (stored) {
            // Only an existing recorder is stamped: a recorder made by this call gets "gqi" at its
            // next lookup, not now.
            if (queryID)
                stored->setCustomizedParameterValueForKey(*queryID, "gqi");
            recorder = stored;
            return;
        }
        stored = DVACSITimeRecorder::initWithAction(action);
        // The SDK version goes out twice, as the "sdkVersion" parameter and as an experiment id.
        stored->setCustomizedParameterValueForKey(kDVASDKVersion, "sdkVersion");
        stored->addExperimentID(kDVASDKVersion);
        recorder = stored;
    });
    return recorder;
}

void DVACSI::sendReport()
{
    m_lockQueue->async([self = shared_from_this()] {
        ON_QUEUE(*self->m_lockQueue);
        DVACSIReporter reporter(self->m_configuration);
        // Recorders stay in the map after reporting; each report removes the variables it lists,
        // so a second report right after has nothing to send.
        for (const auto& [action, recorder] : self->m_timeRecorders)
            reporter.reportTimeRecorderCompletionBlock(*recorder, nullptr);
        self->m_timestamps.clear();
    });
}

void DVACSI::recordTimestampForLabel(const std::string& label)
{
    if (label.empty())
        return;
    // Seconds scaled to milliseconds and truncated, for example 1.5 s becomes 1500.
    setTimestampForLabel(static_cast<int64_t>(platform::Clock::current().wallTimeSeconds() * 1000), label);
}

void DVACSI::setTimestampForLabel(int64_t timestamp, const std::string& label)
{
    if (label.empty())
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), timestamp, label] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_timestamps[label] = timestamp;
    });
}

int64_t DVACSI::timestampForLabel(const std::string& label) const
{
    // An empty label gets the same 0 as a label with nothing stored.
    if (label.empty())
        return 0;
    int64_t timestamp = 0;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        if (auto found = m_timestamps.find(label); found != m_timestamps.end())
            timestamp = found->second;
    });
    return timestamp;
}

std::optional<std::string> DVACSI::DWSQueryID() const
{
    platform::MutexLocker lock(m_queryIDMutex);
    return m_DWSQueryID;
}

void DVACSI::setDWSQueryID(std::optional<std::string> queryID)
{
    platform::MutexLocker lock(m_queryIDMutex);
    m_DWSQueryID = std::move(queryID);
}

} // namespace ads
