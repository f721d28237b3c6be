#pragma once

// When the interstitial pools load new entries, by the setting "dvas:interstitial_ad_pool:refill_policy":
// - "onPop" (also any other or no value): a new pool fills up to its depth at once, and tops up after
//   every entry taken or expired;
// - "onDismiss": pools fill, up to their depth, only after a full-screen ad was dismissed;
// - "whenIdle": one entry at a time per pool, each time the app has no ad request in flight and no
//   video player is buffering.
// A policy never loads anything itself: it calls its pools' fill(). The group policies hold their pools
// weakly (the cache owns them).
//
// Owned by the interstitial cache. Main thread only; notifications posted elsewhere move to it.

#include "ads/formats/DVAInterstitialPool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

// Posted by video players (the object: the player) around their buffering.
inline constexpr const char* kDVAVideoPlayerWillStartBufferingNotification =
    "DVAVideoPlayerWillStartBufferingNotification";
inline constexpr const char* kDVAVideoPlayerDidStopBufferingNotification =
    "DVAVideoPlayerDidStopBufferingNotification";

// The policy the setting names.
std::unique_ptr<DVAInterstitialPoolRefillPolicy> DVAMakeInterstitialPoolRefillPolicy(std::string_view name);
// The setting's value as a policy name ("onPop" for anything unknown).
std::string DVAInterstitialPoolRefillPolicyName(std::string_view setting);

class DVAInterstitialPoolRefillOnPopPolicy final : public DVAInterstitialPoolRefillPolicy {
public:
    void addPool(DVAInterstitialPool& pool) override { pool.fill(); }
    void interstitialPoolDidAddEntry(DVAInterstitialPool& pool) override { pool.fill(); }
    void interstitialPoolDidRemoveEntry(DVAInterstitialPool& pool) override { pool.fill(); }
};

// The pools a policy fills together.
class DVAInterstitialPoolGroupRefillPolicy : public DVAInterstitialPoolRefillPolicy {
public:
    void addPool(DVAInterstitialPool& pool) override;
    virtual void fillPools();

protected:
    DVAInterstitialPoolGroupRefillPolicy() = default;

private:
    std::vector<platform::WeakPtr<DVAInterstitialPool>> m_pools;
};

class DVAInterstitialPoolRefillOnDismissPolicy final : public DVAInterstitialPoolGroupRefillPolicy {
public:
    DVAInterstitialPoolRefillOnDismissPolicy();
    void interstitialPoolDidAddEntry(DVAInterstitialPool& pool) override { pool.fill(); }

private:
    std::unique_ptr<platform::ObserverToken> m_dismissalObserver;
};

class DVAInterstitialPoolRefillWhenIdlePolicy final : public DVAInterstitialPoolGroupRefillPolicy {
public:
    DVAInterstitialPoolRefillWhenIdlePolicy();
    void addPool(DVAInterstitialPool& pool) override;
    void interstitialPoolDidRemoveEntry(DVAInterstitialPool&) override { fillPools(); }
    // Only while no ad request is in flight and no video player buffers.
    void fillPools() override;

private:
    void observe(const char* name,
                 void (DVAInterstitialPoolRefillWhenIdlePolicy::*handler)(const void* object));
    void adRequestCountChanged(const void*) { fillPools(); }
    void videoPlayerWillStartBuffering(const void* player) { m_bufferingVideoPlayers.insert(player); }
    void videoPlayerDidStopBuffering(const void* player);

    // The players between their start and stop notices, by address only.
    std::set<const void*> m_bufferingVideoPlayers;
    std::vector<std::unique_ptr<platform::ObserverToken>> m_observers;
};

} // namespace ads
