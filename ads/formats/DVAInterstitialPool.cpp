/*
 * Keeps a queue of preloading interstitial cache entries. fill adds at most one per call up to the
 * clamped depth, nextEntry hands out the oldest, and an entry's time-out timer or ad-end handler
 * removes it. Every add attempt and removal reaches the refill policy on a later main-queue turn,
 * and each callback holds the pool weakly.
 */
#include "ads/formats/DVAInterstitialPool.h"

#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVASettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>

namespace ads {

DVAInterstitialPool::DVAInterstitialPool(const DVARequest& request, std::string adUnitID)
    : m_adUnitID(std::move(adUnitID)), m_request(request.copy())
{
}

DVAInterstitialPool::~DVAInterstitialPool()
{
    // Stops every pending time-out so no timer fires for entries about to be destroyed.
    for (auto& held : m_entries)
        if (held.expiry)
            held.expiry->invalidate();
}

void DVAInterstitialPool::fill()
{
    MAIN_THREAD_ONLY();
    // A setting of 25 gives 10, a negative one gives 0, and a depth of 0 never adds an entry.
    int64_t depth = std::clamp<int64_t>(DVASettingsInteger("dvas:interstitial_ad_pool:max_pool_depth", 2), 0,
                                        kMaxPoolDepth);
    // Default 1200 s, so an unused entry goes after 20 minutes.
    double timeLimit = DVASettingsDouble("dvas:interstitial_ad_pool:time_limit_sec", 1200.0);
    if (m_entries.size() < static_cast<std::size_t>(depth))
        addCacheEntryWithTimeoutMaxCount(timeLimit, static_cast<std::size_t>(depth));
}

void DVAInterstitialPool::addCacheEntryWithTimeoutMaxCount(double timeoutSeconds, std::size_t maxCount)
{
    auto entry = std::make_unique<DVAInterstitialCacheEntry>(*m_request, m_adUnitID);
    // The entry's load may have answered at once and filled the pool meanwhile.
    if (m_entries.size() < maxCount) {
        HeldEntry held{std::move(entry), nullptr};
        // No limit for zero, negative or unreadable times.
        if (std::isfinite(timeoutSeconds) && timeoutSeconds > 0) {
            held.expiry = DVACreateBlockTimer(
                platform::Repeats::No,
                [pool = platform::WeakPtr<DVAInterstitialPool>(this),
                 expired = held.entry.get()](platform::Timer&) {
                    if (pool)
                        pool->removeEntry(expired);
                },
                timeoutSeconds, kDVAOneShotTimerToleranceSeconds);
        }
        // A turn later: the entry's slot is still reporting the end.
        held.entry->setAdDidEndHandler(
            [pool = platform::WeakPtr<DVAInterstitialPool>(this)](DVAInterstitialCacheEntry& ended) {
                platform::DispatchQueue::main().async([pool, ended = platform::makeWeakPtr(ended)] {
                    if (pool && ended)
                        pool->removeEntry(ended.get());
                });
            });
        m_entries.push_back(std::move(held));
    }
    // Sent even when the entry was not kept, so the policy hears of every attempt.
    tellDelegateLater(&DVAInterstitialPoolRefillPolicy::interstitialPoolDidAddEntry);
}

std::unique_ptr<DVAInterstitialCacheEntry> DVAInterstitialPool::nextEntry()
{
    MAIN_THREAD_ONLY();
    if (m_entries.empty())
        return nullptr;
    auto held = std::move(m_entries.front());
    m_entries.pop_front();
    // Once taken, the entry no longer expires, and its end no longer reaches the pool.
    if (held.expiry)
        held.expiry->invalidate();
    held.entry->setAdDidEndHandler(nullptr);
    tellDelegateLater(&DVAInterstitialPoolRefillPolicy::interstitialPoolDidRemoveEntry);
    return std::move(held.entry);
}

void DVAInterstitialPool::removeEntry(const DVAInterstitialCacheEntry* entry)
{
    auto found =
        std::ranges::find_if(m_entries, [&](const HeldEntry& held) { return held.entry.get() == entry; });
    // A second removal of one entry, by both time-out and ad end, stops here and sends no second
    // notice.
    if (found == m_entries.end())
        return;
    if (found->expiry)
        found->expiry->invalidate();
    m_entries.erase(found);
    tellDelegateLater(&DVAInterstitialPoolRefillPolicy::interstitialPoolDidRemoveEntry);
}

void DVAInterstitialPool::tellDelegateLater(
    void (DVAInterstitialPoolRefillPolicy::*notice)(DVAInterstitialPool&))
{
    // A turn later: a policy that fills on a notice never re-enters the pool's own change.
    platform::DispatchQueue::main().async(
        [pool = platform::WeakPtr<DVAInterstitialPool>(this), delegate = m_delegate, notice] {
            if (pool && delegate)
                (delegate.get()->*notice)(*pool.get());
        });
}

} // namespace ads
