#pragma once

// A CSI hub: hands out one time recorder per action, keeps wall-clock timestamps by label, and sends
// every recorder's finished variables when its owner asks for a report. Every slot and the SDK-core
// web view own one; sharedInstance() is the process's. The sampling draw is made once, when the hub
// is made: a hub that was not sampled in hands out no recorders, so its owners' timing calls do
// nothing.
//
// Shared; any thread. The recorder map and the timestamps live on the hub's serial queue: lookups
// wait for it, writes and reports are queued.

#include "ads/telemetry/DVACSIConfiguration.h"
#include "ads/telemetry/DVACSITimeRecorder.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVACSI : public std::enable_shared_from_this<DVACSI> {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVACSI> sharedInstance();
    static std::shared_ptr<DVACSI> create();
    explicit DVACSI(PrivateTag);

    std::shared_ptr<const DVACSIConfiguration> configuration() const { return m_configuration; }

    // The action's recorder, made on first use; null when the action is empty or the hub was not
    // sampled in. Every caller of one action gets the same recorder, however many ask at once.
    std::shared_ptr<DVACSITimeRecorder> timeRecorderForAction(const std::string& action);
    // Reports every recorder (each keeps its running variables, ids and parameters) and forgets the
    // timestamps.
    void sendReport();

    // Wall-clock milliseconds since 1970, read now on the caller's thread.
    void recordTimestampForLabel(const std::string& label);
    void setTimestampForLabel(int64_t timestamp, const std::string& label);
    // 0 when nothing is stored under the label.
    int64_t timestampForLabel(const std::string& label) const;

    // The ad server's query id of the latest ad; recorders looked up later carry it as "gqi".
    std::optional<std::string> DWSQueryID() const;
    void setDWSQueryID(std::optional<std::string> queryID);

private:
    const std::shared_ptr<const DVACSIConfiguration> m_configuration;
    const std::shared_ptr<platform::DispatchQueue> m_lockQueue;
    std::map<std::string, std::shared_ptr<DVACSITimeRecorder>> m_timeRecorders GUARDED_BY(*m_lockQueue);
    std::map<std::string, int64_t> m_timestamps GUARDED_BY(*m_lockQueue);

    mutable platform::Mutex m_queryIDMutex;
    std::optional<std::string> m_DWSQueryID GUARDED_BY(m_queryIDMutex);
};

} // namespace ads
