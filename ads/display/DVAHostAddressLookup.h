#pragma once

// Finds the server address of ad resources for their reports. Lookups block in the system resolver,
// so they run on a fixed handful of worker queues (never more threads than that wait on it), and a
// host is looked up once while the per-host cache keeps it (at most kMaximumCachedHosts hosts; a full
// cache starts over). Any thread.

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/Mutex.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ads {

// The answer for one host, settled once by its lookup.
class DVAHostAddress {
public:
    // The first address of the host in its text form ("192.0.2.1", "2001:db8::1"); nothing when the
    // lookup failed or has not ended within the timeout.
    std::optional<std::string> waitForAddress(std::chrono::milliseconds timeout) const EXCLUDES(m_mutex);
    void settle(std::optional<std::string> address) EXCLUDES(m_mutex);

private:
    mutable platform::Mutex m_mutex;
    mutable platform::ConditionVariable m_settled;
    bool m_isSettled GUARDED_BY(m_mutex){false};
    std::optional<std::string> m_address GUARDED_BY(m_mutex);
};

class DVAHostAddressLookup {
public:
    static constexpr std::size_t kLookupQueueCount = 4;
    static constexpr std::size_t kMaximumCachedHosts = 256;

    static DVAHostAddressLookup& sharedInstance();

    // Starts the host's lookup unless the cache has it; an empty host settles at once with nothing.
    std::shared_ptr<const DVAHostAddress> addressForHost(const std::string& host) EXCLUDES(m_mutex);

private:
    DVAHostAddressLookup();

    platform::Mutex m_mutex;
    std::map<std::string, std::shared_ptr<DVAHostAddress>> m_cache GUARDED_BY(m_mutex);
    std::size_t m_nextQueue GUARDED_BY(m_mutex){0};
    std::array<std::shared_ptr<platform::DispatchQueue>, kLookupQueueCount> m_queues;
};

} // namespace ads
