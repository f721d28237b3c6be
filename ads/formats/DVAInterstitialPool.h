#pragma once

// The preloaded interstitials of one pool key: up to the pool depth of cache entries, oldest first,
// each loading (or holding) its ad for the pool's latest request, and each dropped when its time limit
// passes or when the ad it had loaded ends (its page's web process ended, or its network lost it). When to
// add an entry is its refill policy's choice: the policy calls fill(), which adds at most one. The policy
// hears every entry added (kept or not) and every entry removed, a turn of the main loop later.
//
// Owned by the interstitial cache; its policy is held weakly. Main thread only.

#include "ads/formats/DVAInterstitialCacheEntry.h"
#include "ads/loading/DVARequest.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/runloop/Timer.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

namespace ads {

class DVAInterstitialPool;

// When the pools load entries (the three policies below the cache). Notices are optional.
class DVAInterstitialPoolRefillPolicy : public platform::Weakable {
public:
    ~DVAInterstitialPoolRefillPolicy() override = default;
    virtual void addPool(DVAInterstitialPool& pool) = 0;
    virtual void interstitialPoolDidAddEntry(DVAInterstitialPool&) {}
    virtual void interstitialPoolDidRemoveEntry(DVAInterstitialPool&) {}
};

class DVAInterstitialPool final : public platform::Weakable {
public:
    // The most entries a pool holds, whatever the settings say: each is a slot with a web view.
    static constexpr int64_t kMaxPoolDepth = 10;

    DVAInterstitialPool(const DVARequest& request, std::string adUnitID);
    ~DVAInterstitialPool() override;

    const std::string& adUnitID() const { return m_adUnitID; }
    const DVARequest& request() const { return *m_request; }
    // New entries load this request from now on.
    void setRequest(const DVARequest& request) { m_request = request.copy(); }
    void setDelegate(platform::WeakPtr<DVAInterstitialPoolRefillPolicy> delegate) { m_delegate = delegate; }
    std::size_t entryCount() const { return m_entries.size(); }

    // Adds one entry while fewer than the settings' depth are held ("max_pool_depth", 2).
    void fill();
    // The oldest entry, loaded, loading or failed; null when there is none.
    std::unique_ptr<DVAInterstitialCacheEntry> nextEntry();

private:
    struct HeldEntry {
        std::unique_ptr<DVAInterstitialCacheEntry> entry;
        std::shared_ptr<platform::Timer> expiry;
    };

    void addCacheEntryWithTimeoutMaxCount(double timeoutSeconds, std::size_t maxCount);
    void removeEntry(const DVAInterstitialCacheEntry* entry);
    void tellDelegateLater(void (DVAInterstitialPoolRefillPolicy::*notice)(DVAInterstitialPool&));

    std::string m_adUnitID;
    std::unique_ptr<DVARequest> m_request;
    platform::WeakPtr<DVAInterstitialPoolRefillPolicy> m_delegate;
    std::deque<HeldEntry> m_entries;
};

} // namespace ads
