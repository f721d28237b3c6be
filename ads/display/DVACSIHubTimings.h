#pragma once

// The timings an ad's page reports ("instrument" ticks, experiments, extras) as a CSI hub keeps them:
// what the CSI dmsg handler needs of the hub of whoever owns the page (the slot of a banner, the
// SDK-core web view of the core page). Holds the hub weakly, since it is its owner's. Main thread only.

#include "ads/core/DVACSIDMSGHandler.h"
#include "ads/telemetry/DVACSI.h"

#include <memory>
#include <string>

namespace ads {

class DVACSIHubTimings final : public DVACSIDMSGTimings {
public:
    explicit DVACSIHubTimings(std::weak_ptr<DVACSI> CSI) : m_CSI(std::move(CSI)) {}
    // Whether the hub is still there to keep timings.
    bool isAlive() const { return !m_CSI.expired(); }

    void setTimestampForLabel(int64_t timestamp, const std::string& label) override;
    int64_t timestampForLabel(const std::string& label) const override;
    void addCompletedVariableForAction(const std::string& action, const std::string& name,
                                       double startSeconds, double lengthSeconds) override;
    void addExperimentIDForAction(const std::string& action, const std::string& experimentID) override;
    void setCustomizedParameterValueForKeyForAction(const std::string& action, const std::string& value,
                                                    const std::string& key) override;

private:
    // Null when the hub has gone or was not sampled in.
    std::shared_ptr<DVACSITimeRecorder> recorderForAction(const std::string& action) const;

    std::weak_ptr<DVACSI> m_CSI;
};

} // namespace ads
