// Native ads on the whole road, as a publisher's screen shows them, on WebKitGTK under the shared
// display: two ad loaders (unified, app install) load from the loopback ad server through the SDK's
// core page and the native support page; each ad's images come decoded from the server; the
// publisher's views show them in a window with the AdChoices badge in its corner and the media view;
// the impression of each is counted once it shows; a tap on a headline counts one click on it through
// the native script and the server's sinks, after which the creative shows its overlay. A snapshot of the
// window is written to the test's output folder for a person to look at.

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/core/DVASDKCoreController.h"
#include "ads/display/DVAWindowSnapshotTestSupport.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASDKCoreCommandRunner.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/native/DVANativeAppInstallAdView.h"
#include "ads/native/DVAUnifiedNativeAdView.h"
#include "ads/sdk/DVASDK.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

// The delegate of both loaders on the publisher's screen.
class NativeAdsReceiver final : public platform::Weakable,
                                public DVAAdLoaderDelegate,
                                public DVAUnifiedNativeAdLoaderDelegate,
                                public DVANativeAppInstallAdLoaderDelegate {
public:
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error& error) override
    {
        failures.push_back(error.localizedDescription());
    }
    std::string className() const override { return "NativeAdsReceiver"; }
    bool conformsToProtocol(std::string_view protocol) const override
    {
        return protocol == kDVAUnifiedNativeAdLoaderDelegate ||
               protocol == kDVANativeAppInstallAdLoaderDelegate;
    }
    void adLoaderDidReceiveUnifiedNativeAd(DVAAdLoader&, std::shared_ptr<DVAUnifiedNativeAd> ad) override
    {
        unified = std::move(ad);
    }
    void adLoaderDidReceiveNativeAppInstallAd(DVAAdLoader&,
                                              std::shared_ptr<DVANativeAppInstallAd> ad) override
    {
        appInstall = std::move(ad);
    }

    std::shared_ptr<DVAUnifiedNativeAd> unified;
    std::shared_ptr<DVANativeAppInstallAd> appInstall;
    std::vector<std::string> failures;
};

// The asset views a publisher lays out for one ad, in a 360 × 300 card at the given height.
struct Card {
    platform::Label* headline;
    platform::ImageView* icon;
    DVAMediaView* media;
    platform::Label* callToAction;
};

template<typename AdView> Card layOutCard(AdView& view)
{
    view.setBackgroundColor(platform::Color(0.97, 0.97, 0.95, 1));
    Card card;
    card.icon = &view.addSubview(std::make_unique<platform::ImageView>(platform::Rect(8, 8, 48, 48)));
    card.headline = &view.addSubview(std::make_unique<platform::Label>(platform::Rect(64, 8, 230, 24)));
    card.media = &view.addSubview(std::make_unique<DVAMediaView>(platform::Rect(0, 64, 360, 188)));
    card.callToAction = &view.addSubview(std::make_unique<platform::Label>(platform::Rect(256, 260, 96, 32)));
    card.callToAction->setBackgroundColor(platform::Color(0.1, 0.45, 0.91, 1));
    card.callToAction->setTextColor(platform::Color::whiteColor());
    view.setHeadlineView(card.headline);
    view.setIconView(card.icon);
    view.setMediaView(card.media);
    view.setCallToActionView(card.callToAction);
    return card;
}

// The path of every request the server saw, in order, for a failure's message.
std::string requestsSeen(const adserver::AdServer& server)
{
    std::string paths;
    for (const auto& request : server.requests())
        paths += "\n  " + request.url;
    return paths;
}

void tap(platform::Window& window, platform::View& view)
{
    auto center = view.convertPointToView(view.bounds().center(), &window);
    window.sendTouch(platform::TouchPhase::Began, center, 0);
    window.sendTouch(platform::TouchPhase::Ended, center, 0.05);
}

TEST(DVANativeAdDisplayTest, UnifiedAndAppInstallAdsShowInTheirViewsAndCountTheirImpressionAndClick)
{
    DVAScopedRegistrations registrations;
    platform::Application::shared().resetForTesting();
    platform::Screen::main().resetForTesting();
    auto host = platform::WindowHost::create("native ad display test");
    ASSERT_NE(host, nullptr) << "the display test needs DISPLAY";
    DVAScopedSettings settings;
    auto server = adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES});
    ASSERT_FALSE(server.isError());
    auto sinkHits = [&](std::string_view sink) { return (*server)->sinkHits(sink); };
    {
        startSDK({.adServer = (*server)->baseURL()});
        platform::Window window;
        window.setRootViewController(std::make_unique<platform::ViewController>());
        auto& controller = *window.rootViewController();
        controller.view().setBackgroundColor(platform::Color::whiteColor());
        NativeAdsReceiver screen;
        window.makeKeyAndVisible();
        host->present();
        ASSERT_TRUE(platform::spinUntil([&] { return host->isMapped(); }));

        auto unifiedLoader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions(
            "tpc-native-unified", &controller, {"6"}, {});
        auto appInstallLoader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions(
            "tpc-native-app-install", &controller, {"2"}, {});
        unifiedLoader->setDelegate(&screen);
        appInstallLoader->setDelegate(&screen);
        unifiedLoader->loadRequest(nullptr);
        appInstallLoader->loadRequest(nullptr);
        // Web processes take a second or two to start: the core page, each support page, each video page.
        ASSERT_TRUE(platform::spinUntil(
            [&] { return (screen.unified && screen.appInstall) || !screen.failures.empty(); }, 60s))
            << "unified: " << static_cast<bool>(screen.unified)
            << ", app install: " << static_cast<bool>(screen.appInstall) << "; the server saw"
            << requestsSeen(**server);
        ASSERT_EQ(screen.failures, std::vector<std::string>{});
        EXPECT_EQ(sinkHits("/sink/impression?creative=native-unified"), 0u) << "not before it shows";

        // The images came decoded from the server.
        ASSERT_TRUE(screen.unified->icon() && screen.unified->icon()->image());
        EXPECT_EQ(screen.unified->icon()->image()->size(), (platform::Size{48, 48}));
        ASSERT_TRUE(screen.appInstall->icon()->image());
        EXPECT_EQ(screen.unified->headline(), "Tones Trainer");

        auto& unifiedView = controller.view().addSubview(
            std::make_unique<DVAUnifiedNativeAdView>(platform::Rect(8, 40, 360, 300)));
        Card unifiedCard = layOutCard(unifiedView);
        unifiedCard.headline->setText(*screen.unified->headline());
        unifiedCard.icon->setImage(screen.unified->icon()->image());
        unifiedCard.callToAction->setText(*screen.unified->callToAction());
        unifiedView.setNativeAd(screen.unified);

        auto& appInstallView = controller.view().addSubview(
            std::make_unique<DVANativeAppInstallAdView>(platform::Rect(8, 360, 360, 300)));
        Card appInstallCard = layOutCard(appInstallView);
        appInstallCard.headline->setText(*screen.appInstall->headline());
        appInstallCard.icon->setImage(screen.appInstall->icon()->image());
        appInstallCard.callToAction->setText(*screen.appInstall->callToAction());
        appInstallView.setNativeAppInstallAd(screen.appInstall);

        // Both show at once: each counts its one impression through its native script.
        ASSERT_TRUE(platform::spinUntil(
            [&] {
                return sinkHits("/sink/impression?creative=native-unified") > 0 &&
                       sinkHits("/sink/impression?creative=native-app-install") > 0;
            },
            20s));
        window.layoutIfNeeded();
        platform::spinFor(100ms);
        EXPECT_EQ(sinkHits("/sink/impression?creative=native-unified"), 1u);
        EXPECT_EQ(sinkHits("/sink/impression?creative=native-app-install"), 1u);

        // The media view shows the video page once the publisher sets the media again after the load.
        platform::drainMainLoop();
        ASSERT_TRUE(unifiedCard.media->shownView());
        EXPECT_EQ(unifiedCard.media->shownView()->className(), "DVAAdView");

        // The first snapshot: each card with its decoded icon, its badge in the top right corner and
        // its media view showing the video page.
        auto output = std::filesystem::path("test-output");
        std::filesystem::create_directories(output);
        auto cards = output / "native-ads.png";
        auto mediaFrame = unifiedCard.media->convertRectToView(unifiedCard.media->bounds(), nullptr);
        EXPECT_TRUE(snapshotUntil(*host, cards, [&] {
            return near(pixelOf(cards, {mediaFrame.minX() + 10, mediaFrame.minY() + 10}), 0x202124);
        })) << "the video page in the media view";
        for (DVANativeAdViewBase* view : {static_cast<DVANativeAdViewBase*>(&unifiedView),
                                          static_cast<DVANativeAdViewBase*>(&appInstallView)}) {
            SCOPED_TRACE(view->className());
            auto* badge = view->nativeAdViewPolicy()->adChoicesContentView();
            ASSERT_TRUE(badge && !badge->isHidden());
            auto badgeFrame = badge->convertRectToView(badge->bounds(), nullptr);
            auto cardFrame = view->convertRectToView(view->bounds(), nullptr);
            EXPECT_NEAR(badgeFrame.maxX(), cardFrame.maxX(), 0.5) << "top right of the card";
            EXPECT_NEAR(badgeFrame.minY(), cardFrame.minY(), 0.5);
            EXPECT_TRUE(near(pixelOf(cards, {badgeFrame.minX() + 1, badgeFrame.midY()}), 0xcccccc))
                << "the badge's grey background";
        }
        auto iconFrame = appInstallCard.icon->convertRectToView(appInstallCard.icon->bounds(), nullptr);
        EXPECT_TRUE(near(pixelOf(cards, iconFrame.center()), 0x1a73e8)) << "the decoded icon";

        // A tap on the headline: one click, on the headline, through the native script to the click sink.
        tap(window, *unifiedCard.headline);
        const std::string headlineClick = "/sink/click?creative=native-unified&asset=3001";
        ASSERT_TRUE(platform::spinUntil([&] { return sinkHits(headlineClick) > 0; }, 20s));
        platform::spinFor(100ms);
        EXPECT_EQ(sinkHits(headlineClick), 1u);
        EXPECT_EQ((*server)->requestsForPath("/sink/click").size(), 1u) << "no other click, of either ad";

        // After the click the creative shows its overlay over the unified ad: the second snapshot.
        auto* overlay = screen.unified->overlayView();
        ASSERT_TRUE(overlay);
        ASSERT_TRUE(
            platform::spinUntil([&] { return !overlay->isHidden() && overlay->overlayIdentifier(); }, 20s));
        EXPECT_EQ(overlay->overlayIdentifier(), "native-unified-store-bar");
        EXPECT_EQ(overlay->superview(), &unifiedView);
        auto withOverlay = output / "native-ads-overlay.png";
        auto unifiedFrame = unifiedView.convertRectToView(unifiedView.bounds(), nullptr);
        EXPECT_TRUE(snapshotUntil(*host, withOverlay, [&] {
            return near(pixelOf(withOverlay, {unifiedFrame.midX(), unifiedFrame.maxY() - 20}), 0x1a73e8);
        })) << "the overlay's store bar along the card's bottom";
        // The overlay page paints nothing elsewhere: the card stays in sight under it.
        auto unifiedIconFrame = unifiedCard.icon->convertRectToView(unifiedCard.icon->bounds(), nullptr);
        EXPECT_TRUE(near(pixelOf(withOverlay, unifiedIconFrame.center()), 0x1a73e8))
            << "the icon under the overlay";
        EXPECT_TRUE(near(pixelOf(withOverlay, {mediaFrame.minX() + 10, mediaFrame.minY() + 10}), 0x202124))
            << "the media view under the overlay";

        unifiedView.removeFromSuperview();
        appInstallView.removeFromSuperview();
        screen.unified.reset();
        screen.appInstall.reset();
        unifiedLoader.reset();
        appInstallLoader.reset();
        platform::drainMainLoop();
    }
    host.reset();
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
