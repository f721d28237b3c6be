/*
 * Records the timing variables of one action. A start reads the clock on the caller's thread and
 * then queues the insert into the ongoing map on the serial queue. An end queues endOnQueue(),
 * which moves the variable into the completed map with its length.
 * durationAfterEndTimingVariableWithName() and the map copies wait on that same queue, so they see
 * every start and end queued before them from the calling thread. The action, experiment ids and
 * parameters sit under a separate mutex, so they never wait on the queue.
 */
#include "ads/telemetry/DVACSITimeRecorder.h"

#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVAThreading.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace ads {

std::shared_ptr<DVACSITimeRecorder> DVACSITimeRecorder::initWithAction(std::string action)
{
    return std::make_shared<DVACSITimeRecorder>(PrivateTag{}, std::move(action));
}

DVACSITimeRecorder::DVACSITimeRecorder(PrivateTag, std::string action)
    : m_lockQueue(DVACreateDispatchQueueWithQoS(DVAQueueLabel("csi-time-recorder"))),
      m_action(std::move(action))
{
}

double DVACSITimeRecorder::currentTime()
{
    // The clock counts whole milliseconds, so times have millisecond resolution: 1234 ms reads as
    // 1.234 s.
    return static_cast<double>(DVAMonotonicMilliseconds()) / 1000.0;
}

void DVACSITimeRecorder::startTimingVariableWithNameKey(const std::string& name, const std::string& key)
{
    if (name.empty() || key.empty())
        return;
    // The start is read before queueing, so time spent waiting on the queue is not counted in the
    // measurement.
    auto variable = DVACSIVariableTiming::initWithNameStartTime(name, currentTime());
    // Capturing shared_from_this() keeps the recorder alive until the block runs; it needs shared
    // ownership, which initWithAction() provides.
    m_lockQueue->asyncAccess([self = shared_from_this(), variable, key] {
        ON_QUEUE(*self->m_lockQueue);
        // A variable already running under this key is dropped without being reported.
        self->m_ongoingVariables[key] = variable;
    });
}

void DVACSITimeRecorder::endTimingVariableWithNameKey(const std::string& name, const std::string& key)
{
    if (name.empty() || key.empty())
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), name, key] {
        ON_QUEUE(*self->m_lockQueue);
        self->endOnQueue(name, key);
    });
}

int64_t DVACSITimeRecorder::durationAfterEndTimingVariableWithName(const std::string& name)
{
    if (name.empty())
        return 0;
    double length = 0;
    // Blocks queued earlier from this thread, such as the start, run first on the serial queue, so
    // they are seen here.
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        length = endOnQueue(name, name);
    });
    // Converts seconds to milliseconds; llround sends 1.2346 s (1234.6) to 1235 and 0.0004 s (0.4)
    // to 0.
    return std::llround(length * 1000);
}

double DVACSITimeRecorder::endOnQueue(const std::string& name, const std::string& key)
{
    if (name.empty() || key.empty())
        return 0;
    auto running = m_ongoingVariables.find(key);
    if (running == m_ongoingVariables.end())
        return 0;
    // Copies the shared pointer before erasing, so the variable outlives its map entry.
    auto variable = running->second;
    // Erasing first makes a second end under the same key find nothing and answer 0.
    m_ongoingVariables.erase(running);
    // For an asynchronous end the clock is read when the block runs, so any wait on the queue
    // counts toward the length.
    variable->setLength(currentTime() - variable->start());
    // The variable keeps its own name under whatever key it is stored, so reports by name see
    // every measurement.
    std::string storageKey = key;
    // A second measurement under one key is kept beside the first, not over it; both are reported.
    while (m_completedVariables.contains(storageKey))
        storageKey = key + std::to_string(std::random_device()());
    // The first measurement keeps the plain key; later ones get the key followed by a random
    // number until an unused one is found.
    m_completedVariables[storageKey] = variable;
    return variable->length();
}

void DVACSITimeRecorder::cancelTimingVariableWithNameKey(const std::string&, const std::string& key)
{
    if (key.empty())
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), key] {
        ON_QUEUE(*self->m_lockQueue);
        // The variable is discarded and never reaches the completed map; the name argument plays
        // no part.
        self->m_ongoingVariables.erase(key);
    });
}

void DVACSITimeRecorder::addCompletedVariable(const std::shared_ptr<DVACSIVariableTiming>& variable)
{
    if (!variable || variable->name().empty())
        return;
    addCompletedVariableForKey(variable, variable->name());
}

void DVACSITimeRecorder::addCompletedVariableForKey(const std::shared_ptr<DVACSIVariableTiming>& variable,
                                                    const std::string& key)
{
    if (!variable || key.empty())
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), variable, key] {
        ON_QUEUE(*self->m_lockQueue);
        // Unlike endOnQueue(), this replaces a completed variable already stored under the key.
        self->m_completedVariables[key] = variable;
    });
}

void DVACSITimeRecorder::removeCompletedVariableForKey(const std::string& key)
{
    if (key.empty())
        return;
    m_lockQueue->asyncAccess([self = shared_from_this(), key] {
        ON_QUEUE(*self->m_lockQueue);
        self->m_completedVariables.erase(key);
    });
}

DVACSITimeRecorder::VariableMap DVACSITimeRecorder::ongoingVariables() const
{
    VariableMap copy;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        // Only the map is copied; the variables stay shared, so changing one through the copy
        // changes the recorded one.
        copy = m_ongoingVariables;
    });
    return copy;
}

DVACSITimeRecorder::VariableMap DVACSITimeRecorder::completedVariables() const
{
    VariableMap copy;
    m_lockQueue->sync([&] {
        ON_QUEUE(*m_lockQueue);
        copy = m_completedVariables;
    });
    return copy;
}

void DVACSITimeRecorder::addExperimentID(const std::string& experimentID)
{
    if (experimentID.empty())
        return;
    platform::MutexLocker lock(m_mutex);
    // Duplicates are kept; removeExperimentID() later drops every copy.
    m_experimentIDs.push_back(experimentID);
}

void DVACSITimeRecorder::removeExperimentID(const std::string& experimentID)
{
    platform::MutexLocker lock(m_mutex);
    std::erase(m_experimentIDs, experimentID);
}

std::vector<std::string> DVACSITimeRecorder::experimentIDs() const
{
    platform::MutexLocker lock(m_mutex);
    return m_experimentIDs;
}

void DVACSITimeRecorder::setCustomizedParameterValueForKey(const platform::Value& value,
                                                           const std::string& key)
{
    if (value.isNull() || key.empty())
        return;
    platform::MutexLocker lock(m_mutex);
    m_customizedParameters.set(key, value);
}

platform::Dictionary DVACSITimeRecorder::customizedParameters() const
{
    platform::MutexLocker lock(m_mutex);
    return m_customizedParameters;
}

std::string DVACSITimeRecorder::action() const
{
    platform::MutexLocker lock(m_mutex);
    return m_action;
}

void DVACSITimeRecorder::setAction(std::string action)
{
    platform::MutexLocker lock(m_mutex);
    m_action = std::move(action);
}

} // namespace ads
