/*
 * Obtains a mediated banner by driving a test adapter through a banner connector, then turns it
 * into a loader's banner and checks its size, unit, sizes and view, how its slot takes over the
 * network, and how the loader's banner option sets manual impressions and delegates and hears
 * queued app events. A recording connector delegate plays the waterfall collecting mediated ads,
 * and one Publisher object is both the loader's delegate and the option's delegates.
 */
#include "ads/mediation/DVAMediatedBannerAd.h"

#include "ads/formats/ZARBannerViewLoadable.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "ads/mediation/DVAMTestAdapter.h"
#include "ads/native/DVAAdTypeRegistry.h"
#include "ads/native/DVAScopedNativeRegistration.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The publisher's banner loader and the delegates its banner option names.
class Publisher final : public platform::Weakable,
                        public DVAAdLoaderDelegate,
                        public ZARBannerAdLoaderDelegate,
                        public DVAAppEventDelegate,
                        public DVAAdSizeDelegate {
public:
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error&) override {}
    std::string className() const override { return "Publisher"; }
    bool conformsToProtocol(std::string_view protocol) const override
    {
        return protocol == kZARBannerAdLoaderDelegate;
    }
    std::vector<DVAAdSize> validBannerSizesForAdLoader(const DVAAdLoader&) override
    {
        // Two sizes, so a banner that took them shows validAdSizes of size 2.
        return {kDVAAdSizeBanner, kDVAAdSizeMediumRectangle};
    }
    void adLoaderDidReceiveZARBannerView(DVAAdLoader&, std::unique_ptr<ZARBannerView>) override {}
    void adViewDidReceiveAppEventWithInfo(ZARBannerView& banner, const std::string& name,
                                          const std::optional<std::string>& info) override
    {
        // Records name=info, "-" without info, and which banner the event came with.
        appEvents.push_back(name + "=" + info.value_or("-"));
        appEventBanners.push_back(&banner);
    }
    std::vector<std::string> appEvents;
    std::vector<ZARBannerView*> appEventBanners;
};

class DVAMediatedBannerAdTest : public DVAMMediationTest {
protected:
    void SetUp() override
    {
        DVAMMediationTest::SetUp();
        DVARegisterNativeAdClasses(DVAMakeNativeAdClasses());
        m_slot->setAdUnitID("unit-1");
        m_slot->setOwner(&m_slotEvents);
        // Set so that the delivered ad lands in mediatedAds for mediatedBannerFor to pick up.
        m_waterfall.returnsMediatedAds = true;
    }

    // The banner the response's first network delivers for a slot of the size, as the waterfall gets
    // it; the network sends the app events before anyone shows it.
    std::shared_ptr<DVAMediatedBannerAd> mediatedBannerFor(const std::string& json, const DVAAdSize& size,
                                                           const std::vector<std::string>& appEvents = {})
    {
        // The response is parsed against the fake server's base URL, and the connector is built
        // for its first network only.
        auto config = DVAMConfigFromJSON(json, m_server->baseURL());
        auto connector = DVAMAdNetworkConnectorBanner::initWithConfigNetworkConfig(
            config, config->adNetworkConfigs().front());
        connector->setAdManager(&m_waterfall);
        connector->setUpAdapter();
        // The ad type follows the asked size, which the reserved slot size may override later.
        connector->getAdFromAdapterWithType(DVAAdType::bannerAdTypeForSize(size));
        // Draining the main loop lets the adapter deliver before any app event is sent, so the
        // events arrive while only the connector exists and get queued.
        platform::drainMainLoop();
        for (const auto& name : appEvents)
            m_record->lastInstance()->sendAppEvent(name,
                                                   name == "quiet" ? std::nullopt : std::optional("info"));
        platform::drainMainLoop();
        EXPECT_EQ(m_waterfall.mediatedAds.size(), 1u);
        auto ad = m_waterfall.mediatedAds.empty()
                      ? nullptr
                      : std::dynamic_pointer_cast<DVAMediatedBannerAd>(m_waterfall.mediatedAds.back());
        // Cleared so the next table case again expects exactly one ad.
        m_waterfall.mediatedAds.clear();
        return ad;
    }

    std::unique_ptr<DVAAdLoader> loader(std::vector<std::shared_ptr<const DVAAdLoaderOptions>> options = {})
    {
        // The loader uses its own unit, "loader-unit", which the banner must take instead of the
        // slot's "unit-1".
        auto made = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("loader-unit", nullptr,
                                                                                  {"-1"}, std::move(options));
        made->setDelegate(&m_publisher);
        EXPECT_EQ(made->delegate(), &m_publisher);
        return made;
    }

    DVAScopedNativeRegistration m_nativeRegistration;
    std::shared_ptr<DVAMTestAdapterRecord> m_record{std::make_shared<DVAMTestAdapterRecord>()};
    // Registers the adapter class under "TestAdapter", the name each response lists.
    DVAMScopedAdapterClass m_adapterClass{DVAMTestAdapter::adapterClass("TestAdapter", m_record)};
    std::shared_ptr<DVASlot> m_slot{DVASlot::initWithoutAdView()};
    DVAMRecordingSlotEvents m_slotEvents;
    // Declared after m_slot because it is built from it, and members start in declaration order.
    DVAMRecordingConnectorDelegate m_waterfall{m_slot};
    Publisher m_publisher;
};

// The loader's banner has the size the response reserved for the slot, else the network view's, and
// shows that view; the network reports to the banner's slot from then on.
TEST_F(DVAMediatedBannerAdTest, TheBannerTakesTheReservedSizeElseTheViewsAndShowsTheNetworksView)
{
    struct Case {
        const char* name;
        const char* network;
        const char* defaultSlotSize;
        DVAAdSize askedSize;
        DVAAdSize bannerSize;
    };
    // First case: the network's 300x250 slot size wins over the default 320x50 and the asked size;
    // second: with no network sizes the response default 728x90 gives a leaderboard; third: with
    // neither, the network view's 250x90 frame sizes the banner.
    const Case cases[] = {
        {"the network's slot size", R"("slot_sizes": ["300x250"])", R"(, "default_slot_sz": "320x50")",
         kDVAAdSizeBanner, kDVAAdSizeMediumRectangle},
        {"the response's default", R"("slot_sizes": [])", R"(, "default_slot_sz": "728x90")",
         kDVAAdSizeBanner, kDVAAdSizeLeaderboard},
        {"the view's size", R"("slot_sizes": [])", "", DVAMakeAdSizeFromCGSize({250, 90}),
         DVAAdSize{{250, 90}, 1}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto mediated =
            mediatedBannerFor(std::string(R"({"ad_networks": [{"id": "n", "adapters": ["TestAdapter"], )") +
                                  testCase.network + "}]" + testCase.defaultSlotSize + "}",
                              testCase.askedSize);
        ASSERT_TRUE(mediated);
        auto* networkView = mediated->view();
        auto connector = mediated->connector();
        auto adLoader = loader();
        auto loadable =
            std::dynamic_pointer_cast<ZARLoadableBannerView>(mediated->loadableAdForAdLoader(*adLoader));
        ASSERT_TRUE(loadable);
        auto* banner = loadable->bannerView();
        ASSERT_TRUE(banner);
        EXPECT_TRUE(DVAAdSizesAreEqual(banner->adSize(), testCase.bannerSize));
        EXPECT_EQ(banner->adUnitID(), "loader-unit");
        EXPECT_EQ(banner->validAdSizes().size(), 2u);
        EXPECT_FALSE(banner->enableManualImpressions());
        // The network's view becomes the banner's root view and is moved into it, and the
        // connector now reports to the banner's slot.
        EXPECT_EQ(banner->rootAdView(), networkView);
        EXPECT_EQ(networkView->superview(), banner);
        EXPECT_EQ(connector->slot().get(), &banner->slot());
        EXPECT_EQ(banner->slot().state(), DVASlotState::ValidAd);
        EXPECT_FALSE(mediated->loadableAdForAdLoader(*adLoader)) << "the view went with the first banner";
    }
}

// The loader's banner option turns manual impressions on and names the delegates; the app events the
// network sent before there was a banner reach the option's delegate with the banner, in order, once.
TEST_F(DVAMediatedBannerAdTest, TheOptionsDelegatesHearTheNetworksQueuedAppEvents)
{
    constexpr const char* kResponse = R"({"ad_networks": [{"id": "n", "adapters": ["TestAdapter"]}]})";
    auto mediated = mediatedBannerFor(kResponse, kDVAAdSizeBanner, {"first", "quiet", "last"});
    ASSERT_TRUE(mediated);
    auto connector = mediated->connector();
    // All three events were queued because no banner existed when they arrived.
    ASSERT_EQ(connector->queuedAppEvents().size(), 3u);
    auto option = std::make_shared<ZARBannerViewOptions>();
    option->enableManualImpressions = true;
    option->appEventDelegate = &m_publisher;
    option->adSizeDelegate = &m_publisher;
    // The option is given to the loader, where loadableAdForAdLoader looks it up.
    auto adLoader = loader({option});

    auto loadable =
        std::dynamic_pointer_cast<ZARLoadableBannerView>(mediated->loadableAdForAdLoader(*adLoader));
    ASSERT_TRUE(loadable);
    auto* banner = loadable->bannerView();
    EXPECT_TRUE(banner->enableManualImpressions());
    EXPECT_EQ(banner->appEventDelegate(), &m_publisher);
    EXPECT_EQ(banner->adSizeDelegate(), &m_publisher);
    EXPECT_EQ(m_publisher.appEvents, (std::vector<std::string>{"first=info", "quiet=-", "last=info"}));
    // Each replayed event came with the new banner, in the order sent.
    EXPECT_EQ(m_publisher.appEventBanners, (std::vector<ZARBannerView*>(3, banner)));
    // Taking the queue emptied it, so a second replay cannot repeat the events.
    EXPECT_TRUE(connector->queuedAppEvents().empty());

    // Later events reach the banner's delegate straight away.
    m_record->lastInstance()->sendAppEvent("later", std::nullopt);
    // The event goes to the banner's delegate directly and is not queued.
    platform::drainMainLoop();
    EXPECT_EQ(m_publisher.appEvents.back(), "later=-");
    EXPECT_TRUE(connector->queuedAppEvents().empty());
}

} // namespace
} // namespace ads
