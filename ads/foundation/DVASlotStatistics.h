#pragma once

// One slot's statistics: its statistics core and timing manager, and the mediation adapter
// statistics (exit codes, durations, fill statuses) as the text parameters of reports.
// Used from the slot's thread; the parts it holds are thread-safe where they say so.

#include "ads/foundation/DVAStatisticsCore.h"
#include "ads/foundation/DVATimingManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVASlotStatistics {
public:
    DVASlotStatistics();
    ~DVASlotStatistics();
    DVASlotStatistics(const DVASlotStatistics&) = delete;
    DVASlotStatistics& operator=(const DVASlotStatistics&) = delete;

    void setIdentifier(std::string identifier);
    // Takes up what another slot of the same ad unit has recorded so far: an ad that moves to this
    // slot from the one that loaded it brings its waterfall's adapter statistics along.
    void takeUpStatisticsOf(DVASlotStatistics& loadingSlot);
    const std::string& identifier() const { return m_identifier; }
    platform::Dictionary statistics() const;

    std::shared_ptr<DVATiming> timingNamed(std::string_view name) const;
    void startTimingNamedWithExplicitEnd(std::string name, bool explicitEnd);
    void endTimingNamed(std::string_view name);

    void startTimingAdapter();
    void endTimingAdapterWithExitCode(int64_t exitCode);
    // Without an allocation id nothing is recorded.
    void endTimingAdapterWithFillStatusAllocationID(int64_t fillStatus,
                                                    std::optional<std::string> allocationID);
    void resetTimingAdapters();
    void resetFillStatus();

    std::string adapterExitCodesParameter() const;
    std::string adapterDurationsParameter() const;
    // "<allocation id>.<fill status>.<duration>" joined with "_"; nothing for no entries.
    std::optional<std::string> adapterFillStatusParameter() const;
    std::optional<std::string>
    adapterFillStatusParameterOrderedByAllocationIDs(const std::vector<std::string>& allocationIDs) const;

    // Reads after a change wait for it, so this only matters to tests that look at user defaults.
    DVAStatisticsCore& statisticsCore() { return *m_statisticsCore; }

private:
    std::shared_ptr<DVAStatisticsCore> m_statisticsCore;
    DVATimingManager m_timingManager;
    std::string m_identifier;
};

} // namespace ads
