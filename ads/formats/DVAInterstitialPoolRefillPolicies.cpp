/*
 * Turns the setting's value into a policy and implements the grouped ones. A group policy keeps
 * weak pointers to its pools and calls fill on each that still exists. The on-dismiss policy does
 * so on every full-screen dismissal; the when-idle policy does so only when no ad request is
 * counted and no video player buffers.
 */
#include "ads/formats/DVAInterstitialPoolRefillPolicies.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/loading/DVASlot.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

std::string DVAInterstitialPoolRefillPolicyName(std::string_view setting)
{
    // Case-sensitive exact match: "whenidle" or any other text gives "onPop".
    if (setting == "onDismiss" || setting == "whenIdle")
        return std::string(setting);
    return "onPop";
}

std::unique_ptr<DVAInterstitialPoolRefillPolicy> DVAMakeInterstitialPoolRefillPolicy(std::string_view name)
{
    auto known = DVAInterstitialPoolRefillPolicyName(name);
    if (known == "onDismiss")
        return std::make_unique<DVAInterstitialPoolRefillOnDismissPolicy>();
    if (known == "whenIdle")
        return std::make_unique<DVAInterstitialPoolRefillWhenIdlePolicy>();
    return std::make_unique<DVAInterstitialPoolRefillOnPopPolicy>();
}

void DVAInterstitialPoolGroupRefillPolicy::addPool(DVAInterstitialPool& pool)
{
    // Drops pools that have gone before adding, so the list does not grow with dead pointers.
    std::erase_if(m_pools, [](const auto& held) { return !held; });
    m_pools.emplace_back(&pool);
}

void DVAInterstitialPoolGroupRefillPolicy::fillPools()
{
    MAIN_THREAD_ONLY();
    // A copy: filling may end in a pool's going.
    auto pools = m_pools;
    for (auto& pool : pools)
        if (pool)
            pool->fill();
}

DVAInterstitialPoolRefillOnDismissPolicy::DVAInterstitialPoolRefillOnDismissPolicy()
{
    m_dismissalObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVAAdModalViewControllerDidDismissFullScreenNotification, nullptr,
        [policy = platform::WeakPtr<DVAInterstitialPoolRefillOnDismissPolicy>(this)](
            const platform::Notification&) {
            // A dismissal fills one entry per pool; each resulting add notice calls fill again, so
            // pools climb to their depth.
            if (policy)
                policy->fillPools();
        });
}

DVAInterstitialPoolRefillWhenIdlePolicy::DVAInterstitialPoolRefillWhenIdlePolicy()
{
    observe(kDVAApplicationStatisticsCurrentAdRequestCountChangedNotification,
            &DVAInterstitialPoolRefillWhenIdlePolicy::adRequestCountChanged);
    observe(kDVAVideoPlayerWillStartBufferingNotification,
            &DVAInterstitialPoolRefillWhenIdlePolicy::videoPlayerWillStartBuffering);
    observe(kDVAVideoPlayerDidStopBufferingNotification,
            &DVAInterstitialPoolRefillWhenIdlePolicy::videoPlayerDidStopBuffering);
}

void DVAInterstitialPoolRefillWhenIdlePolicy::observe(
    const char* name, void (DVAInterstitialPoolRefillWhenIdlePolicy::*handler)(const void*))
{
    // The request count changes on a global queue: every notice moves to the main thread, in order.
    m_observers.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr,
        [policy = platform::WeakPtr<DVAInterstitialPoolRefillWhenIdlePolicy>(this),
         handler](const platform::Notification& notification) {
            // Only the object's address crosses to the main queue; the handlers use it as a key
            // and never dereference it.
            const void* object = notification.object;
            platform::DispatchQueue::main().async([policy, handler, object] {
                if (policy)
                    (policy.get()->*handler)(object);
            });
        }));
}

void DVAInterstitialPoolRefillWhenIdlePolicy::addPool(DVAInterstitialPool& pool)
{
    DVAInterstitialPoolGroupRefillPolicy::addPool(pool);
    // A new pool starts loading at once if the app is already idle.
    fillPools();
}

void DVAInterstitialPoolRefillWhenIdlePolicy::videoPlayerDidStopBuffering(const void* player)
{
    // Erasing an address never recorded does nothing; the check below then runs as for any stop.
    m_bufferingVideoPlayers.erase(player);
    fillPools();
}

void DVAInterstitialPoolRefillWhenIdlePolicy::fillPools()
{
    // With one request in flight nothing loads, and the next count-changed notice retries; each
    // trigger adds at most one entry per pool.
    if (DVAApplication::sharedInstance().currentAdRequestCount() > 0 || !m_bufferingVideoPlayers.empty())
        return;
    DVAInterstitialPoolGroupRefillPolicy::fillPools();
}

} // namespace ads
