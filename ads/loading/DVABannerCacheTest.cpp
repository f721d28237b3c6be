/*
 * Tests how the banner cache builds a key from a banner view and the settings schema, hands a slot
 * loaded under one root view controller to an equivalent banner under the next, and evicts the
 * least recently used pool, and how a pool orders and caps its entries.
 */
#include "ads/loading/DVABannerCache.h"

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVABannerPool.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ads {
namespace {

// Each instance makes its own slot, so a test can tell whose slot the cache hands over.
class TestBannerView final : public DVABannerCacheBannerView {
public:
    TestBannerView(platform::ViewController* root, std::string adUnitID, double x = 0)
        : m_root(root), m_adUnitID(std::move(adUnitID)), m_x(x)
    {
    }

    platform::ViewController* rootViewController() const override { return m_root; }
    std::optional<std::string> adUnitID() const override { return m_adUnitID; }
    // Only the frame's x varies between instances; the key keeps just a frame's width and height,
    // so banners that differ only in x share a key.
    platform::Dictionary requestParametersForRequest(const DVARequest&) override
    {
        return {
            {"ad_frame", platform::Dictionary{{"x", m_x}, {"y", 10.0}, {"width", 320.0}, {"height", 50.0}}},
            {"format", "320x50_mb"},
            {"slotname", m_adUnitID}};
    }
    std::shared_ptr<DVASlot> slot() const override { return m_slot; }
    std::optional<platform::Dictionary> bannerKey() const override { return m_bannerKey; }
    void setBannerKey(std::optional<platform::Dictionary> key) override { m_bannerKey = std::move(key); }

private:
    platform::ViewController* m_root;
    std::string m_adUnitID;
    double m_x;
    std::shared_ptr<DVASlot> m_slot = DVASlot::initWithoutAdView();
    std::optional<platform::Dictionary> m_bannerKey;
};

class DVABannerCacheTest : public testing::Test, public SlotFixture {
protected:
    DVAScopedSettings m_settings;
    DVABannerCache m_cache;
    DVARequest m_request;
    platform::ViewController m_firstRoot;
    platform::ViewController m_secondRoot;
};

TEST_F(DVABannerCacheTest, TheKeyIsTheAdUnitAndTheSchemasParametersWithFramesKeepingOnlyTheirSize)
{
    // An x of 40 is dropped: with the default schema the key holds the ad unit, the frame's size
    // and the format.
    TestBannerView banner(&m_firstRoot, "/1/unit", 40);
    EXPECT_EQ(DVABannerCacheKey(&m_request, &banner),
              (platform::Dictionary{{"ad_unit_id", "/1/unit"},
                                    {"ad_frame", platform::Dictionary{{"width", 320.0}, {"height", 50.0}}},
                                    {"format", "320x50_mb"}}));
    // With only slotname in the schema, the frame and format leave the key.
    DVASetSettingsObject("dvas:banner_ad_pool:schema", platform::Array{"slotname"});
    EXPECT_EQ(DVABannerCacheKey(&m_request, &banner),
              (platform::Dictionary{{"ad_unit_id", "/1/unit"}, {"slotname", "/1/unit"}}));
    EXPECT_EQ(DVABannerCacheKey(nullptr, &banner), std::nullopt);
    EXPECT_EQ(DVABannerCacheKey(&m_request, nullptr), std::nullopt);
}

TEST_F(DVABannerCacheTest, ABannerUnderANewRootTakesOverTheSlotOfAnEquivalentOne)
{
    // A banner view asks the cache first and loads when it gets nothing.
    TestBannerView loaded(&m_firstRoot, "/1/unit", 0);
    // Nothing is loaded yet and the first root has no predecessor, so the banner must load itself.
    EXPECT_EQ(m_cache.cacheEntryForBannerViewRequest(loaded, m_request), nullptr);
    m_cache.loadRequestBannerView(m_request, loaded);
    EXPECT_TRUE(loaded.bannerKey());

    // Under the same root view controller nothing is handed over.
    TestBannerView sameRoot(&m_firstRoot, "/1/unit", 0);
    // Entries come only from the previous root's pools, and the root is unchanged, so nothing is
    // offered.
    EXPECT_EQ(m_cache.cacheEntryForBannerViewRequest(sameRoot, m_request), nullptr);

    // Only the position differs: the same key.
    TestBannerView moved(&m_secondRoot, "/1/unit", 200);
    // This lookup makes the first root's pools the previous ones; an x of 200 gives the same key,
    // so the loaded slot moves over.
    EXPECT_EQ(m_cache.cacheEntryForBannerViewRequest(moved, m_request), loaded.slot());
    TestBannerView another(&m_secondRoot, "/1/unit", 0);
    // The previous pool held one slot and it is now taken, so an equivalent banner gets null.
    EXPECT_EQ(m_cache.cacheEntryForBannerViewRequest(another, m_request), nullptr);
    TestBannerView otherUnit(&m_secondRoot, "/1/other", 0);
    EXPECT_EQ(m_cache.cacheEntryForBannerViewRequest(otherUnit, m_request), nullptr);
}

TEST_F(DVABannerCacheTest, AFourthKeyEvictsTheLeastRecentlyUsedPool)
{
    std::vector<std::unique_ptr<TestBannerView>> banners;
    for (const char* unit : {"/1/a", "/1/b", "/1/c", "/1/d"}) {
        banners.push_back(std::make_unique<TestBannerView>(&m_firstRoot, unit));
        EXPECT_EQ(m_cache.cacheEntryForBannerViewRequest(*banners.back(), m_request), nullptr);
        m_cache.loadRequestBannerView(m_request, *banners.back());
    }
    std::vector<bool> found;
    for (const char* unit : {"/1/a", "/1/b", "/1/c", "/1/d"}) {
        // All takers share the second root, so after the first lookup switches roots, the later
        // ones still read the first root's pools.
        TestBannerView taker(&m_secondRoot, unit);
        found.push_back(m_cache.cacheEntryForBannerViewRequest(taker, m_request) != nullptr);
    }
    // The fourth key evicted the least recently used pool, the one for /1/a.
    EXPECT_EQ(found, (std::vector<bool>{false, true, true, true}));
}

TEST_F(DVABannerCacheTest, APoolKeepsItsNewestEntriesAndMovesAReaddedOneToTheEnd)
{
    DVABannerPool pool;
    std::vector<std::shared_ptr<DVASlot>> slots;
    for (int index = 0; index < 4; ++index)
        slots.push_back(DVASlot::initWithoutAdView());
    for (int index = 0; index < 3; ++index)
        pool.addEntry(slots[index]);
    // Trace: 0, 1 and 2 fill the default capacity of three; re-adding 0 gives [1, 2, 0]; null is
    // ignored.
    pool.addEntry(slots[0]);
    pool.addEntry(nullptr);
    EXPECT_EQ(pool.count(), 3u);
    // Adding 3 at capacity drops the front entry, 1, leaving [2, 0, 3], so the takes return 2 and
    // then 0.
    pool.addEntry(slots[3]);
    EXPECT_EQ(pool.nextEntry(), slots[2]);
    EXPECT_EQ(pool.nextEntry(), slots[0]);
    pool.removeEntry(slots[3]);
    EXPECT_EQ(pool.nextEntry(), nullptr);
}

} // namespace
} // namespace ads
