#pragma once

// A pool of loaded banner slots across a change of root view controller: a banner view shown under a
// new root view controller may take over a slot that an equivalent banner (same ad unit, size and
// extras, as its banner key says) loaded under the previous one, instead of loading again. Slots are
// grouped by banner key in pools (DVABannerPool); the current root view controller's pools are at most
// "dvas:banner_ad_pool:max_pools", the least recently used leaving first. Entries are taken only from
// the previous root view controller's pools.
//
// A banner view that uses the cache implements DVABannerCacheBannerView. One process-wide instance,
// never destroyed; tests make their own. Main thread only, where banner views live.

#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class ViewController;
}

namespace ads {

class DVABannerPool;
class DVARequest;
class DVASlot;

// What the cache needs of a banner view.
class DVABannerCacheBannerView {
public:
    virtual platform::ViewController* rootViewController() const = 0;
    virtual std::optional<std::string> adUnitID() const = 0;
    // The request parameters its slot would send for the request.
    virtual platform::Dictionary requestParametersForRequest(const DVARequest&) = 0;
    virtual std::shared_ptr<DVASlot> slot() const = 0;
    // The key the cache last filed the banner view's slot under.
    virtual std::optional<platform::Dictionary> bannerKey() const = 0;
    virtual void setBannerKey(std::optional<platform::Dictionary>) = 0;

protected:
    ~DVABannerCacheBannerView() = default;
};

// {"ad_unit_id": the ad unit, then each request parameter the schema names}, where frames and bounds
// keep only their size. Nothing without a request or a banner view.
std::optional<platform::Dictionary> DVABannerCacheKey(const DVARequest*, DVABannerCacheBannerView*);

class DVABannerCache {
public:
    // Most current pools a server may ask for.
    static constexpr int64_t kMaximumPoolCount = 16;

    static DVABannerCache& sharedInstance();
    DVABannerCache();
    ~DVABannerCache();
    DVABannerCache(const DVABannerCache&) = delete;
    DVABannerCache& operator=(const DVABannerCache&) = delete;

    // A slot loaded for an equivalent banner under the previous root view controller, now filed under
    // the current one; null when there is none.
    std::shared_ptr<DVASlot> cacheEntryForBannerViewRequest(DVABannerCacheBannerView&, const DVARequest&);
    std::shared_ptr<DVASlot> cacheEntryForBannerViewKey(DVABannerCacheBannerView&,
                                                        const std::optional<platform::Dictionary>& key);
    // Has the banner view's slot load the request and files the slot under its key.
    void loadRequestBannerView(const DVARequest&, DVABannerCacheBannerView&);

private:
    using Pools = std::vector<std::pair<platform::Dictionary, std::unique_ptr<DVABannerPool>>>;

    std::shared_ptr<DVASlot> bannerEntryFromPreviousCache(const platform::Dictionary& key);
    void addBannerEntryToCurrentCache(std::shared_ptr<DVASlot> entry,
                                      const std::optional<platform::Dictionary>& key);
    void updateCacheWithBannerViewNewKey(DVABannerCacheBannerView&,
                                         const std::optional<platform::Dictionary>& key);
    void removeCurrentPool(const platform::Dictionary& key);

    Pools m_previousBannerCache;
    Pools m_currentBannerCache;
    // Keys of the current pools, least recently used first.
    std::vector<platform::Dictionary> m_recentlyAccessedKeysInCurrentCache;
    platform::WeakPtr<platform::ViewController> m_currentRootViewController;
};

} // namespace ads
