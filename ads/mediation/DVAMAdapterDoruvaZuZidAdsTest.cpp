#include "ads/mediation/DVAMAdapterDoruvaZuZidAds.h"

#include "ads/formats/ZARBannerView.h"
#include "ads/loading/DVAAdLoaderConfiguration.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMAdNetworkConnectorNativeAd.h"
#include "ads/mediation/DVAMMediationTestSupport.h"
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkConnector.h"
#include "ads/mediation/DVAMediatedNativeAd.h"
#include "ads/native/DVANativeRegistration.h"
#include "ads/native/DVAScopedNativeRegistration.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVAMAdapterDoruvaZuZidAdsTest : public DVAMMediationTest {
protected:
    std::shared_ptr<DVAMAdNetworkConnectorBanner> bannerConnectorFor(const std::string& json)
    {
        m_config = DVAMConfigFromJSON(json);
        return DVAMAdNetworkConnectorBanner::initWithConfigNetworkConfig(
            m_config, m_config->adNetworkConfigs().front());
    }

    DVAMScopedAdapterClass m_adapterClass{DVAMAdapterDoruvaZuZidAds::adapterClass()};
    std::shared_ptr<DVAMConfig> m_config;
};

// The entry's inlined ad chooses the banner: its "ad_size", else the response's default ad size, else
// the size asked for; an ad that counts impressions by hand gets a ZAR banner. The banner loads for
// the entry's ad unit as a mediated one that never refreshes itself.
TEST_F(DVAMAdapterDoruvaZuZidAdsTest, TheEntryChoosesTheBannersSizeAndKind)
{
    struct Case {
        const char* name;
        const char* response;
        platform::Size expected;
        bool zar;
    };
    const Case cases[] = {
        {"the ad's size",
         R"({"ad_networks": [{"id": "n", "adapters": ["DVAMAdapterDoruvaZuZidAds"], "data": {"pubid": "unit-a"},
             "ad": {"ad_size": "300x250"}}], "default_ad_sz": "320x50"})",
         {300, 250},
         false},
        {"the response's default size",
         R"({"ad_networks": [{"id": "n", "adapters": ["DVAMAdapterDoruvaZuZidAds"], "data": {"pubid": "unit-a"},
             "ad": {"manual_impression_urls": []}}], "default_ad_sz": "320x50"})",
         {320, 50},
         true},
        {"the size asked for",
         R"({"ad_networks": [{"id": "n", "adapters": ["DVAMAdapterDoruvaZuZidAds"], "data": {"pubid": "unit-a"}}],
             "default_ad_sz": "320x50"})",
         {728, 90},
         false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto connector = bannerConnectorFor(testCase.response);
        DVAMAdapterDoruvaZuZidAds adapter{std::weak_ptr<DVAMAdNetworkConnector>(connector)};
        adapter.getBannerWithSize(kDVAAdSizeLeaderboard);
        ASSERT_TRUE(adapter.bannerView());
        EXPECT_EQ(adapter.bannerView()->adSize().size, testCase.expected);
        EXPECT_EQ(dynamic_cast<ZARBannerView*>(adapter.bannerView()) != nullptr, testCase.zar);
        EXPECT_TRUE(adapter.bannerView()->isMediated());
        EXPECT_EQ(adapter.bannerView()->adUnitID(), "unit-a");
    }
}

// The rewarded side answers its set-up before the call returns, and a load makes a rewarded ad of its
// own for the entry's ad unit.
TEST_F(DVAMAdapterDoruvaZuZidAdsTest, RewardedSetUpAnswersAtOnceAndALoadUsesAnAdOfItsOwn)
{
    m_config = DVAMConfigFromJSON(
        R"({"ad_networks": [{"id": "n", "adapters": ["DVAMAdapterDoruvaZuZidAds"], "data": {"pubid": "unit-r"}}]})");
    auto setUpConnector = [&] {
        auto connector = DVAMRewardBasedVideoAdNetworkConnector::create();
        connector->setAdNetworkConfig(m_config->adNetworkConfigs().front());
        connector->setMediationConfig(m_config);
        connector->setUpAdapter();
        return connector;
    };
    auto connector = setUpConnector();
    auto* adapter = dynamic_cast<DVAMAdapterDoruvaZuZidAds*>(connector->adapter());
    ASSERT_TRUE(adapter);

    connector->requestRewardBasedVideoAd();
    ASSERT_TRUE(adapter->rewardBasedVideoAd());
    EXPECT_EQ(adapter->rewardBasedVideoAd()->adUnitID(), "unit-r");
    // Not the shared ad, which would be the same for every adapter. (Asking for the shared one here
    // would make it, with this test's mediation watching the app configuration for the rest of the
    // process.)
    auto other = setUpConnector();
    other->requestRewardBasedVideoAd();
    auto* otherAdapter = dynamic_cast<DVAMAdapterDoruvaZuZidAds*>(other->adapter());
    ASSERT_TRUE(otherAdapter);
    EXPECT_NE(otherAdapter->rewardBasedVideoAd(), adapter->rewardBasedVideoAd());
    other->stopLoadingRewardBasedVideoAd();
    connector->stopLoadingRewardBasedVideoAd();
    EXPECT_FALSE(adapter->rewardBasedVideoAd());
}

// Native ads come through an ad loader of the adapter's own, for the classic kinds only; a request for
// none of them, or on a connector that is not a native one, fails with its text.
TEST_F(DVAMAdapterDoruvaZuZidAdsTest, NativeAdsLoadThroughAnAdLoaderForTheClassicKindsOnly)
{
    DVAScopedNativeRegistration nativeRegistration;
    registerNative();
    m_config = DVAMConfigFromJSON(
        R"({"ad_networks": [{"id": "n", "adapters": ["DVAMAdapterDoruvaZuZidAds"], "data": {"pubid": "unit-n"}}]})");
    auto slot = DVASlot::initWithoutAdView();
    DVAMRecordingConnectorDelegate delegate(slot);
    auto native = DVAMAdNetworkConnectorNativeAd::initWithConfigNetworkConfig(
        m_config, m_config->adNetworkConfigs().front());
    native->setAdManager(&delegate);
    native->setUpAdapter();
    auto banner = DVAMAdNetworkConnectorBanner::initWithConfigNetworkConfig(
        m_config, m_config->adNetworkConfigs().front());
    banner->setAdManager(&delegate);
    banner->setUpAdapter();
    auto* nativeAdapter = dynamic_cast<DVAMAdapterDoruvaZuZidAds*>(native->adapter());
    auto* bannerAdapter = dynamic_cast<DVAMAdapterDoruvaZuZidAds*>(banner->adapter());
    ASSERT_TRUE(nativeAdapter && bannerAdapter);

    bannerAdapter->getNativeAdWithAdTypesOptions({"1"}, {});
    nativeAdapter->getNativeAdWithAdTypesOptions({"6"}, {});
    platform::drainMainLoop();
    EXPECT_EQ(delegate.results,
              (std::vector<std::string>{
                  "failed 11 Connector used DVAMAdNetworkConnectorNativeAd isn't a valid connector for "
                  "requesting native ad",
                  "failed 11 DVAMAdapterDoruvaZuZidAds can't handle any of the requested ad types. (6)"}));
    EXPECT_FALSE(nativeAdapter->adLoader());

    // Custom template ads are asked for by the ids the publisher's loader asked for.
    auto publisherConfiguration = DVAAdLoaderConfiguration::initWithAdTypesOptions({"3"}, {});
    ASSERT_TRUE(publisherConfiguration);
    publisherConfiguration->setAdClassRequestParameters(
        {{"DVANativeCustomTemplateAd",
          platform::Dictionary{{"custom_template_ids", platform::Array{"10063170"}}}}});
    native->setAdLoaderConfiguration(*publisherConfiguration);

    nativeAdapter->getNativeAdWithAdTypesOptions({"1", "2", "6"}, {});
    EXPECT_EQ(nativeAdapter->nativeCustomTemplateIDsForAdLoader(*nativeAdapter->adLoader()),
              platform::Array{"10063170"});
    ASSERT_TRUE(nativeAdapter->adLoader());
    ASSERT_TRUE(nativeAdapter->adLoader()->adLoaderConfiguration());
    EXPECT_EQ(nativeAdapter->adLoader()->adLoaderConfiguration()->adTypes(),
              (std::set<std::string>{"1", "2"}));
    EXPECT_EQ(nativeAdapter->adLoader()->adUnitID(), "unit-n");
}

// The SDK's own native ad goes to the owner's loader as it is; the wrapper holds no ad afterwards.
TEST_F(DVAMAdapterDoruvaZuZidAdsTest, TheSDKsOwnNativeAdGoesToTheLoaderAsItIs)
{
    DVAScopedNativeRegistration nativeRegistration;
    registerNative();
    auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("unit", nullptr, {"1"}, {});
    std::shared_ptr<DVANativeAd> own;
    DVAMediatedNativeAd wrapper(std::make_shared<DVAMOwnNativeAd>(own, DVAMAdapterNativeAdKind::Content));
    EXPECT_EQ(wrapper.nativeAdClass(), "DVANativeContentAd");
    EXPECT_EQ(wrapper.loadableAdForAdLoader(*loader), own);
    EXPECT_FALSE(wrapper.ad());
    DVAMediatedNativeAd other(std::make_shared<DVAMAdapterNativeAd>());
    EXPECT_FALSE(other.loadableAdForAdLoader(*loader));
    EXPECT_TRUE(other.ad());
}

} // namespace
} // namespace ads
