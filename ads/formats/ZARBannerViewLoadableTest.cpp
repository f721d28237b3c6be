/*
 * Tests the banner format's loader class and its carrier. A table of delegates checks that the
 * request parameters list exactly the delegate's sizes, and that a load is refused with a code and
 * a message when none are offered. Further cases check the mediation type match, and that a
 * carried banner gets the loader's settings, finishes its load a turn later and reaches the
 * delegate once.
 */
#include "ads/formats/ZARBannerViewLoadable.h"

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/loading/DVAMediationTestSupport.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// A loader's delegate; with `banners` false it adopts no banner protocol.
class Receiver final : public platform::Weakable,
                       public DVAAdLoaderDelegate,
                       public ZARBannerAdLoaderDelegate {
public:
    // Failures are ignored; these tests check only sizes and delivery.
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error&) override {}
    std::string className() const override { return "Receiver"; }
    std::vector<DVAAdSize> validBannerSizesForAdLoader(const DVAAdLoader&) override { return sizes; }
    void adLoaderDidReceiveZARBannerView(DVAAdLoader&, std::unique_ptr<ZARBannerView> banner) override
    {
        received.push_back(std::move(banner));
    }
    std::vector<DVAAdSize> sizes;
    // Each banner the loader hands over is kept here, so its pointer can be compared with the one
    // the carrier held.
    std::vector<std::unique_ptr<ZARBannerView>> received;
};

class NoBannerReceiver final : public platform::Weakable, public DVAAdLoaderDelegate {
public:
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error&) override {}
    std::string className() const override { return "NoBannerReceiver"; }
};

// The loader has no ad types or options; only its delegate matters to the banner class.
std::unique_ptr<DVAAdLoader> loaderHeardBy(platform::WeakPtr<DVAAdLoaderDelegate> delegate)
{
    auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("unit-1", nullptr, {}, {});
    loader->setDelegate(delegate);
    return loader;
}

// The request offers the delegate's sizes; without any the loader cannot ask for banners at all.
TEST(ZARBannerViewLoadableTest, TheDelegatesSizesMakeTheRequestParametersOrRefuseTheLoad)
{
    struct Case {
        const char* name;
        bool adoptsBanners;
        std::vector<DVAAdSize> sizes;
        std::vector<DVAAdSize> offered;
    };
    const Case cases[] = {
        {"two sizes",
         true,
         {kDVAAdSizeBanner, kDVAAdSizeMediumRectangle},
         {kDVAAdSizeBanner, kDVAAdSizeMediumRectangle}},
        {"no size", true, {}, {}},
        {"a delegate that takes no banners", false, {kDVAAdSizeBanner}, {}},
    };
    auto adClass = ZARBannerViewLoadableClass();
    EXPECT_EQ(adClass->className(), "ZARBannerView");
    EXPECT_EQ(adClass->requiredDelegateProtocol(), "ZARBannerAdLoaderDelegate");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Receiver receiver;
        receiver.sizes = test.sizes;
        NoBannerReceiver other;
        // The third case's delegate lists a size but adopts no banner protocol, so the class must
        // not see its sizes.
        auto loader = test.adoptsBanners ? loaderHeardBy(&receiver) : loaderHeardBy(&other);
        auto parameters = adClass->requestParametersForAdLoader(*loader);
        std::vector<DVAAdSize> offered;
        // Sizes come back boxed; unboxing them in order checks their order as well as their count.
        if (const platform::Value* boxed = parameters.get("sz_array"))
            for (const auto& size : *boxed->asArray())
                offered.push_back(DVAMakeAdSizeFromNSValue(size));
        ASSERT_EQ(offered.size(), test.offered.size());
        for (std::size_t index = 0; index < offered.size(); ++index)
            EXPECT_TRUE(DVAAdSizesAreEqual(offered[index], test.offered[index])) << index;
        // With sizes, the response type list is set too; without them, the dictionary must be
        // empty rather than hold empty values.
        if (!test.offered.empty())
            EXPECT_EQ(parameters.get("allowed_response_types")->asArray()->at(0), platform::Value("iba"));
        else
            EXPECT_EQ(parameters.size(), 0u);

        auto allowed = adClass->canInitWithAdLoaderError(*loader);
        // A refusal comes in exactly the cases that offer nothing, including the delegate that
        // lists a size but does not adopt the protocol.
        EXPECT_EQ(allowed.isError(), test.offered.empty());
        if (allowed.isError()) {
            EXPECT_EQ(allowed.error().code(), 12);
            EXPECT_EQ(allowed.error().localizedDescription(),
                      "Must provide at least one ad size to load banner ads.");
        }
    }
    // Even a dictionary that names the banner type builds nothing.
    EXPECT_FALSE(adClass->initWithDictionaryOptions({{"type", "banner"}}, DVAAdConfiguration({})))
        << "a loader's banner never comes from a native response";
}

// Only a network that says it serves banners gets a connector, a banner one.
TEST(ZARBannerViewLoadableTest, OnlyBannerNetworksGetABannerConnector)
{
    auto adClass = ZARBannerViewLoadableClass();
    // "Banner" fails because the match is case-sensitive; the empty type fails as well.
    for (const char* type : {"", "native", "interstitial", "Banner"})
        EXPECT_EQ(adClass->mediationConnectorKindForNetwork(DVATestMediationNetworkConfig(type)),
                  std::nullopt)
            << type;
    EXPECT_EQ(adClass->mediationConnectorKindForNetwork(DVATestMediationNetworkConfig("banner")),
              DVAMediationConnectorKind::Banner);
}

// The banner the loader carries gets the loader's ad unit and controller, is ready a turn later and
// goes to the delegate once.
TEST(ZARBannerViewLoadableTest, TheCarriedBannerGoesToTheDelegateOnce)
{
    Receiver receiver;
    auto loader = loaderHeardBy(&receiver);
    platform::ViewController root;
    // The carrier owns the banner; the raw pointer is kept only to check that the same object
    // reaches the delegate.
    auto carried = std::make_shared<ZARLoadableBannerView>(std::make_unique<ZARBannerView>(kDVAAdSizeBanner));
    auto* banner = carried->bannerView();
    carried->setAdUnitID("unit-1");
    carried->setRootViewController(&root);
    EXPECT_EQ(banner->adUnitID(), "unit-1");
    EXPECT_EQ(banner->rootViewController(), &root);
    EXPECT_EQ(carried->adClass(), ZARBannerViewLoadableClass());

    bool loaded = false;
    carried->loadAssetsWithCompletionHandler([&](std::optional<platform::Error> error) {
        EXPECT_FALSE(error);
        loaded = true;
    });
    // The completion is queued on the main loop, so it cannot have run until the loop is drained.
    EXPECT_FALSE(loaded) << "never inside the call";
    platform::drainMainLoop();
    EXPECT_TRUE(loaded);

    carried->adLoaderDidReceiveAd(*loader);
    // The second call finds the banner already moved out and delivers nothing.
    carried->adLoaderDidReceiveAd(*loader);
    ASSERT_EQ(receiver.received.size(), 1u);
    EXPECT_EQ(receiver.received[0].get(), banner);
    // Null after the move, and no longer the carrier's.
    EXPECT_FALSE(carried->bannerView());
}

} // namespace
} // namespace ads
