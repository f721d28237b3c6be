/*
 * Keeps one DVAInterstitialPool per request key, plus a list of key texts ordered by use with the
 * least recent first. Each access moves its key to the end, makes the key's pool when it is
 * missing, drops pools from the front while over max_pools, and saves the requests of the pools
 * that remain, newest first. The refill policy must exist before any pool is added, since addPool
 * registers each pool with it. A change of the core's constants may replace the policy and
 * register every pool with the new one.
 */
#include "ads/formats/DVAInterstitialCache.h"

#include "ads/formats/DVAInterstitialPoolRefillPolicies.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>

namespace ads {

namespace {

std::size_t maxPools()
{
    // A negative setting counts as 0, and a limit of 0 drops every pool, even one that the same
    // access just made.
    return static_cast<std::size_t>(
        std::max<int64_t>(DVASettingsInteger("dvas:interstitial_ad_pool:max_pools", 3), 0));
}

std::string refillPolicySetting()
{
    auto value = DVASettingsObject("dvas:interstitial_ad_pool:refill_policy");
    const std::string* name = value ? value->asString() : nullptr;
    return DVAInterstitialPoolRefillPolicyName(name ? *name : "");
}

} // namespace

DVAInterstitialCache& DVAInterstitialCache::sharedInstance()
{
    MAIN_THREAD_ONLY();
    // Never destroyed: its pools' slots may still report while the process exits.
    static auto* s_cache = new DVAInterstitialCache;
    return *s_cache;
}

bool DVAInterstitialCache::isEnabled()
{
    return DVASettingsBool(kEnabledSetting, false);
}

DVAInterstitialCache::DVAInterstitialCache()
{
    MAIN_THREAD_ONLY();
    // Runs before loadInterstitialsForSavedRequests because addPool dereferences m_refillPolicy,
    // which is null until this call.
    updateRefillPolicy();
    m_constantsObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVASDKCoreDidUpdateConstantsNotification, nullptr, [this](const platform::Notification&) {
            // Posted on the main thread, and removed with the cache.
            updateRefillPolicy();
        });
    loadInterstitialsForSavedRequests();
}

DVAInterstitialCache::~DVAInterstitialCache() = default;

std::unique_ptr<DVAInterstitialCacheEntry>
DVAInterstitialCache::cacheEntryForRequestAdUnitID(const DVARequest& request, const std::string& adUnitID)
{
    MAIN_THREAD_ONLY();
    auto key = DVAInterstitialRequestKey::forRequest(request, adUnitID);
    if (!key)
        return nullptr;
    std::unique_ptr<DVAInterstitialCacheEntry> entry;
    // The entry is taken before the access is recorded, so a pool made by this call is never
    // looked at. The first load of a key therefore returns null.
    if (auto* pool = poolForKey(*key)) {
        pool->setRequest(request);
        entry = pool->nextEntry();
    }
    didAccessKeyRequest(*key, request);
    return entry;
}

void DVAInterstitialCache::loadRequestAdUnitID(const DVARequest& request, const std::string& adUnitID)
{
    MAIN_THREAD_ONLY();
    if (auto key = DVAInterstitialRequestKey::forRequest(request, adUnitID))
        didAccessKeyRequest(*key, request);
}

DVAInterstitialPool* DVAInterstitialCache::poolForKey(const DVAInterstitialRequestKey& key) const
{
    auto found = m_pools.find(key.text());
    return found == m_pools.end() ? nullptr : found->second.pool.get();
}

void DVAInterstitialCache::didAccessKeyRequest(const DVAInterstitialRequestKey& key,
                                               const DVARequest& request)
{
    std::string text = key.text();
    // Any earlier copy of the key is removed, so the key appears once, at the end: [k1, k2, k3]
    // accessed at k1 becomes [k2, k3, k1].
    std::erase(m_recentlyAccessedKeys, text);
    m_recentlyAccessedKeys.push_back(text);
    if (auto* pool = poolForKey(key))
        pool->setRequest(request);
    else
        addPool(key, request);
    dropLeastRecentlyUsedPools();
    saveRequests();
}

DVAInterstitialPool& DVAInterstitialCache::addPool(const DVAInterstitialRequestKey& key,
                                                   const DVARequest& request)
{
    // Both callers check poolForKey first, so operator[] always makes a new map entry here and
    // never replaces a pool.
    auto& held = m_pools[key.text()];
    held.key = key;
    held.pool = std::make_unique<DVAInterstitialPool>(request, key.adUnitID);
    held.pool->setDelegate(m_refillPolicy.get());
    m_refillPolicy->addPool(*held.pool);
    return *held.pool;
}

void DVAInterstitialCache::dropLeastRecentlyUsedPools()
{
    std::size_t limit = maxPools();
    // With a limit of 3, accesses to units 1, 2, 3, 1 and 4 leave [2, 3, 1, 4]. Unit 2's pool is
    // then erased, together with its entries.
    while (m_recentlyAccessedKeys.size() > limit) {
        // Its request goes with it: a pool that fell out is not made again at the next start.
        m_pools.erase(m_recentlyAccessedKeys.front());
        m_recentlyAccessedKeys.erase(m_recentlyAccessedKeys.begin());
    }
}

void DVAInterstitialCache::saveRequests() const
{
    std::vector<DVAInterstitialSavedRequest> saved;
    for (auto text = m_recentlyAccessedKeys.rbegin(); text != m_recentlyAccessedKeys.rend(); ++text) {
        // at() throws for a key that has no pool, so every key in the recency list must have an
        // entry in m_pools.
        const auto& held = m_pools.at(*text);
        saved.push_back({held.key, held.pool->request().threadSafeParameters()});
    }
    DVASetSettingsObject(kSavedRequestsSetting, DVAInterstitialSavedRequests::JSONFromRequests(saved));
}

void DVAInterstitialCache::loadInterstitialsForSavedRequests()
{
    auto value = DVASettingsObject(kSavedRequestsSetting);
    if (!value)
        return;
    const std::string* text = value->asString();
    auto saved = text ? DVAInterstitialSavedRequests::requestsFromJSON(*text) : std::nullopt;
    if (!saved) {
        // Unreadable: dropped, and written again from this run's requests.
        DVARemoveSettingsObject(kSavedRequestsSetting);
        return;
    }
    // Most recent first, as many as the pool limit keeps.
    std::size_t limit = std::min(maxPools(), saved->size());
    // The saved list is newest first, so counting down adds the oldest kept request first, and the
    // recency list ends least recent first. For example, saved [u3, u2, u1] with a limit of 2 adds
    // u2, then u3. Nothing is written back to the settings until the next access.
    for (std::size_t index = limit; index-- > 0;) {
        const auto& request = (*saved)[index];
        if (poolForKey(request.key))
            continue;
        addPool(request.key, *DVARequest::requestWithParameters(request.parameters));
        m_recentlyAccessedKeys.push_back(request.key.text());
    }
}

void DVAInterstitialCache::updateRefillPolicy()
{
    std::string name = refillPolicySetting();
    // On the first call there is no policy yet, so one is made whatever the name. Later calls keep
    // the current policy when the name is unchanged.
    if (m_refillPolicy && name == m_refillPolicyName)
        return;
    m_refillPolicyName = name;
    m_refillPolicy = DVAMakeInterstitialPoolRefillPolicy(name);
    // A new policy holds no pools yet, so each pool is pointed at it and registered with it again.
    for (auto& [text, held] : m_pools) {
        held.pool->setDelegate(m_refillPolicy.get());
        m_refillPolicy->addPool(*held.pool);
    }
}

} // namespace ads
