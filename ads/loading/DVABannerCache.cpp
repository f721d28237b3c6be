/*
 * Keeps pools of loaded banner slots so a banner view can reuse a slot loaded for an equivalent
 * request. Each pool is keyed by the ad unit and the request parameters named by a settings
 * schema, with frame positions removed. When the root view controller changes, the current cache
 * becomes the previous one. Later lookups then move entries from the previous cache into the
 * current one, which is capped and evicts its least recently used pool.
 */
#include "ads/loading/DVABannerCache.h"

#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVABannerPool.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace ads {

namespace {

std::vector<std::string> keySchema()
{
    std::vector<std::string> schema;
    // Setting entries that are not strings are skipped; if none are usable, the built-in list is
    // used.
    auto setting = DVASettingsObject("dvas:banner_ad_pool:schema");
    if (const auto* names = setting ? setting->asArray() : nullptr) {
        for (const auto& name : *names) {
            if (const auto* text = name.asString())
                schema.push_back(*text);
        }
    }
    if (schema.empty())
        schema = {"ad_frame", "ad_bounds", "format", "smart_w", "smart_h", "fluid", "extras"};
    return schema;
}

// Where the banner sits does not change which ads fit it.
platform::Value withoutPosition(const platform::Value& rectangle)
{
    // A value that is not a dictionary is kept as it is. Otherwise only x and y are removed, so
    // two frames of equal size at different positions give the same key.
    const auto* dictionary = rectangle.asDictionary();
    if (!dictionary)
        return rectangle;
    auto size = *dictionary;
    size.remove("x");
    size.remove("y");
    return size;
}

template<typename Pools> auto findPool(Pools& pools, const platform::Dictionary& key)
{
    return std::ranges::find_if(pools, [&](const auto& entry) { return entry.first == key; });
}

} // namespace

std::optional<platform::Dictionary> DVABannerCacheKey(const DVARequest* request,
                                                      DVABannerCacheBannerView* bannerView)
{
    if (!request || !bannerView)
        return std::nullopt;
    platform::Dictionary key;
    if (auto adUnitID = bannerView->adUnitID())
        key.set("ad_unit_id", *adUnitID);
    auto parameters = bannerView->requestParametersForRequest(*request);
    for (const auto& name : keySchema()) {
        const auto* value = parameters.get(name);
        if (!value)
            continue;
        key.set(name, name == "ad_frame" || name == "ad_bounds" ? withoutPosition(*value) : *value);
    }
    return key;
}

DVABannerCache& DVABannerCache::sharedInstance()
{
    // Allocated once and never deleted, so it is never destroyed, even at exit.
    static auto* s_cache = new DVABannerCache;
    return *s_cache;
}

DVABannerCache::DVABannerCache() = default;
DVABannerCache::~DVABannerCache() = default;

std::shared_ptr<DVASlot> DVABannerCache::cacheEntryForBannerViewRequest(DVABannerCacheBannerView& bannerView,
                                                                        const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    auto key = DVABannerCacheKey(&request, &bannerView);
    // The view's key is updated first, which takes its slot out of the old key's pool before the
    // new key is looked up.
    updateCacheWithBannerViewNewKey(bannerView, key);
    return cacheEntryForBannerViewKey(bannerView, key);
}

std::shared_ptr<DVASlot>
DVABannerCache::cacheEntryForBannerViewKey(DVABannerCacheBannerView& bannerView,
                                           const std::optional<platform::Dictionary>& key)
{
    MAIN_THREAD_ONLY();
    if (!key)
        return nullptr;
    auto* rootViewController = bannerView.rootViewController();
    // Moving to another root view controller retires the current cache. The clear calls make sure
    // the moved-from containers are empty, which a move alone does not promise in general.
    if (rootViewController != m_currentRootViewController.get()) {
        m_previousBannerCache = std::move(m_currentBannerCache);
        m_currentBannerCache.clear();
        m_recentlyAccessedKeysInCurrentCache.clear();
    }
    m_currentRootViewController = rootViewController;
    if (!rootViewController)
        return nullptr;
    // An entry taken from the previous cache is also added to the current cache under the same
    // key, which marks that key as just used.
    auto entry = bannerEntryFromPreviousCache(*key);
    if (entry)
        addBannerEntryToCurrentCache(entry, key);
    return entry;
}

void DVABannerCache::loadRequestBannerView(const DVARequest& request, DVABannerCacheBannerView& bannerView)
{
    MAIN_THREAD_ONLY();
    auto slot = bannerView.slot();
    if (slot)
        slot->loadRequest(request);
    auto key = DVABannerCacheKey(&request, &bannerView);
    updateCacheWithBannerViewNewKey(bannerView, key);
    // A view with no slot, or a request that gives no key, adds nothing.
    addBannerEntryToCurrentCache(slot, key);
}

std::shared_ptr<DVASlot> DVABannerCache::bannerEntryFromPreviousCache(const platform::Dictionary& key)
{
    auto pool = findPool(m_previousBannerCache, key);
    return pool == m_previousBannerCache.end() ? nullptr : pool->second->nextEntry();
}

void DVABannerCache::addBannerEntryToCurrentCache(std::shared_ptr<DVASlot> entry,
                                                  const std::optional<platform::Dictionary>& key)
{
    if (!entry || !key)
        return;
    auto pool = findPool(m_currentBannerCache, *key);
    if (pool == m_currentBannerCache.end()) {
        auto capacity =
            std::min(DVASettingsPositiveInteger("dvas:banner_ad_pool:max_pools", 3), kMaximumPoolCount);
        // With a capacity of 3 and pools touched in the order A, B, C, adding D evicts A. The
        // front key is copied because removeCurrentPool erases it from this same list. The loop
        // also stops when no recent keys remain.
        while (static_cast<int64_t>(m_currentBannerCache.size()) >= capacity &&
               !m_recentlyAccessedKeysInCurrentCache.empty())
            removeCurrentPool(platform::Dictionary(m_recentlyAccessedKeysInCurrentCache.front()));
        m_currentBannerCache.emplace_back(*key, std::make_unique<DVABannerPool>());
        pool = std::prev(m_currentBannerCache.end());
    }
    // Moving the key to the back marks it as the most recently used.
    std::erase(m_recentlyAccessedKeysInCurrentCache, *key);
    m_recentlyAccessedKeysInCurrentCache.push_back(*key);
    pool->second->addEntry(std::move(entry));
}

void DVABannerCache::updateCacheWithBannerViewNewKey(DVABannerCacheBannerView& bannerView,
                                                     const std::optional<platform::Dictionary>& key)
{
    auto oldKey = bannerView.bannerKey();
    bannerView.setBannerKey(key);
    // Nothing moves when the view had no key or keeps the same one.
    if (!oldKey || oldKey == key)
        return;
    auto pool = findPool(m_currentBannerCache, *oldKey);
    if (pool == m_currentBannerCache.end())
        return;
    pool->second->removeEntry(bannerView.slot());
    // An emptied pool is dropped along with its recency entry.
    if (pool->second->count() == 0)
        removeCurrentPool(*oldKey);
}

void DVABannerCache::removeCurrentPool(const platform::Dictionary& key)
{
    std::erase_if(m_currentBannerCache, [&](const auto& entry) { return entry.first == key; });
    std::erase(m_recentlyAccessedKeysInCurrentCache, key);
}

} // namespace ads
