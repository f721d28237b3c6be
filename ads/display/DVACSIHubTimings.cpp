/*
 * Passes timing calls from the CSI dmsg handler on to a hub that it holds only weakly. Each method
 * first locks the weak pointer, and once the hub is gone the call does nothing, or returns 0 or
 * null. Calls made for an action go through recorderForAction. That lookup also yields null when
 * the hub gives no recorder for the action, so timings for an action without a recorder are
 * dropped without any error.
 */
#include "ads/display/DVACSIHubTimings.h"

#include "ads/telemetry/DVACSIVariableTiming.h"

namespace ads {

void DVACSIHubTimings::setTimestampForLabel(int64_t timestamp, const std::string& label)
{
    if (auto CSI = m_CSI.lock())
        CSI->setTimestampForLabel(timestamp, label);
}

int64_t DVACSIHubTimings::timestampForLabel(const std::string& label) const
{
    auto CSI = m_CSI.lock();
    // A gone hub reads as 0, so callers cannot tell it apart from a label the hub itself reports
    // as 0.
    return CSI ? CSI->timestampForLabel(label) : 0;
}

std::shared_ptr<DVACSITimeRecorder> DVACSIHubTimings::recorderForAction(const std::string& action) const
{
    auto CSI = m_CSI.lock();
    return CSI ? CSI->timeRecorderForAction(action) : nullptr;
}

void DVACSIHubTimings::addCompletedVariableForAction(const std::string& action, const std::string& name,
                                                     double startSeconds, double lengthSeconds)
{
    // A null recorder means the hub is gone or the hub returned no recorder for this action;
    // either way the variable is dropped.
    auto recorder = recorderForAction(action);
    if (!recorder)
        return;
    // The variable is built from its start and then given its length before the recorder sees it,
    // so the recorder only ever receives a completed timing.
    auto variable = DVACSIVariableTiming::initWithNameStartTime(name, startSeconds);
    variable->setLength(lengthSeconds);
    recorder->addCompletedVariable(variable);
}

void DVACSIHubTimings::addExperimentIDForAction(const std::string& action, const std::string& experimentID)
{
    if (auto recorder = recorderForAction(action))
        recorder->addExperimentID(experimentID);
}

void DVACSIHubTimings::setCustomizedParameterValueForKeyForAction(const std::string& action,
                                                                  const std::string& value,
                                                                  const std::string& key)
{
    if (auto recorder = recorderForAction(action))
        recorder->setCustomizedParameterValueForKey(platform::Value(value), key);
}

} // namespace ads
