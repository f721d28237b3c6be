/*
 * Resolves host names to one text address on background queues and lets any thread wait for the
 * answer. addressForHost hands out one shared DVAHostAddress per host: it creates and caches the
 * address, then dispatches the blocking resolution round-robin across the fixed queues. The worker
 * calls settle, which wakes every waiter in waitForAddress.
 */
#include "ads/display/DVAHostAddressLookup.h"

#include "ads/foundation/DVAThreading.h"
#include "platform/net/HostResolver.h"

namespace ads {

std::optional<std::string> DVAHostAddress::waitForAddress(std::chrono::milliseconds timeout) const
{
    // The deadline is fixed before waiting, so repeated wakeups never extend the total wait; the
    // flag is read again after a timeout, so a settle right at the deadline still counts.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    platform::MutexLocker locker(m_mutex);
    while (!m_isSettled) {
        if (!m_settled.waitUntil(m_mutex, deadline))
            break;
    }
    return m_isSettled ? m_address : std::nullopt;
}

void DVAHostAddress::settle(std::optional<std::string> address)
{
    {
        platform::MutexLocker locker(m_mutex);
        m_address = std::move(address);
        m_isSettled = true;
    }
    m_settled.notifyAll();
}

DVAHostAddressLookup& DVAHostAddressLookup::sharedInstance()
{
    static auto* instance = new DVAHostAddressLookup;
    return *instance;
}

DVAHostAddressLookup::DVAHostAddressLookup()
{
    for (auto& queue : m_queues)
        queue = DVACreateDispatchQueueWithQoS(DVAQueueLabel("ad-view-resource"),
                                              platform::QualityOfService::Utility);
}

std::shared_ptr<const DVAHostAddress> DVAHostAddressLookup::addressForHost(const std::string& host)
{
    auto address = std::make_shared<DVAHostAddress>();
    if (host.empty()) {
        address->settle(std::nullopt);
        return address;
    }
    std::shared_ptr<platform::DispatchQueue> queue;
    {
        platform::MutexLocker locker(m_mutex);
        if (auto cached = m_cache.find(host); cached != m_cache.end())
            return cached->second;
        // A full cache is emptied in one go: the 257th new host clears all 256 entries and becomes
        // the only one.
        if (m_cache.size() >= kMaximumCachedHosts)
            m_cache.clear();
        m_cache.emplace(host, address);
        queue = m_queues[m_nextQueue++ % m_queues.size()];
    }
    // The worker holds its own reference to the address, so the address still settles after the
    // cache drops it.
    queue->async([host, address] {
        auto addresses = platform::HostResolver::resolveSynchronously(host);
        if (addresses.isError() || addresses->empty())
            return address->settle(std::nullopt);
        address->settle(addresses->front());
    });
    return address;
}

} // namespace ads
