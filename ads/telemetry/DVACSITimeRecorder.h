#pragma once

// The timing variables of one CSI action ("load_ad_ios", ...): variables start and end under a key
// (the name unless one is given), ended ones wait as completed variables until a report lists and
// removes them. Experiment ids and customized parameters go into the report as they are.
//
// Shared by its hub (DVACSI) or its owner. Any thread: the variable maps live on the recorder's own
// serial queue (starts, ends, cancels and additions queue asynchronously; copies and
// durationAfterEndTimingVariableWithName() wait for it), so an end followed at once by a report from
// another thread may or may not be in it. Start times are read on the caller's thread. An empty name
// or key stands for none and makes the call do nothing.

#include "ads/telemetry/DVACSIVariableTiming.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ads {

class DVACSITimeRecorder : public std::enable_shared_from_this<DVACSITimeRecorder> {
    struct PrivateTag {};

public:
    using VariableMap = std::map<std::string, std::shared_ptr<DVACSIVariableTiming>>;

    static std::shared_ptr<DVACSITimeRecorder> initWithAction(std::string action);
    explicit DVACSITimeRecorder(PrivateTag, std::string action);

    // Seconds of the SDK's monotonic clock; always above 0.
    static double currentTime();

    // Replaces a variable running under the same key.
    void startTimingVariableWithName(const std::string& name) { startTimingVariableWithNameKey(name, name); }
    void startTimingVariableWithNameKey(const std::string& name, const std::string& key);
    void endTimingVariableWithName(const std::string& name) { endTimingVariableWithNameKey(name, name); }
    void endTimingVariableWithNameKey(const std::string& name, const std::string& key);
    // Ends the variable now and answers its length in milliseconds (nearest, halves away from zero);
    // 0 when none was running under the name.
    int64_t durationAfterEndTimingVariableWithName(const std::string& name);
    void cancelTimingVariableWithName(const std::string& name)
    {
        cancelTimingVariableWithNameKey(name, name);
    }
    void cancelTimingVariableWithNameKey(const std::string& name, const std::string& key);

    // A variable measured elsewhere, its start and length set by the caller.
    void addCompletedVariable(const std::shared_ptr<DVACSIVariableTiming>& variable);
    void addCompletedVariableForKey(const std::shared_ptr<DVACSIVariableTiming>& variable,
                                    const std::string& key);
    void removeCompletedVariableForKey(const std::string& key);
    VariableMap ongoingVariables() const;
    VariableMap completedVariables() const;

    void addExperimentID(const std::string& experimentID);
    // Removes every equal entry.
    void removeExperimentID(const std::string& experimentID);
    std::vector<std::string> experimentIDs() const;
    // A null value or an empty key does nothing.
    void setCustomizedParameterValueForKey(const platform::Value& value, const std::string& key);
    platform::Dictionary customizedParameters() const;
    std::string action() const;
    void setAction(std::string action);

private:
    // Answers the ended variable's length in seconds, 0 when none ran under the key.
    double endOnQueue(const std::string& name, const std::string& key) REQUIRES(*m_lockQueue);

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    VariableMap m_ongoingVariables GUARDED_BY(*m_lockQueue);
    VariableMap m_completedVariables GUARDED_BY(*m_lockQueue);

    mutable platform::Mutex m_mutex;
    std::string m_action GUARDED_BY(m_mutex);
    std::vector<std::string> m_experimentIDs GUARDED_BY(m_mutex);
    platform::Dictionary m_customizedParameters GUARDED_BY(m_mutex);
};

} // namespace ads
