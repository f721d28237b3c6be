#include "ads/formats/DVARewardBasedVideoAd.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/formats/DVARecordingRewardedDelegate.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVALoadingRegistration.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// A request that carries the web ad to show, as debug tools and tests give one.
DVARequest requestCarrying(platform::Dictionary ad)
{
    auto extras = std::make_shared<DVAExtras>();
    extras->setAdditionalParameters({{"_ad", std::move(ad)}});
    DVARequest request;
    request.registerAdNetworkExtras(std::move(extras));
    return request;
}

const platform::Dictionary kWebAd{{"ad_html", "<html><body>Watch to earn</body></html>"},
                                  {"ad_base_url", "https://ads.example/"},
                                  {"disable_closable_area", true}};

class DVARewardBasedVideoAdTest : public testing::Test {
protected:
    DVARewardBasedVideoAdTest()
    {
        // The real fetcher: a debug ad's HTML is fetched from the ad itself, with no network.
        registerLoading();
        DVARegisterSDKCoreAdURLBuilder(nullptr);
        m_rewarded->setDelegate(&m_delegate);
    }

    // Loads the web ad and lets its interstitial's slot end with a valid ad, as it does once the page
    // has loaded.
    void loadWebAd()
    {
        m_rewarded->loadRequestWithAdUnitID(requestCarrying(kWebAd), "rewarded-unit");
        ASSERT_TRUE(platform::spinUntil(
            [&] { return m_rewarded->interstitial() && m_rewarded->interstitial()->slot(); }));
        auto& slot = *m_rewarded->interstitial()->slot();
        slot.finishedLoadingAdResponse(std::make_shared<DVAAd>());
        slot.didReceiveValidAd();
        slot.adFinishedLoadingContent();
        platform::drainMainLoop();
    }

    DVAScopedSettings m_settings;
    DVAScopedRegistrations m_registrations;
    DVARecordingSlotAdViews m_adViews;
    DVARecordedLog m_log;
    DVARecordingRewardedDelegate m_delegate;
    std::shared_ptr<DVARewardBasedVideoAd> m_rewarded{DVARewardBasedVideoAd::create()};
};

// A debug ad with HTML goes straight to an internal interstitial that the rewarded ad owns as a mediated
// one; a second load meanwhile only logs; the ready ad presents once.
TEST_F(DVARewardBasedVideoAdTest, AWebAdLoadsThroughItsInterstitialAndPresentsOnce)
{
    platform::ViewController root;
    m_rewarded->presentFromRootViewController(root);
    EXPECT_FALSE(m_rewarded->interstitial()) << "presenting before a load leaves nothing behind";

    m_rewarded->loadRequestWithAdUnitID(requestCarrying(kWebAd), "rewarded-unit");
    EXPECT_TRUE(m_rewarded->isLoading());
    m_rewarded->loadRequestWithAdUnitID(DVARequest(), "other-unit");
    EXPECT_EQ(m_log.take(),
              std::vector<std::string>{"<Doruva> Ignoring request. Another request is already in progress."});
    ASSERT_TRUE(platform::spinUntil(
        [&] { return m_rewarded->interstitial() && m_rewarded->interstitial()->slot(); }));
    auto* interstitial = m_rewarded->interstitial();
    EXPECT_TRUE(interstitial->isMediated());
    EXPECT_EQ(interstitial->adUnitID(), "rewarded-unit");
    auto& slot = *interstitial->slot();
    ASSERT_TRUE(platform::spinUntil([&] { return !m_adViews.lastPage().htmlLoads().empty(); }));
    EXPECT_NE(m_adViews.lastPage().htmlLoads().back().html.find("Watch to earn"), std::string::npos);

    slot.finishedLoadingAdResponse(std::make_shared<DVAAd>());
    slot.didReceiveValidAd();
    slot.adFinishedLoadingContent();
    platform::drainMainLoop();
    EXPECT_TRUE(m_rewarded->isReady());
    EXPECT_FALSE(m_rewarded->isLoading());
    EXPECT_EQ(m_delegate.calls, (std::vector<std::string>{"received", "metadata"}));

    DVAPresentingWindow window;
    m_rewarded->presentFromRootViewController(window.root());
    EXPECT_FALSE(m_rewarded->isReady());
    EXPECT_TRUE(interstitial->hasBeenUsed());
    // No full-screen session outlives the test.
    window.root().dismissViewControllerAnimated(false);
    window.settle();
}

// The interstitial's events become the rewarded ad's, the reward with them; metadata changes are told
// once per change and only for a ready ad, and close with the ad.
TEST_F(DVARewardBasedVideoAdTest, TheInterstitialsEventsAndMetadataReachTheDelegate)
{
    loadWebAd();
    m_delegate.calls.clear();
    auto& interstitial = *m_rewarded->interstitial();

    m_rewarded->interstitialDidChangeAdMetadataWithInfo(interstitial, "metadata", R"({"AdTitle": "Gold"})");
    m_rewarded->interstitialDidChangeAdMetadataWithInfo(interstitial, "metadata", R"({"AdTitle": "Gold"})");
    m_rewarded->interstitialDidChangeAdMetadataWithInfo(interstitial, "metadata", "not JSON");
    platform::drainMainLoop();
    EXPECT_EQ(m_rewarded->adMetadata(), (platform::Dictionary{{"AdTitle", "Gold"}}));
    EXPECT_EQ(m_delegate.calls, std::vector<std::string>{"metadata"});

    m_rewarded->interstitialWillPresentScreen(interstitial);
    m_rewarded->interstitialDidStartPlayingRewardBasedVideoAd(interstitial);
    m_rewarded->interstitialDidReceiveAdClick(interstitial);
    m_rewarded->interstitialDidCompletePlayingRewardBasedVideoAd(interstitial);
    m_rewarded->interstitialDidRewardUserWithReward(interstitial, {"coins", 5});
    m_rewarded->interstitialWillLeaveApplication(interstitial);
    m_rewarded->interstitialDidDismissScreen(interstitial);
    platform::drainMainLoop();
    // The ad was never presented here, so it is still ready and hears its metadata go with the close.
    EXPECT_EQ(m_delegate.calls, (std::vector<std::string>{"metadata", "open", "start", "click", "complete",
                                                          "reward coins 5", "leave", "close", "metadata"}));
    EXPECT_FALSE(m_rewarded->adMetadata());
}

// Every road that cannot end in an ad fails the load with its code and text, and lets a new load run.
TEST_F(DVARewardBasedVideoAdTest, EachFailureHasItsCodeAndText)
{
    struct Case {
        const char* name;
        std::function<void(DVARewardBasedVideoAd&)> fail;
        std::string expected;
    };
    auto adOfType = [](DVAAdResponseType type) {
        auto ad = std::make_shared<DVAAd>();
        ad->setResponseType(type);
        return ad;
    };
    const std::vector<Case> cases{
        {"the SDK core refused the request", [](auto& ad) { ad.invalidJavaScriptRequest(); },
         "failed 0 Request object configured wrong."},
        {"the SDK core did not load", [](auto& ad) { ad.failedJavaScriptFile(); },
         "failed 2 No network connection."},
        {"the SDK core answered errors",
         [](auto& ad) {
             ad.loadAdURLWithParameters({{"errors", platform::Array{"x"}}});
         },
         "failed 0 " + DVARequestErrorWithDefaultDescription(kDVAErrorInvalidRequest).localizedDescription()},
        {"a native response",
         [&](auto& ad) {
             auto fetcher = DVAAdFetcher::create();
             ad.adFetcherDidFetchAd(*fetcher, adOfType(DVAAdResponseType::Native));
         },
         "failed 11 Invalid ad response."},
        {"a web ad without a base URL",
         [&](auto& ad) {
             auto fetcher = DVAAdFetcher::create();
             ad.adFetcherDidFetchAd(*fetcher, adOfType(DVAAdResponseType::HTML));
         },
         "failed 11 Invalid ad response received."},
        {"a mediation response without the mediation library",
         [&](auto& ad) {
             auto fetcher = DVAAdFetcher::create();
             ad.adFetcherDidFetchAd(*fetcher, adOfType(DVAAdResponseType::Mediation));
         },
         "failed 7 Current class not set up for processing mediation."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_delegate.calls.clear();
        testCase.fail(*m_rewarded);
        platform::drainMainLoop();
        EXPECT_EQ(m_delegate.calls, std::vector<std::string>{testCase.expected});
        EXPECT_FALSE(m_rewarded->isReady());
        EXPECT_FALSE(m_rewarded->isLoading());
    }
    // No SDK core is registered here: a plain load fails as one whose core page did not load.
    m_delegate.calls.clear();
    m_rewarded->loadRequestWithAdUnitID(DVARequest(), "rewarded-unit");
    EXPECT_EQ(m_delegate.calls, std::vector<std::string>{"failed 2 No network connection."});
    EXPECT_FALSE(m_rewarded->isLoading());
}

// A rewarded ad that a mediation adapter loads is one network's step of a waterfall: a mediation
// response to it is refused rather than starting a waterfall inside the waterfall.
TEST_F(DVARewardBasedVideoAdTest, AMediatedRequestRefusesAMediationResponse)
{
    auto extras = std::make_shared<DVAExtras>();
    extras->setAdditionalParameters({{"gw", "1"}});
    DVARequest mediated;
    mediated.registerAdNetworkExtras(std::move(extras));
    m_rewarded->loadRequestWithAdUnitID(mediated, "rewarded-unit");
    m_delegate.calls.clear();

    auto ad = std::make_shared<DVAAd>();
    ad->setResponseType(DVAAdResponseType::Mediation);
    auto fetcher = DVAAdFetcher::create();
    m_rewarded->adFetcherDidFetchAd(*fetcher, ad);
    EXPECT_EQ(m_delegate.calls,
              std::vector<std::string>{"failed 7 A mediation response cannot answer a mediated request."});
}

} // namespace
} // namespace ads
