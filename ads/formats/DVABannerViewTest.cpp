#include "ads/formats/DVABannerView.h"

#include "ads/formats/DVAStandInFill.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAConfiguration.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

class RecordingDelegate : public platform::ViewController, public DVABannerViewDelegate {
public:
    void adViewDidReceiveAd(DVABannerView&) override { ++received; }
    void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error& error) override
    {
        failures.push_back(error);
    }
    int received{0};
    std::vector<platform::Error> failures;
};

class DVABannerViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::Screen::main().resetForTesting();
        platform::Device::current().resetForTesting();
        platform::Screen::main().setPortraitSize({375, 667});
    }
    void TearDown() override
    {
        DVASetStandInFillOutcome(DVAStandInFill::Never);
        platform::Device::current().resetForTesting();
    }

    std::unique_ptr<DVABannerView> configuredBanner()
    {
        auto banner = std::make_unique<DVABannerView>(kDVAAdSizeSmartBannerPortrait);
        banner->setRootViewController(m_controller.get());
        banner->setDelegate(m_controller.get());
        return banner;
    }

    std::unique_ptr<RecordingDelegate> m_controller{std::make_unique<RecordingDelegate>()};
};

// Keeps the scripts the SDK asks its core to run once the core page is ready.
class RecordingCoreController : public DVASDKCoreCommandRunner {
public:
    void executeJavaScriptFromBlockWhenReadyWithCompletionBlock(DVASDKCoreCommandBlock block,
                                                                DVASDKCoreCommandCompletion) override
    {
        blocks.push_back(std::move(block));
    }
    std::vector<DVASDKCoreCommandBlock> blocks;
};

} // namespace

TEST_F(DVABannerViewTest, ALoadNamesItsAdUnitAndAsksTheCoreForTheAppSettings)
{
    // Settings of this test only: no application identifier stored by an earlier run takes the
    // ad unit's place in the request.
    platform::UserDefaults settings{std::filesystem::path()};
    DVASetUserDefaultsForTesting(&settings);
    auto core = std::make_shared<RecordingCoreController>();
    DVARegisterSDKCoreCommandRunner(core);
    auto banner = configuredBanner();
    banner->setAdUnitID("ca-app-pub-test/banner");
    banner->loadRequest(DVARequest());
    ASSERT_TRUE(platform::spinUntil([&] { return !core->blocks.empty(); }));

    auto& application = DVAApplication::sharedInstance();
    EXPECT_EQ(application.configuration()->objectForKeyedSubscript("last_requested_ad_unit_id"),
              platform::Value("ca-app-pub-test/banner"));
    auto script = core->blocks.back()("1");
    ASSERT_TRUE(script);
    EXPECT_NE(script->find("ZEVA_fetchAppSettings"), std::string::npos);
    EXPECT_NE(script->find("ca-app-pub-test/banner"), std::string::npos);
    DVARegisterSDKCoreCommandRunner(nullptr);
    DVASetUserDefaultsForTesting(nullptr);
}

TEST_F(DVABannerViewTest, SmartBannerSpansThePortraitWidth)
{
    EXPECT_EQ(DVAResolveAdSizeToCGSize(kDVAAdSizeSmartBannerPortrait), (platform::Size{375, 50}));
    platform::Device::current().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    EXPECT_EQ(DVAResolveAdSizeToCGSize(kDVAAdSizeSmartBannerPortrait), (platform::Size{375, 90}));
    platform::Device::current().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Unspecified);
    EXPECT_EQ(DVAResolveAdSizeToCGSize(kDVAAdSizeSmartBannerPortrait), (platform::Size{0, 0}));
}

TEST_F(DVABannerViewTest, AFrameOfAnotherSizeBecomesTheAdSize)
{
    DVABannerView banner(kDVAAdSizeSmartBannerPortrait);
    banner.setFrame({0, 0, 375, 60});
    EXPECT_EQ(banner.adSize(), DVAMakeAdSizeFromCGSize({375, 60}));
    EXPECT_EQ(banner.intrinsicContentSize(), (platform::Size{375, 60}));
    EXPECT_EQ(banner.frame().size, (platform::Size{0, 0}))
        << "the view keeps its size until an ad lays it out";
    banner.setFrame({10, 20, 375, 60});
    EXPECT_EQ(banner.frame(), (platform::Rect{10, 20, 375, 60}))
        << "a frame of the ad's size applies unchanged";
}

TEST_F(DVABannerViewTest, LoadingNeedsARootViewControllerAndAValidSize)
{
    struct Case {
        const char* name;
        bool rootViewController;
        DVAAdSize size;
    } cases[] = {
        {"no root view controller", false, kDVAAdSizeSmartBannerPortrait},
        {"invalid size", true, kDVAAdSizeInvalid},
    };
    for (auto& testCase : cases) {
        m_controller->failures.clear();
        DVABannerView banner(testCase.size);
        banner.setDelegate(m_controller.get());
        if (testCase.rootViewController)
            banner.setRootViewController(m_controller.get());
        banner.loadRequest(DVARequest());
        ASSERT_TRUE(platform::spinUntil([&] { return !m_controller->failures.empty(); })) << testCase.name;
        EXPECT_EQ(m_controller->failures[0].domain(), kDVAErrorDomain);
        EXPECT_EQ(m_controller->failures[0].code(), kDVAErrorInvalidRequest);
    }
}

TEST_F(DVABannerViewTest, AnswersOnlyAsTheStandInIsTold)
{
    auto banner = configuredBanner();
    banner->loadRequest(DVARequest());
    platform::drainMainLoop();
    EXPECT_EQ(m_controller->received, 0);
    EXPECT_TRUE(m_controller->failures.empty());

    DVASetStandInFillOutcome(DVAStandInFill::Fill);
    banner->loadRequest(DVARequest());
    ASSERT_TRUE(platform::spinUntil([&] { return m_controller->received == 1; }));

    DVASetStandInFillOutcome(DVAStandInFill::Fail);
    banner->loadRequest(DVARequest());
    ASSERT_TRUE(platform::spinUntil([&] { return !m_controller->failures.empty(); }));
    EXPECT_EQ(m_controller->failures[0].localizedDescription(), "Request Error: No ad to show.");
}

TEST_F(DVABannerViewTest, NeitherADestroyedBannerNorAGoneDelegateHearsAnAnswer)
{
    DVASetStandInFillOutcome(DVAStandInFill::Fill);
    auto banner = configuredBanner();
    banner->loadRequest(DVARequest());
    banner.reset();
    platform::drainMainLoop();
    EXPECT_EQ(m_controller->received, 0);

    banner = configuredBanner();
    banner->loadRequest(DVARequest());
    m_controller.reset();
    platform::drainMainLoop();
    EXPECT_EQ(banner->delegate(), nullptr);
}
