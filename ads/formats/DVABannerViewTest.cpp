/*
 * Tests for DVABannerView that watch loads without any network. SetUp fixes a 375 by 667 portrait
 * screen and registers a CountingAdURLBuilder, which only counts the ad URLs a slot asks the core
 * for, along with a recording slot display maker. A load therefore shows up only as a rise in
 * m_builder->requests, which tests await with spinUntil or drainMainLoop. One RecordingDelegate
 * serves as every configured banner's root view controller and delegate, so its failure list is
 * shared across cases. The cases cover how loads reach the slot, mediation, weak delegates, size
 * and alpha rules, refresh visibility, view hierarchy reports, fluid sizing and teardown.
 */
#include "ads/formats/DVABannerView.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/display/DVARecordingWebAdViewMaker.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAConfiguration.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAdLoaderOptions.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace ads;

namespace {

// Both roles sit on one object because configuredBanner passes the same pointer to
// setRootViewController and setDelegate. The counters persist across cases, so loops clear
// failures before each case.
class RecordingDelegate : public platform::ViewController, public DVABannerViewDelegate {
public:
    void adViewDidReceiveAd(DVABannerView&) override { ++received; }
    // Errors are kept in arrival order, and tests read failures[0] as the first refusal.
    void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error& error) override
    {
        failures.push_back(error);
    }
    int received{0};
    std::vector<platform::Error> failures;
};

// Counts the ad URLs the banner's slot asks the SDK core for, and answers none of them.
class CountingAdURLBuilder : public DVASDKCoreAdURLBuilder {
public:
    // Nothing is ever answered, so a slot's load stays in flight after this call. Tests compare
    // the count before and after a load rather than expecting an outcome.
    void buildAdURL(std::weak_ptr<DVASDKCoreControllerDelegate>) override { ++requests; }
    int requests{0};
};

// Public log lines, as the developer would read them.
class PublicLog {
public:
    // The writer captures this, so it must not outlive the object; the destructor swaps in an
    // empty writer before the mutex and vector are destroyed.
    PublicLog()
    {
        DVALogger::sharedInstance().setLineWriter([this](const std::string& line) {
            // The logger calls the writer while lines() may be reading, so both sides take the
            // same mutex.
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~PublicLog() { DVALogger::sharedInstance().setLineWriter({}); }
    std::vector<std::string> lines()
    {
        // Waiting on the logger first lets lines logged just before the call appear. A copy is
        // returned so the caller holds no lock while comparing.
        DVALogger::sharedInstance().waitForLogging();
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class DVABannerViewTest : public testing::Test {
protected:
    // The screen and device are shared singletons; resetting them keeps one test's idiom or size
    // from leaking into the next. The 375 portrait width is the width smart banner cases expect.
    void SetUp() override
    {
        platform::Screen::main().resetForTesting();
        platform::Device::current().resetForTesting();
        platform::Screen::main().setPortraitSize({375, 667});
        DVARegisterSDKCoreAdURLBuilder(m_builder);
        DVARegisterSlotDisplayMaker(m_adViews);
    }
    // Only the device is reset here, because the idiom test changes it per case.
    void TearDown() override { platform::Device::current().resetForTesting(); }

    // With a root view controller set, a load is not refused, as
    // ARefusedLoadTellsTheDelegateWhyAndTriesAgainLater shows for a banner without one. The
    // delegate is set so outcomes reach m_controller.
    std::unique_ptr<DVABannerView> configuredBanner(DVAAdSize size = kDVAAdSizeSmartBannerPortrait)
    {
        auto banner = std::make_unique<DVABannerView>(size);
        banner->setRootViewController(m_controller.get());
        banner->setDelegate(m_controller.get());
        return banner;
    }

    DVAScopedRegistrations m_registrations;
    DVAScopedSettings m_settings;
    std::shared_ptr<CountingAdURLBuilder> m_builder{std::make_shared<CountingAdURLBuilder>()};
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_adViews{std::make_shared<DVARecordingSlotDisplayMaker>()};
    // Held by unique_ptr so a test can destroy the delegate while a banner still points at it.
    std::unique_ptr<RecordingDelegate> m_controller{std::make_unique<RecordingDelegate>()};
};

TEST_F(DVABannerViewTest, ALoadNamesItsAdUnitAndAsksTheCoreForItsAdURL)
{
    auto banner = configuredBanner();
    banner->setAdUnitID("ca-app-pub-test/banner");
    banner->loadRequest(DVARequest());
    // The load reaches the builder only after the run loop turns. The ASSERT stops the test if no
    // request ever arrives, rather than reading stale state below.
    ASSERT_TRUE(platform::spinUntil([&] { return m_builder->requests > 0; }));

    EXPECT_EQ(banner->slot().adUnitID(), "ca-app-pub-test/banner");
    // Besides naming the slot's ad unit, the load records it in the shared configuration under
    // "last_requested_ad_unit_id".
    EXPECT_EQ(DVAApplication::sharedInstance().configuration()->objectForKeyedSubscript(
                  "last_requested_ad_unit_id"),
              platform::Value("ca-app-pub-test/banner"));
    EXPECT_EQ(m_builder->requests, 1);
}

TEST_F(DVABannerViewTest, TheAdOptionsRequestParametersTravelWithTheLoadButNotWithTheCallersRequest)
{
    // Manual impressions are expected to add {"d_imp_hdr": "1"} to the load's parameters.
    auto manualImpressions = std::make_shared<ZARBannerViewOptions>();
    manualImpressions->enableManualImpressions = true;
    struct Case {
        const char* name;
        std::optional<std::vector<std::shared_ptr<const DVAAdLoaderOptions>>> options;
        std::optional<platform::Dictionary> parameters;
    };
    // Three outcomes: no options gives no parameter dictionary at all; manual impressions give the
    // header entry; an explicitly empty list gives an empty dictionary, which compares unequal to
    // none.
    const Case cases[] = {
        {"no options", std::nullopt, std::nullopt},
        {"manual impressions", std::vector<std::shared_ptr<const DVAAdLoaderOptions>>{manualImpressions},
         platform::Dictionary{{"d_imp_hdr", "1"}}},
        {"an empty list", std::vector<std::shared_ptr<const DVAAdLoaderOptions>>{}, platform::Dictionary()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto banner = configuredBanner();
        if (testCase.options)
            banner->setAdOptions(*testCase.options);
        DVARequest request;
        // The builder is shared by every case, so each case waits for its own increment rather
        // than for a fixed count.
        int requestsBefore = m_builder->requests;
        banner->loadRequest(request);
        ASSERT_TRUE(platform::spinUntil([&] { return m_builder->requests > requestsBefore; }));
        ASSERT_TRUE(banner->slot().loadingRequest());
        // The parameters are read from the slot's loading request, the one actually sent.
        EXPECT_EQ(banner->slot().loadingRequest()->adConfigurationParameters(), testCase.parameters);
        // The caller's request stays without parameters, so the banner loads a request of its own
        // rather than changing the one it was given.
        EXPECT_FALSE(request.adConfigurationParameters());
    }
}

// A mediated banner's networks are reached through banner connectors the banner asks for as the
// ad's mediation delegate; a network's own view takes the ad view's place through the slot.
TEST_F(DVABannerViewTest, AMediatedBannerAsksForBannerConnectorsAndShowsTheNetworksView)
{
    DVARecordingMediation mediation;
    auto banner = configuredBanner();
    auto ad = std::make_shared<DVAAd>();
    // Handing the banner a mediated ad response makes the banner that ad's mediation delegate, and
    // it answers with banner connectors for a network.
    banner->slotWillProcessMediatedAdResponse(banner->slot(), ad);
    ASSERT_EQ(ad->mediationDelegate(), static_cast<DVAAdMediationDelegate*>(banner.get()));
    EXPECT_EQ(ad->mediationDelegate()->mediationConnectorKindForNetwork(DVATestMediationNetworkConfig()),
              DVAMediationConnectorKind::Banner);

    // The network's adapter holds its view in a tree of its own until the banner takes it.
    platform::View adapterContainer;
    auto& networkView =
        adapterContainer.addSubview(std::make_unique<platform::View>(platform::Rect{0, 0, 320, 50}));
    // Giving the slot the network's view detaches it from adapterContainer. The banner becomes its
    // superview and it replaces the root ad view.
    banner->slot().setViewForAdUsingView(networkView);
    EXPECT_EQ(banner->rootAdView(), &networkView);
    EXPECT_EQ(networkView.superview(), banner.get());
}

// The publisher's in-app purchase delegate is kept, but not kept alive.
TEST_F(DVABannerViewTest, TheInAppPurchaseDelegateIsHeldWeakly)
{
    // Weakable lets the banner hold the delegate weakly; once the object is destroyed, the getter
    // must return null rather than a dangling pointer.
    struct Purchases final : platform::Weakable, DVAInAppPurchaseDelegate {};
    auto banner = configuredBanner();
    auto purchases = std::make_unique<Purchases>();
    banner->setInAppPurchaseDelegate(purchases.get());
    EXPECT_EQ(banner->inAppPurchaseDelegate(), purchases.get());
    purchases.reset();
    EXPECT_EQ(banner->inAppPurchaseDelegate(), nullptr);
}

TEST_F(DVABannerViewTest, SmartBannerSpansThePortraitWidthAtTheIdiomsHeight)
{
    // Width always comes from the 375-point portrait screen, and height from the idiom: 50 on
    // Phone, 90 on Pad. An unspecified idiom yields 0 by 0.
    struct Case {
        platform::UserInterfaceIdiom idiom;
        platform::Size size;
    } cases[] = {
        {platform::UserInterfaceIdiom::Phone, {375, 50}},
        {platform::UserInterfaceIdiom::Pad, {375, 90}},
        {platform::UserInterfaceIdiom::Unspecified, {0, 0}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.idiom));
        platform::Device::current().setUserInterfaceIdiom(testCase.idiom);
        // A fresh banner per case, because the size is computed when the banner is built under the
        // current idiom.
        DVABannerView banner(kDVAAdSizeSmartBannerPortrait);
        EXPECT_EQ(banner.adSize(), kDVAAdSizeSmartBannerPortrait);
        EXPECT_EQ(banner.frame(), (platform::Rect{{0, 0}, testCase.size}));
        EXPECT_EQ(banner.intrinsicContentSize(), testCase.size);
        // The ASSERT guards the dereference below. The root ad view must match the banner's frame
        // exactly.
        ASSERT_TRUE(banner.rootAdView());
        EXPECT_EQ(banner.rootAdView()->frame(), (platform::Rect{{0, 0}, testCase.size}))
            << "the ad view fills the banner";
    }
}

TEST_F(DVABannerViewTest, AnInvalidSizeIsLoggedAndChangesNothing)
{
    PublicLog log;
    // The origin argument sets the frame's position; kDVAAdSizeBanner supplies 320 by 50.
    DVABannerView banner(kDVAAdSizeBanner, {10, 20});
    EXPECT_EQ(banner.frame(), (platform::Rect{10, 20, 320, 50}));

    // The invalid size is refused outright. The size and frame keep their old values, and exactly
    // one public log line explains why.
    banner.setAdSize(kDVAAdSizeInvalid);
    EXPECT_EQ(banner.adSize(), kDVAAdSizeBanner);
    EXPECT_EQ(banner.frame(), (platform::Rect{10, 20, 320, 50}));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"<Doruva> Unable to set adSize property. Invalid ad size."});
}

TEST_F(DVABannerViewTest, AFrameOfTheMediumRectangleSwapsTheSizeAndReloadsOnce)
{
    auto banner = configuredBanner(kDVAAdSizeBanner);
    banner->loadRequest(DVARequest());
    // loadRequest defers the work to the main loop, so no request exists until drainMainLoop runs
    // it.
    EXPECT_EQ(m_builder->requests, 0) << "the load waits for the next frame";
    platform::drainMainLoop();
    EXPECT_EQ(m_builder->requests, 1);

    // A 300 by 250 frame maps to the medium rectangle. Because a request was already loaded, it
    // reloads at once, with no loop drain needed for the count to reach 2.
    banner->setFrame({0, 0, 300, 250});
    EXPECT_EQ(banner->adSize(), kDVAAdSizeMediumRectangle);
    EXPECT_EQ(banner->frame(), (platform::Rect{0, 0, 300, 250}));
    EXPECT_EQ(m_builder->requests, 2) << "the current request reloads at the new size";

    // Setting the same frame and the same size again must not trigger another load.
    banner->setFrame({0, 0, 300, 250});
    banner->setAdSize(kDVAAdSizeMediumRectangle);
    EXPECT_EQ(m_builder->requests, 2) << "the same size again changes nothing";

    // The size stored is the one built from 300.4 by 249.6. No reload follows because it rounds to
    // the 300 by 250 already loaded.
    banner->setFrame({5, 5, 300.4, 249.6});
    EXPECT_EQ(banner->adSize(), DVAMakeAdSizeFromCGSize({300.4, 249.6}));
    EXPECT_EQ(m_builder->requests, 2) << "points that round to the same size do not reload";
}

TEST_F(DVABannerViewTest, SizeChangesBeforeAnyRequestReloadNothing)
{
    auto banner = configuredBanner(kDVAAdSizeBanner);
    // With no request loaded yet, neither a frame change nor a size change has anything to reload.
    banner->setFrame({0, 0, 300, 250});
    banner->setAdSize(kDVAAdSizeSmartBannerPortrait);
    EXPECT_EQ(banner->adSize(), kDVAAdSizeSmartBannerPortrait);
    EXPECT_EQ(m_builder->requests, 0);
}

TEST_F(DVABannerViewTest, ARefusedLoadTellsTheDelegateWhyAndTriesAgainLater)
{
    struct Case {
        const char* name;
        bool rootViewController;
        DVAAdSize size;
        // The %@ in the first message stands for the banner's description and is substituted below
        // before comparing.
        std::string message;
    } cases[] = {
        {"no root view controller", false, kDVAAdSizeBanner,
         "You must set the rootViewController property of %@ before loading a request."},
        {"invalid size", true, kDVAAdSizeInvalid,
         "You must set a valid ad size for the banner before loading a request. Invalid ad size."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_controller->failures.clear();
        DVABannerView banner(testCase.size);
        banner.setDelegate(m_controller.get());
        if (testCase.rootViewController)
            banner.setRootViewController(m_controller.get());
        auto expected = testCase.message;
        // Only the first %@ is replaced, which is enough for these messages.
        if (auto at = expected.find("%@"); at != std::string::npos)
            expected.replace(at, 2, banner.description());

        banner.loadRequest(DVARequest());
        // The refusal arrives asynchronously, so the test spins until the delegate records it.
        ASSERT_TRUE(platform::spinUntil([&] { return !m_controller->failures.empty(); }));
        EXPECT_EQ(m_controller->failures[0].domain(), kDVAErrorDomain);
        EXPECT_EQ(m_controller->failures[0].code(), kDVAErrorInvalidRequest);
        EXPECT_EQ(m_controller->failures[0].localizedDescription(), expected);
        // A refused load never reaches the core.
        EXPECT_EQ(m_builder->requests, 0);
        // Even a refused load leaves the slot's reload timer scheduled, so the banner retries
        // later.
        EXPECT_TRUE(banner.slot().reloadTimer().isScheduled())
            << "a failed banner tries again after the interval";
    }
}

TEST_F(DVABannerViewTest, RefreshesOnlyABannerTheUserCouldSee)
{
    struct Case {
        const char* name;
        bool firstAdDelivered;
        bool inWindow;
        bool hiddenAncestor;
        // Before the first ad arrives, a reload is always allowed. After it, the banner reloads
        // only when it sits in a window and no ancestor is hidden.
        bool reloads;
    } cases[] = {
        {"first ad not yet delivered, off screen", false, false, false, true},
        {"shown in a window", true, true, false, true},
        {"in a window under a hidden ancestor", true, true, true, false},
        {"in no window", true, false, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh window per case. When the container is not moved into it, the container owns the
        // banner and both are destroyed at the end of the iteration.
        platform::Window window({0, 0, 375, 667});
        auto container = std::make_unique<platform::View>(platform::Rect{0, 0, 375, 100});
        auto& banner = container->addSubview(configuredBanner());
        container->setHidden(testCase.hiddenAncestor);
        if (testCase.inWindow)
            window.addSubview(std::move(container));
        if (testCase.firstAdDelivered)
            banner.slotFinishedLoadingAdContent(banner.slot());
        EXPECT_EQ(banner.slotShouldReloadCurrentRequest(banner.slot()), testCase.reloads);
    }
}

TEST_F(DVABannerViewTest, TheViewHierarchyNamesParentsUpToTheSetLimit)
{
    platform::Window window({0, 0, 375, 667});
    auto& container = window.addSubview(std::make_unique<platform::View>(platform::Rect{0, 0, 375, 100}));
    // This extra child sits before the banner, which puts the banner at index 1 in its container.
    container.addSubview(std::make_unique<platform::View>());
    container.setClipsToBounds(true);
    auto& banner = container.addSubview(configuredBanner());

    // The report is read back from a cache, so it must be rebuilt after each change that should
    // show.
    banner.cacheViewHierarchyInformationForSlot(banner.slot());
    auto parent = [](const char* type, int64_t index, bool clips) {
        return platform::Value(platform::Dictionary{{"type", platform::Value(type)},
                                                    {"index_of_child", platform::Value(index)},
                                                    {"is_hidden", platform::Value(false)},
                                                    {"clips_to_bounds", platform::Value(clips)}});
    };
    // Parents run nearest first: the clipping container at index 1, then the window at index 0,
    // since the container is the window's first subview.
    EXPECT_EQ(banner.viewHierarchyInformationForSlot(banner.slot()),
              (platform::Dictionary{{"creator_class", platform::Value("DVABannerView")},
                                    {"parents", platform::Value(platform::Array{
                                                    parent("View", 1, true), parent("Window", 0, false)})}}));

    // A parent view count of 0 yields an empty parents array, while creator_class is still
    // reported.
    DVASetSettingsObject("ad_key_parent_view_count", platform::Value(int64_t{0}));
    banner.cacheViewHierarchyInformationForSlot(banner.slot());
    EXPECT_EQ(banner.viewHierarchyInformationForSlot(banner.slot())->valueForKey("parents"),
              platform::Value(platform::Array{}));
}

TEST_F(DVABannerViewTest, OnlyFullTransparencySurvivesSetAlpha)
{
    DVABannerView banner(kDVAAdSizeBanner);
    // Only 0 is taken as given. 0.5 comes back as 1, and 1 stays 1.
    for (auto [given, kept] : {std::pair{0.5, 1.0}, {0.0, 0.0}, {1.0, 1.0}}) {
        banner.setAlpha(given);
        EXPECT_EQ(banner.alpha(), kept) << given;
    }
}

// The banner's size and alpha rules hold whoever sets its geometry: code that holds it as a plain view,
// its superview's autoresizing, the layout engine, an animation.
TEST_F(DVABannerViewTest, TheSizeAndAlphaRulesHoldForEveryCaller)
{
    struct Case {
        const char* name;
        std::function<void(DVABannerView&, platform::View& superview)> change;
        DVAAdSize size;
        platform::Rect frame;
        double alpha;
    };
    const Case cases[] = {
        {"a plain view's frame",
         [](DVABannerView& banner, platform::View&) {
             // The call goes through the base view type, and the banner still ends up as a 300 by
             // 250 medium rectangle.
             static_cast<platform::View&>(banner).setFrame({0, 0, 300, 250});
         },
         kDVAAdSizeMediumRectangle,
         {0, 0, 300, 250},
         1},
        {"a plain view's alpha",
         [](DVABannerView& banner, platform::View&) { static_cast<platform::View&>(banner).setAlpha(0.5); },
         kDVAAdSizeBanner,
         {0, 0, 320, 50},
         1},
        {"the superview's autoresizing",
         [](DVABannerView& banner, platform::View& superview) {
             // With flexible width and height, growing the superview from 320 by 50 to 468 by 60
             // resizes the banner to the same size, which maps to the full banner.
             banner.setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                                        platform::AutoresizingMask::FlexibleHeight);
             superview.setFrame({0, 0, 468, 60});
         },
         kDVAAdSizeFullBanner,
         {0, 0, 468, 60},
         1},
        {"the layout engine",
         [](DVABannerView& banner, platform::View& superview) {
             banner.setTranslatesAutoresizingMaskIntoConstraints(false);
             // Each constraint has no second item and the attribute NotAnAttribute, so it fixes a
             // constant: width 728 and height 90, the leaderboard.
             for (auto [attribute, constant] : {std::pair{platform::LayoutAttribute::Width, 728.0},
                                                {platform::LayoutAttribute::Height, 90.0}}) {
                 MUST(superview.addConstraint(MUST(platform::LayoutConstraint::create(
                     banner, attribute, platform::LayoutRelation::Equal, nullptr,
                     platform::LayoutAttribute::NotAnAttribute, 1.0, constant))));
             }
             // Constraints take effect only on layout, so layout is forced before the check.
             superview.layoutIfNeeded();
         },
         kDVAAdSizeLeaderboard,
         {0, 0, 728, 90},
         1},
        {"an animation",
         [](DVABannerView& banner, platform::View&) {
             // Even an animated change to 0.25 ends at alpha 1 once the animation finishes.
             platform::Animation::animate(0.3, [&] { banner.setAlpha(0.25); });
             platform::Animation::finishAllForTesting();
         },
         kDVAAdSizeBanner,
         {0, 0, 320, 50},
         1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The superview starts at the banner's own 320 by 50, so autoresizing begins with no
        // margins.
        platform::View superview({0, 0, 320, 50});
        auto& banner = superview.addSubview(std::make_unique<DVABannerView>(kDVAAdSizeBanner));
        testCase.change(banner, superview);
        EXPECT_EQ(banner.adSize(), testCase.size);
        EXPECT_EQ(banner.frame(), testCase.frame);
        EXPECT_EQ(banner.alpha(), testCase.alpha);
    }
}

// The size delegate of a fluid banner, with the banner's height when it is told.
class FluidSizeRecorder final : public platform::Weakable, public DVAAdSizeDelegate {
public:
    void adViewWillChangeAdSizeTo(DVABannerView& banner, const DVAAdSize& size) override
    {
        // The banner's height is captured at the moment of the call, which lets the test see
        // whether the delegate was told before the banner resized.
        heard.push_back({size, banner.frame().height()});
    }
    std::vector<std::pair<DVAAdSize, double>> heard;
};

// A fluid banner's ad tells how tall its content is, through its page: the size delegate hears the new
// size while the banner still has the old one, then the banner takes it.
TEST_F(DVABannerViewTest, AFluidAdsContentHeightReachesTheSizeDelegateThenTheBanner)
{
    // This registration replaces the fixture's display maker, so the slot's ad view is one whose
    // page can report a content size.
    auto webAdViews = std::make_shared<DVARecordingWebAdViewMaker>();
    DVARegisterSlotDisplayMaker(webAdViews);
    FluidSizeRecorder sizes;
    auto banner = configuredBanner(kDVAAdSizeFluid);
    banner->setAdSizeDelegate(&sizes);
    banner->setFrame({0, 0, 320, 40});
    // The requested height of 40 is ignored; before an ad, a fluid banner's height is 0.
    ASSERT_EQ(banner->frame(), (platform::Rect{0, 0, 320, 0})) << "its content alone gives the height";
    auto ad = std::make_shared<DVAAd>();
    ad->setFluid(true);
    banner->slot().finishedLoadingAdResponse(ad);

    // A content size of 320 by 120 reaches the delegate as a fluid size while the banner is still
    // 0 tall. Only afterwards does the banner take both the size and the 120-point frame.
    webAdViews->factory.last().simulateContentSize({320, 120});
    ASSERT_EQ(sizes.heard.size(), 1u);
    EXPECT_EQ(sizes.heard[0].first, DVAMakeFluidAdSizeWithCGSize({320, 120}));
    EXPECT_EQ(sizes.heard[0].second, 0) << "told before the banner changes";
    EXPECT_EQ(banner->adSize(), DVAMakeFluidAdSizeWithCGSize({320, 120}));
    EXPECT_EQ(banner->frame(), (platform::Rect{0, 0, 320, 120}));

    // Two reports of 121 make one change, so the delegate hears it once, for two calls in all.
    webAdViews->factory.last().simulateContentSize({320, 121});
    webAdViews->factory.last().simulateContentSize({320, 121});
    EXPECT_EQ(sizes.heard.size(), 2u) << "one change, one call";
}

TEST_F(DVABannerViewTest, TurningAutoloadOnTwiceLoadsOnce)
{
    auto banner = configuredBanner();
    banner->setAutoloadEnabled(true);
    // Enabling autoload again while it is already on must not queue a second load; after the
    // drain, exactly one request has reached the core.
    banner->setAutoloadEnabled(true);
    platform::drainMainLoop();
    EXPECT_EQ(m_builder->requests, 1);
}

TEST_F(DVABannerViewTest, NeitherADestroyedBannerNorAGoneDelegateHearsAnOutcome)
{
    auto banner = configuredBanner();
    auto& slot = banner->slot();
    // The weak pointer outlives the banner, so the test can check that the slot is freed or at
    // least invalidated once its banner goes.
    std::weak_ptr<DVASlot> weakSlot = slot.shared_from_this();
    banner.reset();
    EXPECT_TRUE(weakSlot.expired() || weakSlot.lock()->state() == DVASlotState::Invalidated);

    banner = configuredBanner();
    // The delegate object is destroyed while the banner remains. The outcome delivered next must
    // find the delegate getter already null.
    m_controller.reset();
    banner->slotFinishedLoadingAdContent(banner->slot());
    EXPECT_EQ(banner->delegate(), nullptr);
}

} // namespace
