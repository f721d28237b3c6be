/*
 * Exercises the interstitial pool all the way from request keys to an entry taken by an
 * interstitial. The fixture scopes the settings, records the slots' ad views and drives time with
 * a manual clock. entriesOf drains the main loop before counting, so queued fills are seen. The
 * tests cover which requests share a key, pool depth and expiry, least-recently-used eviction and
 * the saved list, each refill policy, an entry whose loaded ad ends, and an interstitial taking a
 * preloaded entry through the shared cache.
 */
#include "ads/formats/DVAInterstitialCache.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVAInterstitialPoolRefillPolicies.h"
#include "ads/formats/DVARecordingInterstitialDelegate.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVAExtras.h"
#include "ads/loading/DVALoadingRegistration.h"
#include "ads/loading/DVASlot.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

DVARequest requestWith(platform::Dictionary targeting, std::vector<std::string> keywords = {})
{
    DVARequest request;
    request.setCustomTargeting(std::move(targeting));
    request.setKeywords(std::move(keywords));
    return request;
}

class DVAInterstitialCacheTest : public testing::Test {
protected:
    // Entries' slots fail at once here (no core page), which is as good as loaded for the pool.
    std::size_t entriesOf(DVAInterstitialCache& cache, const DVARequest& request, const std::string& unit)
    {
        // Queued work, such as a pool's fill, runs before the count is taken.
        platform::drainMainLoop();
        auto key = DVAInterstitialRequestKey::forRequest(request, unit);
        auto* pool = key ? cache.poolForKey(*key) : nullptr;
        return pool ? pool->entryCount() : 0;
    }

    DVAScopedSettings m_settings;
    DVARecordingSlotAdViews m_adViews;
    platform::ScopedManualClock m_clock;
};

TEST_F(DVAInterstitialCacheTest, RequestsShareAPoolByAdUnitAndTheSchemasFields)
{
    auto extras = std::make_shared<DVAExtras>();
    extras->setAdditionalParameters({{"_ad", "<p>given</p>"}});
    DVARequest notCacheable;
    notCacheable.registerAdNetworkExtras(extras);
    const DVARequest base = requestWith({{"section", "tea"}});
    struct Case {
        const char* name;
        std::function<void()> settings;
        DVARequest request;
        std::string unit;
        std::optional<bool> samePool;
    };
    // Each case is compared with the key of base for unit-a, and samePool is empty when the case's
    // request must yield no key at all. Keywords fall outside the default schema, so another
    // keyword keeps the pool, and an exclusion regex that fails to compile excludes nothing.
    const Case cases[] = {
        {"another keyword", nullptr, requestWith({{"section", "tea"}}, {"green"}), "unit-a", true},
        {"other targeting", nullptr, requestWith({{"section", "rice"}}), "unit-a", false},
        {"another ad unit", nullptr, base, "unit-b", false},
        {"no ad unit", nullptr, base, "", std::nullopt},
        {"not cacheable", nullptr, notCacheable, "unit-a", std::nullopt},
        {"an excluded ad unit",
         [&] { m_settings.set("dvas:interstitial_ad_pool:ad_unit_exclusions", "^unit-"); }, base, "unit-a",
         std::nullopt},
        {"an exclusion that does not compile",
         [&] { m_settings.set("dvas:interstitial_ad_pool:ad_unit_exclusions", "(unit"); }, base, "unit-a",
         true},
        {"a value the allowed pattern refuses",
         [&] {
             // The section "tea" does not match "^rice$", so the request gets no key.
             m_settings.set("dvas:interstitial_ad_pool:allowed_schema_patterns",
                            platform::Dictionary{{"custom_targeting.section", "^rice$"}});
         },
         base, "unit-a", std::nullopt},
        {"a value the allowed pattern accepts",
         [&] {
             // A schema path that the request lacks does not block the match, and "tea" matches
             // "^t".
             m_settings.set("dvas:interstitial_ad_pool:allowed_schema_patterns",
                            platform::Dictionary{{"custom_targeting.section", "^t"}, {"missing.path", "x"}});
         },
         base, "unit-a", true},
        {"a schema of keywords",
         [&] { m_settings.set("dvas:interstitial_ad_pool:schema", platform::Array{"keywords"}); },
         requestWith({{"section", "rice"}}, {"green"}), "unit-a", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets its own settings scope, and the base key is made under the same settings
        // as the case's key.
        DVAScopedSettings settings;
        if (testCase.settings)
            testCase.settings();
        auto baseKey = DVAInterstitialRequestKey::forRequest(base, "unit-a");
        auto key = DVAInterstitialRequestKey::forRequest(testCase.request, testCase.unit);
        // A key exists exactly when the case names an expected answer; a mismatch ends the whole
        // test, because ASSERT_EQ returns from it.
        ASSERT_EQ(key.has_value(), testCase.samePool.has_value());
        if (key) {
            EXPECT_EQ(*key == *baseKey, *testCase.samePool);
        }
    }
}

// The first load of a key finds no pool and makes one; a later one takes its oldest entry. A pool
// holds at most its depth, and entries expire after the time limit.
TEST_F(DVAInterstitialCacheTest, PoolsFillToTheirDepthAndEntriesExpire)
{
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 3);
    m_settings.set("dvas:interstitial_ad_pool:time_limit_sec", 60);
    DVAInterstitialCache cache;
    auto request = requestWith({{"section", "tea"}});
    // The first load finds no pool, makes one and returns null; the pool then fills to its depth
    // of 3.
    EXPECT_FALSE(cache.cacheEntryForRequestAdUnitID(request, "unit-a"));
    EXPECT_EQ(entriesOf(cache, request, "unit-a"), 3u);
    auto entry = cache.cacheEntryForRequestAdUnitID(request, "unit-a");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->slot());
    // "onPop" loads the replacement of a taken entry.
    EXPECT_EQ(entriesOf(cache, request, "unit-a"), 3u);

    // The depth is lowered before the clock passes the 60-second limit, so the refill after expiry
    // stops at 1.
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 1);
    m_clock.advance(60s);
    platform::drainMainLoop();
    // All expired; the policy refills the pool to its new depth.
    EXPECT_EQ(entriesOf(cache, request, "unit-a"), 1u);

    // With a time limit of 0, the pool is back at one entry after a take and still holds one after
    // a day.
    m_settings.set("dvas:interstitial_ad_pool:time_limit_sec", 0);
    EXPECT_TRUE(cache.cacheEntryForRequestAdUnitID(request, "unit-a"));
    EXPECT_EQ(entriesOf(cache, request, "unit-a"), 1u);
    m_clock.advance(24h);
    EXPECT_EQ(entriesOf(cache, request, "unit-a"), 1u);
}

TEST_F(DVAInterstitialCacheTest, TheLeastRecentlyUsedPoolGoesAndItsRequestIsNotSaved)
{
    // A depth of 0 keeps entries out of every pool, so only the pool bookkeeping is tested.
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 0);
    DVAInterstitialCache cache;
    // With a limit of 3, the repeated access moves unit-1 to the end and unit-4 pushes unit-2 out,
    // leaving [unit-3, unit-1, unit-4].
    for (const char* unit : {"unit-1", "unit-2", "unit-3", "unit-1", "unit-4"})
        cache.loadRequestAdUnitID(DVARequest(), unit);
    EXPECT_EQ(cache.poolCount(), 3u);
    std::vector<std::string> units;
    for (const auto& text : cache.recentlyAccessedKeys())
        units.push_back(text.substr(2, 6));
    EXPECT_EQ(units, (std::vector<std::string>{"unit-3", "unit-1", "unit-4"}));

    // The saved list runs newest first, so unit-4 comes first and unit-3, the oldest kept, comes
    // last; unit-2 is not saved.
    auto saved = DVAInterstitialSavedRequests::requestsFromJSON(
        DVASettingsObject(DVAInterstitialCache::kSavedRequestsSetting)->stringValue());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->size(), 3u);
    EXPECT_EQ((*saved)[0].key.adUnitID, "unit-4");
    EXPECT_EQ((*saved)[2].key.adUnitID, "unit-3");
}

// The saved requests make their pools at the next start, most recent first within the pool limit; an
// unreadable list is dropped and written again by the next access.
TEST_F(DVAInterstitialCacheTest, SavedRequestsArePreloadedAndUnreadableOnesDropped)
{
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 1);
    {
        // Destroying this cache at the end of the block leaves its saved list, newest first:
        // unit-3, unit-2, unit-1.
        DVAInterstitialCache first;
        for (const char* unit : {"unit-1", "unit-2", "unit-3"})
            first.loadRequestAdUnitID(requestWith({{"section", unit}}), unit);
    }
    // Lowering max_pools to 2 before the next start keeps pools only for unit-3 and unit-2.
    m_settings.set("dvas:interstitial_ad_pool:max_pools", 2);
    DVAInterstitialCache next;
    EXPECT_EQ(next.poolCount(), 2u);
    EXPECT_EQ(entriesOf(next, requestWith({{"section", "unit-3"}}), "unit-3"), 1u);
    // unit-1 fell outside the limit, so it has no pool; entriesOf only looks the pool up and never
    // makes one.
    EXPECT_EQ(entriesOf(next, requestWith({{"section", "unit-1"}}), "unit-1"), 0u);

    // One list has an ad unit of the wrong type and the other is not JSON. The constructor removes
    // each one, and a single access then writes a list of one.
    for (const char* corrupt : {"{\"version\": 1, \"requests\": [{\"ad_unit_id\": 7}]}", "not json"}) {
        SCOPED_TRACE(corrupt);
        m_settings.set(DVAInterstitialCache::kSavedRequestsSetting, corrupt);
        DVAInterstitialCache afterCorruption;
        EXPECT_EQ(afterCorruption.poolCount(), 0u);
        EXPECT_FALSE(DVASettingsObject(DVAInterstitialCache::kSavedRequestsSetting));
        afterCorruption.loadRequestAdUnitID(DVARequest(), "unit-9");
        auto saved = DVAInterstitialSavedRequests::requestsFromJSON(
            DVASettingsObject(DVAInterstitialCache::kSavedRequestsSetting)->stringValue());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->size(), 1u);
    }
}

TEST_F(DVAInterstitialCacheTest, EachPolicyFillsWhenItSays)
{
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 2);
    const auto request = requestWith({{"section", "tea"}});
    {
        SCOPED_TRACE("onDismiss fills only after a full-screen ad was dismissed");
        DVAScopedSettings settings;
        settings.set("dvas:interstitial_ad_pool:max_pool_depth", 2);
        settings.set("dvas:interstitial_ad_pool:refill_policy", "onDismiss");
        DVAInterstitialCache cache;
        cache.loadRequestAdUnitID(request, "unit-a");
        // With onDismiss, the access makes the pool but nothing fills until a full-screen
        // dismissal is posted; the pool then fills to its depth of 2.
        EXPECT_EQ(entriesOf(cache, request, "unit-a"), 0u);
        platform::NotificationCenter::defaultCenter().post(
            kDVAAdModalViewControllerDidDismissFullScreenNotification);
        EXPECT_EQ(entriesOf(cache, request, "unit-a"), 2u);
    }
    {
        SCOPED_TRACE("whenIdle waits for requests in flight and buffering players");
        DVAScopedSettings settings;
        settings.set("dvas:interstitial_ad_pool:max_pool_depth", 2);
        settings.set("dvas:interstitial_ad_pool:refill_policy", "whenIdle");
        auto& application = DVAApplication::sharedInstance();
        auto inFlight = std::make_unique<DVARequester>();
        // The request is counted as in flight before the cache and its policy are made.
        application.requesterWillBeginRequest(*inFlight);
        DVAInterstitialCache cache;
        cache.loadRequestAdUnitID(request, "unit-a");
        EXPECT_EQ(entriesOf(cache, request, "unit-a"), 0u);
        int player = 0;
        // Buffering starts before the request ends, so when the request count drops to 0 a player
        // is still buffering and nothing fills.
        platform::NotificationCenter::defaultCenter().post(kDVAVideoPlayerWillStartBufferingNotification,
                                                           &player);
        platform::drainMainLoop();
        application.requesterDidEndRequest(*inFlight);
        EXPECT_TRUE(platform::spinUntil([&] { return application.currentAdRequestCount() == 0; }));
        EXPECT_EQ(entriesOf(cache, request, "unit-a"), 0u);
        platform::NotificationCenter::defaultCenter().post(kDVAVideoPlayerDidStopBufferingNotification,
                                                           &player);
        // Once the player stops buffering, the pool fills to 2; spinUntil is used because that
        // fill does not happen at once.
        EXPECT_TRUE(platform::spinUntil([&] { return entriesOf(cache, request, "unit-a") == 2u; }));
    }
    {
        SCOPED_TRACE("an unknown name fills on pop");
        DVAScopedSettings settings;
        settings.set("dvas:interstitial_ad_pool:max_pool_depth", 2);
        // A name that no policy knows still fills at the first access, as onPop does.
        settings.set("dvas:interstitial_ad_pool:refill_policy", "sometimes");
        DVAInterstitialCache cache;
        cache.loadRequestAdUnitID(request, "unit-a");
        EXPECT_EQ(entriesOf(cache, request, "unit-a"), 2u);
    }
}

// An entry whose ad was loaded and then ended (its page's web process went) can show nothing: its pool
// lets it go, and the policy refills the pool as it does after a take, "onPop" at once, "onDismiss"
// only after the next dismissal.
TEST_F(DVAInterstitialCacheTest, AnEntryWhoseLoadedAdEndedLeavesItsPoolWhichRefillsByItsPolicy)
{
    registerLoading();
    DVARegisterSDKCoreAdURLBuilder(nullptr);
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 1);
    auto ad = DVAAd::initWithDictionary(
        {{"ad_html", "<html><body>Learn tones</body></html>"}, {"ad_base_url", "https://ads.example/"}});
    // A request that renders this HTML ad, so each entry's slot loads a page the test can drive.
    const auto request = DVARequest::requestToRenderAdWithHeaders(std::move(ad), {});
    struct Case {
        const char* policy;
        std::size_t entriesAfterTheEnd;
    };
    for (const Case& testCase : {Case{"onPop", 1}, Case{"onDismiss", 0}}) {
        SCOPED_TRACE(testCase.policy);
        auto policy = DVAMakeInterstitialPoolRefillPolicy(testCase.policy);
        // The pool is made directly with its policy, outside any cache, so only this policy
        // decides when it fills.
        DVAInterstitialPool pool(request, "unit-a");
        pool.setDelegate(policy.get());
        policy->addPool(pool);
        pool.fill();
        platform::drainMainLoop();
        ASSERT_EQ(pool.entryCount(), 1u);
        auto& page = m_adViews.lastPage();
        ASSERT_EQ(page.htmlLoads().size(), 1u);
        // Starting and finishing the page load marks the entry as loaded, so the later failure
        // counts as the ad ending.
        page.simulateStartLoad(platform::URL::parse("https://ads.example/").value());
        page.simulateFinishLoad();
        platform::drainMainLoop();

        // Counts the pages made so far, to check later that the replacement adds exactly one more.
        const auto pagesMade = m_adViews.maker->factory.made.size();
        // The ended web process fails the loaded slot, the entry's ad-did-end handler runs and the
        // pool lets the entry go. onPop refills at once to 1, while onDismiss stays at 0.
        page.simulateProcessTermination();
        platform::drainMainLoop();
        EXPECT_EQ(pool.entryCount(), testCase.entriesAfterTheEnd);
        // Both policies now hold 1 entry: onDismiss fills on this dismissal, and onPop's
        // replacement is already in place.
        platform::NotificationCenter::defaultCenter().post(
            kDVAAdModalViewControllerDidDismissFullScreenNotification);
        platform::drainMainLoop();
        ASSERT_EQ(pool.entryCount(), 1u);
        auto replacement = pool.nextEntry();
        EXPECT_FALSE(replacement->loaded());
        // gtest evaluates the streamed description only when the check fails, which is exactly
        // when error() has a value.
        EXPECT_FALSE(replacement->error()) << replacement->error()->localizedDescription();
        EXPECT_EQ(m_adViews.maker->factory.made.size(), pagesMade + 1) << "the replacement's own page";
    }
}

// With the pool on, an interstitial's load takes a preloaded entry, and an entry that already failed
// fails the load in the same turn.
TEST_F(DVAInterstitialCacheTest, AnInterstitialTakesAPreloadedEntry)
{
    // The shared cache outlives the test, so its pool for unit-pooled stays after the test ends;
    // the setting is turned off again at the end.
    m_settings.set(DVAInterstitialCache::kEnabledSetting, true);
    m_settings.set("dvas:interstitial_ad_pool:max_pool_depth", 1);
    DVAInterstitialCache::sharedInstance().loadRequestAdUnitID(DVARequest(), "unit-pooled");
    platform::drainMainLoop();
    auto key = DVAInterstitialRequestKey::forRequest(DVARequest(), "unit-pooled");
    auto* pool = DVAInterstitialCache::sharedInstance().poolForKey(*key);
    ASSERT_TRUE(pool);
    ASSERT_EQ(pool->entryCount(), 1u);

    DVARecordingInterstitialDelegate delegate;
    DVAInterstitial interstitial("unit-pooled");
    interstitial.setDelegate(&delegate);
    // The load takes the pooled entry: the interstitial adopts the entry's slot, whose loading
    // request kept the origin "cache".
    interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    ASSERT_TRUE(interstitial.slot());
    EXPECT_EQ(interstitial.slot()->owner(), &interstitial);
    // The pool's slot, loaded for the pool.
    ASSERT_TRUE(interstitial.slot()->loadingRequest());
    EXPECT_EQ(interstitial.slot()->loadingRequest()->origin(), "cache");
    // The entry's slot had already failed, so the delegate hears one failure in the same turn the
    // load ran.
    EXPECT_EQ(delegate.failures.size(), 1u);
    m_settings.set(DVAInterstitialCache::kEnabledSetting, false);
}

} // namespace
} // namespace ads
