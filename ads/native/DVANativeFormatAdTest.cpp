/*
 * Tests the shared native-format code through the app-install and content classes, using JSON ads
 * whose images come from a loopback server. The fixture serves four images and one 404 path, and
 * each image entry asks for scale 2. loadAssets spins the main loop until the load completion runs
 * and returns "ok" or the error's code. The tests cover required fields, the test-ad label, the
 * rules for loading assets, disabled image loading, registering a publisher's own view, loader
 * request parameters and delegates, media-view reporting, and where a format view puts the badge
 * and the overlay.
 */
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeAppInstallAdView.h"
#include "ads/native/DVANativeContentAd.h"
#include "ads/native/DVANativeContentAdView.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/native/DVANativeTestSupport.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

using namespace ads;
using platform::Rect;
using platform::View;

namespace {

// The loopback server stands in for the image server; the ads' JSON is what the native support page
// hands over for one app-install or content ad.
class DVANativeFormatAdTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Records the ad views that slots make, so a test can inspect the script calls made on
        // them.
        DVARegisterSlotDisplayMaker(m_adViews);
        // releaseValue presumes the server started; every fixture URL below depends on it.
        m_server = adserver::AdServer::start({}).releaseValue();
        m_server->addFixture("/img/icon.png", {.contentType = "image/png", .body = DVATestPNGBytes(64, 64)});
        m_server->addFixture("/img/main.jpg",
                             {.contentType = "image/jpeg", .body = DVATestJPEGBytes(600, 314)});
        m_server->addFixture("/img/second.jpg",
                             {.contentType = "image/jpeg", .body = DVATestJPEGBytes(300, 157)});
        m_server->addFixture("/img/adchoices.png",
                             {.contentType = "image/png", .body = DVATestPNGBytes(30, 30)});
        // Requests for this path get an HTML body with status 404, so any image pointing here
        // fails to load.
        m_server->addFixture("/img/gone.png", {.status = 404, .body = "<html>Not Found</html>"});
    }
    // Runs callbacks still queued on the main loop before the fixture and its server are
    // destroyed.
    void TearDown() override { platform::drainMainLoop(); }

    platform::Dictionary image(const char* path, bool required = true) const
    {
        // Scale 2 halves the pixel size into points: the 30×30 badge image, for example, reads as
        // 15×15.
        return {{"url", m_server->url(path)}, {"require", required}, {"scale", 2}};
    }
    platform::Dictionary appInstallJSON() const
    {
        return {{"type", "native"},
                {"template_id", 2},
                {"headline", "Tones Trainer"},
                {"call_to_action", "Install"},
                {"body", "Hear every tone of Mandarin, one syllable at a time."},
                {"store", "App Store"},
                {"price", "Free"},
                {"rating", 4.5},
                {"app_icon", image("/img/icon.png")},
                {"images", platform::Array{image("/img/main.jpg", false), image("/img/second.jpg", false)}},
                {"attribution",
                 platform::Dictionary{{"text", "AdChoices"}, {"image", image("/img/adchoices.png")}}}};
    }
    platform::Dictionary contentJSON() const
    {
        return {{"type", "native"},
                {"template_id", 1},
                {"headline", "Learn the four tones"},
                {"body", "Five minutes a day, with recordings of every phrase."},
                {"advertiser", "Tonal Press"},
                {"secondary_image", image("/img/icon.png", false)},
                {"images", platform::Array{image("/img/main.jpg", false)}}};
    }
    // What the load's completion got: "ok" or the error's code.
    std::string loadAssets(DVANativeAd& ad)
    {
        std::optional<std::string> outcome;
        ad.loadAssetsWithCompletionHandler([&](std::optional<platform::Error> error) {
            outcome = error ? std::to_string(error->code()) : "ok";
        });
        // Fails the test if the completion never runs; "none" is then returned so the comparisons
        // that follow also fail instead of crashing.
        EXPECT_TRUE(platform::spinUntil([&] { return outcome.has_value(); }));
        return outcome.value_or("none");
    }
    std::size_t imageRequests() const
    {
        // Counts only image fetches, so a value of 0 shows that no image, icon or badge was
        // requested.
        std::size_t count = 0;
        for (const auto& request : m_server->requests())
            count += request.path.starts_with("/img/");
        return count;
    }

    // The scoped settings are declared as members so that each test's setting changes apply only
    // within that test's fixture.
    DVAScopedNeighbourRegistration<DVASlotDisplayMaker> m_adViewMakerRegistration;
    DVAScopedSettings m_settings;
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_adViews{std::make_shared<DVARecordingSlotDisplayMaker>()};
    std::unique_ptr<adserver::AdServer> m_server;
};

TEST_F(DVANativeFormatAdTest, EachFormatNeedsItsRequiredFields)
{
    struct Case {
        const char* name;
        bool appInstall;
        const char* removedKey;
        bool made;
    };
    // App install needs a headline, a call to action and an app icon; content needs a body. The
    // other removed keys leave the ad buildable, and each whole case removes nothing.
    const Case cases[] = {
        {"app install, whole", true, "", true},
        {"app install without headline", true, "headline", false},
        {"app install without call to action", true, "call_to_action", false},
        {"app install without app icon", true, "app_icon", false},
        {"app install without body", true, "body", true},
        {"content, whole", false, "", true},
        {"content without body", false, "body", false},
        {"content without call to action", false, "call_to_action", true},
        {"content without logo", false, "secondary_image", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto json = testCase.appInstall ? appInstallJSON() : contentJSON();
        json.remove(testCase.removedKey);
        bool made =
            testCase.appInstall
                ? DVANativeAppInstallAd::initWithDictionaryOptions(json, DVAAdConfiguration({})) != nullptr
                : DVANativeContentAd::initWithDictionaryOptions(json, DVAAdConfiguration({})) != nullptr;
        EXPECT_EQ(made, testCase.made);
    }
    auto json = appInstallJSON();
    // An icon whose URL is not http or https is treated as absent, so the app-install ad is not
    // built.
    json.set("app_icon", platform::Dictionary{{"url", "file:///icon.png"}});
    EXPECT_FALSE(DVANativeAppInstallAd::initWithDictionaryOptions(json, DVAAdConfiguration({})))
        << "an icon without an http(s) address counts as missing";

    auto ad = DVANativeAppInstallAd::initWithDictionaryOptions(appInstallJSON(), DVAAdConfiguration({}));
    EXPECT_EQ(ad->store(), "App Store");
    EXPECT_EQ(ad->price(), "Free");
    EXPECT_EQ(ad->starRating(), 4.5);
    json = appInstallJSON();
    json.remove("rating");
    EXPECT_EQ(DVANativeAppInstallAd::initWithDictionaryOptions(json, DVAAdConfiguration({}))->starRating(), 0)
        << "no rating reads as 0";
    auto content = DVANativeContentAd::initWithDictionaryOptions(contentJSON(), DVAAdConfiguration({}));
    EXPECT_EQ(content->advertiser(), "Tonal Press");
    EXPECT_FALSE(content->callToAction());
    // The numeric template_id comes back as a string, "1" for content and "2" for app install.
    EXPECT_EQ(content->adFormatTemplateID(), "1");
    EXPECT_EQ(ad->adFormatTemplateID(), "2");
}

TEST_F(DVANativeFormatAdTest, TheTestAdLabelNeedsTheSettingAndTheResponse)
{
    struct Case {
        bool setting;
        bool response;
        const char* headline;
    };
    // The prefix shows only when both the setting and the response's flag are on; either one alone
    // leaves the served headline.
    const Case cases[] = {{true, true, "Test Ad: Tones Trainer"},
                          {false, true, "Tones Trainer"},
                          {true, false, "Tones Trainer"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.headline);
        m_settings.set(DVANativeFormatAd::kTestAdLabelSetting, testCase.setting);
        auto json = appInstallJSON();
        // The flag is the string "1" and still reads as true.
        if (testCase.response)
            json.set("render_test_ad_label", "1");
        EXPECT_EQ(DVANativeAppInstallAd::initWithDictionaryOptions(json, DVAAdConfiguration({}))->headline(),
                  testCase.headline);
    }
}

TEST_F(DVANativeFormatAdTest, AssetsLoadByTheRequiredRule)
{
    auto ad = DVANativeAppInstallAd::initWithDictionaryOptions(appInstallJSON(), DVAAdConfiguration({}));
    ad->setSlot(DVASlot::create());
    EXPECT_EQ(loadAssets(*ad), "ok");
    ASSERT_TRUE(ad->icon()->image());
    // Only one served image counts here; the size it reports is main.jpg's 600×314 pixels at scale
    // 2, i.e. 300×157.
    EXPECT_EQ(ad->images().size(), 1u) << "without the multiple-images option only the first image counts";
    EXPECT_EQ(ad->images().front()->image()->size(), (platform::Size{300, 157}));
    ASSERT_TRUE(ad->adChoicesIcon());
    // The badge image, 30×30 pixels served at scale 2, reads as 15×15.
    EXPECT_EQ(ad->adChoicesIcon()->image()->size(), (platform::Size{15, 15}));

    struct Case {
        const char* name;
        const char* key;
        platform::Value value;
        const char* outcome;
        std::size_t images;
    };
    // An optional image that fails is dropped and the load still succeeds. A required icon or
    // badge image that fails makes the whole load report an error code. The image count is checked
    // only for loads that succeed.
    const Case cases[] = {
        {"an optional image that fails stays out of the images", "images",
         platform::Array{image("/img/gone.png", false)}, "ok", 0},
        {"a failed icon fails the ad", "app_icon", image("/img/gone.png"), "11", 1},
        {"a failed badge icon fails the ad", "attribution",
         platform::Dictionary{{"images", platform::Array{image("/img/gone.png")}}}, "11", 1},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto json = appInstallJSON();
        json.set(testCase.key, testCase.value);
        auto failing = DVANativeAppInstallAd::initWithDictionaryOptions(json, DVAAdConfiguration({}));
        failing->setSlot(DVASlot::create());
        EXPECT_EQ(loadAssets(*failing), testCase.outcome);
        if (std::string_view(testCase.outcome) == "ok") {
            EXPECT_EQ(failing->images().size(), testCase.images);
        }
    }
}

TEST_F(DVANativeFormatAdTest, WithImageLoadingDisabledEveryServedImageIsThereAtOnce)
{
    auto options = std::make_shared<DVANativeAdImageAdLoaderOptions>();
    options->disableImageLoading = true;
    // Asking for multiple images lets both served images count. With loading disabled they are
    // present at once but without bitmaps.
    options->shouldRequestMultipleImages = true;
    auto json = appInstallJSON();
    // Removing the attribution means no badge is fetched either, so the server should see no image
    // requests at all.
    json.remove("attribution");
    auto ad = DVANativeAppInstallAd::initWithDictionaryOptions(json, DVAAdConfiguration({options}));
    ad->setSlot(DVASlot::create());
    EXPECT_EQ(loadAssets(*ad), "ok");
    EXPECT_EQ(ad->images().size(), 2u);
    EXPECT_FALSE(ad->images().front()->image());
    EXPECT_EQ(imageRequests(), 0u) << "neither images nor the icon are requested";
}

TEST_F(DVANativeFormatAdTest, APublishersOwnViewRegistersOnlyWhenAllowedAndOnce)
{
    DVARecordedLog log;
    auto json = contentJSON();
    auto notAllowed = DVANativeContentAd::initWithDictionaryOptions(json, DVAAdConfiguration({}));
    View publisherView(Rect(0, 0, 320, 250));
    View headline(Rect(0, 0, 320, 30));
    // The ad lacks "allow_pub_owned_ad_view", so both calls log the account message and nothing
    // else.
    notAllowed->registerAdViewAssetViews(&publisherView,
                                         DVANativeAdViewPolicy::AssetViews{{"1001", &headline}});
    notAllowed->unregisterAdView();

    json.set("allow_pub_owned_ad_view", true);
    auto ad = DVANativeContentAd::initWithDictionaryOptions(json, DVAAdConfiguration({}));
    ad->setSlot(DVASlot::create());
    // A nullopt map logs the null-argument message.
    ad->registerAdViewAssetViews(&publisherView, std::nullopt);
    DVANativeContentAdView contentView;
    DVANativeAppInstallAdView appInstallView;
    // The SDK's own format views are refused whichever format the ad is.
    ad->registerAdViewAssetViews(&contentView, DVANativeAdViewPolicy::AssetViews{});
    ad->registerAdViewAssetViews(&appInstallView, DVANativeAdViewPolicy::AssetViews{});
    auto lines = log.take();
    // Five lines in order: two account messages, the null message, then the refusals for the
    // content view and the app-install view. The two refusals are matched by prefix because the
    // addresses vary.
    ASSERT_EQ(lines.size(), 5u);
    const std::string notEnabled = std::string("<Doruva> ") + DVANativeFormatAd::kNotEnabledForAccountMessage;
    EXPECT_EQ(lines[0], notEnabled);
    EXPECT_EQ(lines[1], notEnabled);
    EXPECT_EQ(lines[2], "<Doruva> Cannot register nil ad view or nil asset view dictionary.");
    EXPECT_TRUE(lines[3].starts_with(
        "<Doruva> Not allowed to register ZuZid native ad view: <DVANativeContentAdView: 0x"));
    EXPECT_TRUE(lines[4].starts_with(
        "<Doruva> Not allowed to register ZuZid native ad view: <DVANativeAppInstallAdView: 0x"));
    EXPECT_FALSE(ad->nativeAdViewPolicy());

    DVAAdChoicesView adChoices;
    // The test treats "1010" as the AdChoices id. Passing it among the non-clickable views
    // registers the view but leaves the badge unclickable.
    ad->registerAdViewClickableAssetViewsNonclickableAssetViews(
        &publisherView, DVANativeAdViewPolicy::AssetViews{{"1001", &headline}},
        DVANativeAdViewPolicy::AssetViews{{"1010", &adChoices}});
    auto policy = ad->nativeAdViewPolicy();
    ASSERT_TRUE(policy);
    EXPECT_FALSE(policy->adChoicesViewClickable())
        << "an AdChoices view passed as non-clickable is not clickable";
    EXPECT_EQ(policy->nativeAd(), ad);
    EXPECT_EQ(adChoices.adChoicesContentView(), policy->adChoicesContentView())
        << "the publisher renders AdChoices";
    // A second registration while the first policy is still set is refused, and the existing
    // policy remains.
    ad->registerAdViewAssetViews(&publisherView, DVANativeAdViewPolicy::AssetViews{});
    EXPECT_EQ(log.take().back(),
              "<Doruva> Failed to register ad view and asset views: please first unregister the "
              "previous ad view.");

    ad->unregisterAdView();
    EXPECT_FALSE(ad->nativeAdViewPolicy());
    // Once unregistered, a view can register again; this time "1010" is among the clickable views,
    // so the badge becomes clickable.
    ad->registerAdViewClickableAssetViewsNonclickableAssetViews(
        &publisherView, DVANativeAdViewPolicy::AssetViews{{"1010", &adChoices}},
        DVANativeAdViewPolicy::AssetViews{});
    EXPECT_TRUE(ad->nativeAdViewPolicy()->adChoicesViewClickable());
}

TEST_F(DVANativeFormatAdTest, TheFormatClassesGiveTheirRequestParametersAndReachTheirDelegates)
{
    class Delegate final : public platform::Weakable,
                           public DVAAdLoaderDelegate,
                           public DVANativeContentAdLoaderDelegate {
    public:
        void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error&) override {}
        std::string className() const override { return "Delegate"; }
        bool conformsToProtocol(std::string_view protocol) const override
        {
            // Declares only the content delegate protocol, which the content class requires of the
            // loader's delegate.
            return protocol == kDVANativeContentAdLoaderDelegate;
        }
        void adLoaderDidReceiveNativeContentAd(DVAAdLoader&, std::shared_ptr<DVANativeContentAd> ad) override
        {
            received.push_back(std::move(ad));
        }
        std::vector<std::shared_ptr<DVANativeContentAd>> received;
    };
    auto& statistics = DVAApplication::sharedInstance().nativeAdStatistics();
    statistics.removeAllObjects();
    // Seeds one statistics entry under "1". It shows up in the content class's request parameters
    // and not in the app-install class's, whose array is empty.
    statistics.addObjectToArrayWithKeyShouldNotifyDelegate(
        platform::Dictionary{{"ad_unit_id", "ca-app-pub-test/native"}, {"uses_media_view", 1}}, "1", false);
    auto loader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("ca-app-pub-test/native",
                                                                                nullptr, {}, {});
    auto contentClass = DVANativeContentAd::loadableClass();
    EXPECT_EQ(contentClass->className(), "DVANativeContentAd");
    EXPECT_EQ(contentClass->requiredDelegateProtocol(), "DVANativeContentAdLoaderDelegate");
    EXPECT_EQ(
        contentClass->requestParametersForAdLoader(*loader),
        (platform::Dictionary{{"format", 1},
                              {"allowed_response_types", platform::Array{"ina"}},
                              {"native_advanced_statistics",
                               platform::Array{platform::Dictionary{{"ad_unit_id", "ca-app-pub-test/native"},
                                                                    {"uses_media_view", 1}}}}}));
    EXPECT_EQ(DVANativeAppInstallAd::loadableClass()->requestParametersForAdLoader(*loader).valueForKey(
                  "native_advanced_statistics"),
              platform::Value(platform::Array{}));
    // Clears the shared application statistics again so later tests do not see this entry.
    statistics.removeAllObjects();

    Delegate delegate;
    loader->setDelegate(&delegate);
    auto ad = contentClass->initWithDictionaryOptions(contentJSON(), DVAAdConfiguration({}));
    ASSERT_TRUE(ad);
    ad->setSlot(DVASlot::create());
    // Receiving the ad hands it to the delegate once and triggers one downloaded-impression ping
    // on the slot's ad view.
    ad->adLoaderDidReceiveAd(*loader);
    ASSERT_EQ(delegate.received.size(), 1u);
    EXPECT_EQ(delegate.received[0].get(), ad.get());
    EXPECT_EQ(DVANativeScriptCalls(*m_adViews->adViews.back(), "handleDownloadedImpressionPing").size(), 1u);
}

// Media whose video controller reports a fixed playback state. Its load completion is never called
// and it has no media view, so only the playback state is exercised.
class PlayingMedia final : public DVAMediaContentDisplaying {
public:
    class Video final : public DVAVideoControlling {
    public:
        explicit Video(int64_t state) : m_state(state) {}
        void setMute(bool) override {}
        void play() override {}
        void pause() override {}
        void setInitialStateWithVideoOptions(const DVAVideoOptions*) override {}
        bool hasVideoContent() const override { return true; }
        double aspectRatio() const override { return 1; }
        bool customControlsEnabled() const override { return false; }
        int64_t videoPlaybackState() const override { return m_state; }
        bool clickToExpandEnabled() const override { return false; }

    private:
        int64_t m_state;
    };
    explicit PlayingMedia(int64_t state) : m_video(std::make_shared<Video>(state)) {}
    void loadVideoWithCompletionHandler(Completion) override {}
    platform::ViewSlot* mediaView() override { return nullptr; }
    std::shared_ptr<DVAVideoControlling> videoController() override { return m_video; }

private:
    std::shared_ptr<Video> m_video;
};

TEST_F(DVANativeFormatAdTest, AFormatViewReportsWhetherItsMediaViewShowsAPlayingVideo)
{
    struct Case {
        const char* name;
        int64_t state;
        bool withMediaView;
        std::optional<int> usesMediaView;
    };
    // "uses_media_view" is 1 when a playing video has a media view and 0 when it has none. It is
    // not recorded at all once the video has ended.
    const Case cases[] = {{"playing, with a media view", kDVAVideoPlaybackStatePlaying, true, 1},
                          {"playing, without", kDVAVideoPlaybackStatePlaying, false, 0},
                          {"ended", kDVAVideoPlaybackStateEnded, true, std::nullopt}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto ad = DVANativeAppInstallAd::initWithDictionaryOptions(appInstallJSON(), DVAAdConfiguration({}));
        ad->setSlot(DVASlot::create());
        ad->setAdUnitID("ca-app-pub-test/native");
        auto media = std::make_shared<PlayingMedia>(testCase.state);
        ad->setMediaContent(media);
        DVANativeAppInstallAdView adView(Rect(0, 0, 320, 250));
        auto& mediaView = adView.addSubview(std::make_unique<DVAMediaView>(Rect(0, 50, 320, 180)));
        if (testCase.withMediaView)
            adView.setMediaView(&mediaView);
        adView.setNativeAppInstallAd(ad);
        EXPECT_EQ(adView.nativeAppInstallAd(), ad);
        EXPECT_EQ(ad->nativeAdViewPolicy(), adView.nativeAdViewPolicy());
        const platform::Value* uses = ad->statistics().get("uses_media_view");
        EXPECT_EQ(uses ? std::optional<int>(static_cast<int>(uses->integerValue())) : std::nullopt,
                  testCase.usesMediaView);
        // The media view receives the ad's media only on a later turn of the main loop, so the
        // loop is drained before checking.
        platform::drainMainLoop();
        if (testCase.withMediaView) {
            EXPECT_EQ(mediaView.mediaContent(), media)
                << "the media view shows the ad's media on a later turn";
        }
    }
}

TEST_F(DVANativeFormatAdTest, AFormatViewPlacesTheBadgeAndTheOverlayOfTheAdItShows)
{
    auto ad = DVANativeAppInstallAd::initWithDictionaryOptions(appInstallJSON(), DVAAdConfiguration({}));
    ad->setSlot(DVASlot::create());
    ASSERT_EQ(loadAssets(*ad), "ok");
    DVANativeAppInstallAdView adView(Rect(0, 0, 320, 250));
    adView.setNativeAppInstallAd(ad);
    adView.layoutIfNeeded();
    auto subviews = adView.subviews();
    // After layout the ad view has exactly two subviews: the ad's badge first, then its overlay on
    // top.
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews[0], ad->adChoicesContentView()->get());
    EXPECT_EQ(subviews[1], ad->overlayView()) << "the overlay covers the whole ad view, on top";
    EXPECT_TRUE(ad->overlayView()->isHidden());
    EXPECT_EQ(ad->overlayView()->frame(), Rect(0, 0, 320, 250));
    EXPECT_EQ(subviews[0]->frame().maxX(), 320) << "the badge sits in the top right corner";

    // Clearing the ad removes both subviews from the view, while the ad's overlay slot still holds
    // its overlay.
    adView.setNativeAppInstallAd(nullptr);
    EXPECT_EQ(adView.subviewCount(), 0u) << "the badge and the overlay go back to their ad";
    EXPECT_TRUE(ad->overlayViewSlot()->get());
}

} // namespace
