#pragma once

// A dictionary of arrays (of strings or dictionaries) persisted in user defaults per ad unit, under
// "doruva_stats_<ad unit>", once it has an identifier. Every method may be called from any thread:
// all access runs on a private serial queue; changes are queued, reads wait for them. A burst of
// changes is saved once, and the file write is the user defaults' coalesced one; pending changes
// are written before the process ends.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVAStatisticsCore : public std::enable_shared_from_this<DVAStatisticsCore> {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVAStatisticsCore> create();
    explicit DVAStatisticsCore(PrivateTag);
    ~DVAStatisticsCore();

    // An empty identifier means no key. Setting the current key again loads nothing; a new key
    // merges what is stored under it into memory (stored values win).
    void setIdentifier(const std::string& identifier);

    // Sets each array of `statistics` in this core's (another core's statistics win over this one's).
    void takeUpArraysOf(platform::Dictionary statistics);

    platform::Dictionary statistics() const;
    std::optional<platform::Array> arrayForKey(std::string_view key) const;
    void appendStringToArrayForKey(std::string text, std::string key);
    void appendDictionaryToArrayForKey(platform::Dictionary dictionary, std::string key);
    void removeObjectForKey(std::string key);

    // Writes what is pending before returning: a queued save may hold the core past its owner, and
    // the owner's readers expect its statistics stored once it has gone.
    void savePendingStatisticsNow();
    void applicationWillTerminate();

private:
    void appendValueToArrayForKey(platform::Value value, std::string key);
    void savePersistentStatisticsSoon() REQUIRES(*m_lockQueue);
    void savePendingStatistics() REQUIRES(*m_lockQueue);
    void savePersistentStatistics() REQUIRES(*m_lockQueue);

    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    platform::Dictionary m_statistics GUARDED_BY(*m_lockQueue);
    std::optional<std::string> m_userDefaultsKey GUARDED_BY(*m_lockQueue);
    bool m_hasPendingSave GUARDED_BY(*m_lockQueue){false};
    std::unique_ptr<platform::ObserverToken> m_terminateObserver;
};

} // namespace ads
