#pragma once

// The interstitial pool, when the setting "dvas:interstitial_ad_pool:enabled" is on: one pool of
// preloaded interstitials per request key (DVAInterstitialRequestKey), at most "max_pools" pools (3),
// the least recently used going first with the request it was made for. An interstitial's load takes
// the oldest entry of its key's pool; the first load of a key finds no pool and makes one for the
// next. The requests of the pools are saved (most recently used first) and their pools made again at
// the next start, within the same limit. When the pools fill is the refill policy's choice, renewed
// whenever the SDK core's constants change.
//
// sharedInstance() lives for the process; tests make their own. Main thread only (the SDK's early
// activities ask for the shared instance from a global queue: it is made on the main thread then).

#include "ads/formats/DVAInterstitialCacheEntry.h"
#include "ads/formats/DVAInterstitialPool.h"
#include "ads/formats/DVAInterstitialRequestKey.h"
#include "ads/formats/DVAInterstitialSavedRequests.h"
#include "platform/foundation/NotificationCenter.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ads {

class DVAInterstitialCache {
public:
    static constexpr const char* kEnabledSetting = "dvas:interstitial_ad_pool:enabled";
    static constexpr const char* kSavedRequestsSetting = "interstitial_requests_to_preload";

    static DVAInterstitialCache& sharedInstance();
    // Whether interstitials load through the pool.
    static bool isEnabled();

    // Makes the pools of the saved requests and starts the policy the settings name.
    DVAInterstitialCache();
    ~DVAInterstitialCache();
    DVAInterstitialCache(const DVAInterstitialCache&) = delete;
    DVAInterstitialCache& operator=(const DVAInterstitialCache&) = delete;

    // The oldest entry of the request's pool, or null (no pool yet, an empty pool, or a request that
    // belongs to none). The request's pool becomes the most recently used, made when missing.
    std::unique_ptr<DVAInterstitialCacheEntry> cacheEntryForRequestAdUnitID(const DVARequest& request,
                                                                            const std::string& adUnitID);
    // Readies the request's pool without taking an entry.
    void loadRequestAdUnitID(const DVARequest& request, const std::string& adUnitID);

    // The pool of a key; null when there is none.
    DVAInterstitialPool* poolForKey(const DVAInterstitialRequestKey& key) const;
    std::size_t poolCount() const { return m_pools.size(); }
    // Least recently used first.
    std::vector<std::string> recentlyAccessedKeys() const { return m_recentlyAccessedKeys; }

private:
    struct Pool {
        DVAInterstitialRequestKey key;
        std::unique_ptr<DVAInterstitialPool> pool;
    };

    void didAccessKeyRequest(const DVAInterstitialRequestKey& key, const DVARequest& request);
    DVAInterstitialPool& addPool(const DVAInterstitialRequestKey& key, const DVARequest& request);
    void dropLeastRecentlyUsedPools();
    void saveRequests() const;
    void loadInterstitialsForSavedRequests();
    void updateRefillPolicy();

    // By key text.
    std::map<std::string, Pool> m_pools;
    std::vector<std::string> m_recentlyAccessedKeys;
    std::string m_refillPolicyName;
    std::unique_ptr<DVAInterstitialPoolRefillPolicy> m_refillPolicy;
    std::unique_ptr<platform::ObserverToken> m_constantsObserver;
};

} // namespace ads
