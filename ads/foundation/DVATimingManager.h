#pragma once

// The named timings of one ad unit, persisted in user defaults under "doruva_timing_<ad unit>".
// The timings themselves are used from one thread at a time (the slot's); saving runs on a private
// serial queue, drained before the process ends and when the manager is destroyed.

#include "ads/foundation/DVATiming.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVATimingManager {
public:
    DVATimingManager();
    ~DVATimingManager();

    DVATimingManager(const DVATimingManager&) = delete;
    DVATimingManager& operator=(const DVATimingManager&) = delete;

    // Loads what earlier runs stored for the identifier, replacing timings of the same category.
    void setIdentifier(std::string identifier);
    const std::string& identifier() const { return m_identifier; }

    // Stores it under its category and saves.
    void addTiming(std::shared_ptr<DVATiming> timing);
    std::shared_ptr<DVATiming> addTimingWithCategory(std::string category);
    std::shared_ptr<DVATiming> timingForCategory(std::string_view category) const;
    // Not saved by itself.
    void removeTimingForCategory(std::string_view category);
    std::vector<std::shared_ptr<DVATiming>> timings() const;
    std::vector<std::string> categories() const;

    void savePersistentTimings();
    void applicationWillTerminate();

private:
    std::string m_identifier;
    std::optional<std::string> m_userDefaultsKey;
    std::map<std::string, std::shared_ptr<DVATiming>, std::less<>> m_timings;
    std::shared_ptr<platform::DispatchQueue> m_savingQueue;
    std::unique_ptr<platform::ObserverToken> m_terminateObserver;
};

} // namespace ads
