/*
 * Tests the mediated native ad end to end with a recording adapter ad that is also its own classic
 * delegate, so one calls list shows both paths in order. The cases cover which reports reach the
 * waterfall callbacks and the adapter under each counting setting, and the render and untrack
 * bookkeeping. They also cover the mapping of kinds to public classes, building formats from
 * assets, handing over the SDK's own ad, passing network notifications to the publisher's
 * delegate, and the video controller fed by video notifications. Tests that post notifications
 * drain the main loop before checking, because observers hop to it.
 */
#include "ads/mediation/DVAMediatedNativeAd.h"

#include "ads/formats/DVAVideoController.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/mediation/DVAMediatedNativeAdNotificationSource.h"
#include "ads/mediation/DVAMediationNativeAdMediaContent.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeAppInstallAdView.h"
#include "ads/native/DVANativeContentAd.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// An adapter's native ad of a kind, recording what the SDK tells it, itself or through its delegate.
class RecordingAdapterAd final : public DVAMAdapterNativeAd, public DVAMediatedNativeAdDelegate {
public:
    // The advertiser decides how a unified ad shows, and hasVideo decides whether its media
    // content follows video announcements.
    RecordingAdapterAd(DVAMAdapterNativeAdKind kind, std::optional<std::string> advertiser = std::nullopt,
                       bool hasVideo = false)
        : m_kind(kind), m_advertiser(std::move(advertiser)), m_hasVideo(hasVideo)
    {
    }

    std::optional<DVAMAdapterNativeAdKind> kind() const override { return m_kind; }
    DVAMediatedNativeAdDelegate* mediatedNativeAdDelegate() const override
    {
        // The ad returns itself as its delegate, so classic-path calls land in the same calls list
        // as the unified ones, told apart by their "ad" or "delegate" prefix.
        return const_cast<RecordingAdapterAd*>(this);
    }
    std::optional<std::string> advertiser() const override { return m_advertiser; }
    std::optional<bool> hasVideoContent() const override { return m_hasVideo; }
    // This fixed dictionary is checked later against the public ad's extraAssets.
    platform::Dictionary extraAssets() const override { return {{"rank", "1"}}; }
    std::optional<std::string> headline() const override { return headlineText; }
    std::optional<std::string> body() const override { return "Practise the tones daily."; }
    std::optional<std::string> callToAction() const override { return "Install"; }
    std::optional<double> starRating() const override { return 4.5; }
    std::optional<std::string> store() const override { return "App Store"; }
    std::optional<std::string> price() const override { return "Free"; }
    std::vector<std::shared_ptr<DVANativeAdImage>> images() const override { return {m_image}; }
    std::shared_ptr<DVANativeAdImage> icon() const override { return m_icon; }
    std::shared_ptr<DVANativeAdImage> logo() const override { return m_logo; }
    platform::ViewSlot* adChoicesView() override { return &m_adChoicesView; }

    // The unified ad's own operations.
    bool respondsToDidRenderInView() const override { return true; }
    void didRenderInViewClickableAssetViewsNonclickableAssetViewsViewController(
        platform::View&, const DVAMAssetViews& clickable, const DVAMAssetViews&,
        platform::ViewController*) override
    {
        // Records how many clickable asset views were passed, for example 1 when only a headline
        // view is set.
        calls.push_back("ad rendered " + std::to_string(clickable.size()));
    }
    bool respondsToDidRecordImpression() const override { return true; }
    void didRecordImpression() override { calls.push_back("ad impression"); }
    bool respondsToDidRecordClickOnAsset() const override { return true; }
    void didRecordClickOnAssetWithNameViewViewController(const std::optional<std::string>& name,
                                                         platform::View*, platform::ViewController*) override
    {
        // "(none)" marks a click that came without an asset name.
        calls.push_back("ad click " + name.value_or("(none)"));
    }
    bool respondsToDidUntrackView() const override { return true; }
    void didUntrackView(platform::View&) override { calls.push_back("ad untrack"); }

    // The classic ad's delegate, which takes only the short render form.
    void mediatedNativeAdDidRecordImpression(DVAMAdapterNativeAd&) override
    {
        calls.push_back("delegate impression");
    }
    void mediatedNativeAdDidRecordClickOnAssetWithNameViewViewController(
        DVAMAdapterNativeAd&, const std::optional<std::string>& name, platform::View*,
        platform::ViewController*) override
    {
        calls.push_back("delegate click " + name.value_or("(none)"));
    }
    void mediatedNativeAdDidRenderInViewViewController(DVAMAdapterNativeAd&, platform::View&,
                                                       platform::ViewController*) override
    {
        calls.push_back("delegate rendered");
    }
    void mediatedNativeAdDidUntrackView(DVAMAdapterNativeAd&, platform::View&) override
    {
        calls.push_back("delegate untrack");
    }

    std::vector<std::string> calls;
    // This is public so a test can reset it and get an ad that lacks its headline.
    std::optional<std::string> headlineText{"Tones in ten minutes"};

private:
    static std::shared_ptr<DVANativeAdImage> image()
    {
        return DVANativeAdImage::initWithImage(platform::Image::createFilled({8, 8}, 0xff336699));
    }

    DVAMAdapterNativeAdKind m_kind;
    std::optional<std::string> m_advertiser;
    bool m_hasVideo;
    // Image, icon and logo are three separate objects, so the tests can tell which one a public ad
    // shows by comparing pointers.
    std::shared_ptr<DVANativeAdImage> m_image{image()};
    std::shared_ptr<DVANativeAdImage> m_icon{image()};
    std::shared_ptr<DVANativeAdImage> m_logo{image()};
    // The AdChoices slot lives inside the ad, so the built public ad's content view can be
    // compared with it by address.
    platform::ViewSlot m_adChoicesView{std::make_unique<platform::View>()};
};

// The publisher's delegate of a native ad.
class RecordingNativeAdDelegate final : public platform::Weakable, public DVANativeAdDelegate {
public:
    // Only the screen and leave events are expected here. Impressions and clicks go to the
    // waterfall callbacks and the adapter instead.
    void nativeAdDidRecordImpression(DVANativeAd&) override { events.push_back("impression"); }
    void nativeAdDidRecordClick(DVANativeAd&) override { events.push_back("click"); }
    void nativeAdWillPresentScreen(DVANativeAd&) override { events.push_back("will present"); }
    void nativeAdWillDismissScreen(DVANativeAd&) override { events.push_back("will dismiss"); }
    void nativeAdDidDismissScreen(DVANativeAd&) override { events.push_back("did dismiss"); }
    void nativeAdWillLeaveApplication(DVANativeAd&) override { events.push_back("will leave"); }
    std::vector<std::string> events;
};

std::unique_ptr<DVAAdLoader> adLoader()
{
    // Every test's loader uses ad unit "unit-1", which the SDK's own ad is expected to take over.
    return DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions("unit-1", nullptr, {"1", "2"}, {});
}

// The publisher's video controller delegate.
class RecordingVideoDelegate final : public platform::Weakable, public DVAVideoControllerDelegate {
public:
    void videoControllerDidPlayVideo(DVAVideoController&) override { events.push_back("play"); }
    void videoControllerDidPauseVideo(DVAVideoController&) override { events.push_back("pause"); }
    void videoControllerDidEndVideoPlayback(DVAVideoController&) override { events.push_back("end"); }
    std::vector<std::string> events;
};

// Each report reaches the waterfall's callbacks first, then the adapter: a unified ad itself, a
// classic ad through its delegate. Clicks and impressions the adapter counts itself reach neither,
// while its own announcements of them run the callbacks; with the adapter not counting, the reverse.
TEST(DVAMediatedNativeAdTest, ReportsReachTheCallbacksAndTheAdapterAsItCounts)
{
    struct Case {
        const char* name;
        DVAMAdapterNativeAdKind kind;
        bool adapterCounts;
        std::vector<std::string> expected;
    };
    // Trace for the case where the adapter counts: reportImpression and the asset click return at
    // once. Then reportAdNetworkClick and reportAdNetworkImpression each run their callbacks,
    // which puts the click before the impression.
    const Case cases[] = {
        {"a unified ad the SDK counts for",
         DVAMAdapterNativeAdKind::Unified,
         false,
         {"callback impression", "ad impression", "callback click", "ad click headline"}},
        {"a classic ad the SDK counts for",
         DVAMAdapterNativeAdKind::Content,
         false,
         {"callback impression", "delegate impression", "callback click", "delegate click headline"}},
        {"an ad whose adapter counts",
         DVAMAdapterNativeAdKind::Content,
         true,
         {"callback click", "callback impression"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh adapter ad for each case keeps the cases' calls lists apart.
        auto adapterAd = std::make_shared<RecordingAdapterAd>(testCase.kind);
        DVAMediatedNativeAd ad(adapterAd);
        ad.setAdapterHandlesUserClicks(testCase.adapterCounts);
        ad.setAdapterHandlesUserImpressions(testCase.adapterCounts);
        // The callbacks push into the adapter's own list, so their order relative to the adapter's
        // calls is checked as well.
        ad.addImpressionHandler([&] { adapterAd->calls.push_back("callback impression"); });
        ad.addClickHandler([&] { adapterAd->calls.push_back("callback click"); });
        platform::View asset;

        ad.reportImpression();
        // The asset name "headline" shows up as "click headline" on either the unified path or the
        // delegate path.
        ad.reportClickOnAssetWithNameViewViewController("headline", &asset, nullptr);
        // With the SDK counting, these two announcements add nothing.
        ad.reportAdNetworkClick();
        ad.reportAdNetworkImpression();
        EXPECT_EQ(adapterAd->calls, testCase.expected);
    }
}

// A view is rendered once however often it is reported; a second view untracks the first, and the
// wrapper untracks the rendered view when it goes.
TEST(DVAMediatedNativeAdTest, RendersAreToldOncePerViewAndTheLastViewIsUntrackedAtTheEnd)
{
    auto adapterAd = std::make_shared<RecordingAdapterAd>(DVAMAdapterNativeAdKind::AppInstall);
    platform::View first;
    platform::View second;
    {
        // The inner scope makes the destructor run before the calls are checked.
        DVAMediatedNativeAd ad(adapterAd);
        ad.reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(first, {},
                                                                                                 {}, nullptr);
        // A second report of the same view is dropped.
        ad.reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(first, {},
                                                                                                 {}, nullptr);
        // The second view is not the rendered one yet, so this untrack request is ignored.
        ad.reportMediatedAdShouldUntrackView(second);
        // Rendering the second view first untracks the first view and then renders the second.
        ad.reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(second, {},
                                                                                                 {}, nullptr);
        EXPECT_EQ(ad.renderedView(), &second);
    }
    // The final untrack comes from the wrapper's destructor at the end of the scope.
    EXPECT_EQ(adapterAd->calls, (std::vector<std::string>{"delegate rendered", "delegate untrack",
                                                          "delegate rendered", "delegate untrack"}));
}

TEST(DVAMediatedNativeAdTest, EachKindShowsAsItsPublicClass)
{
    using Kind = DVAMAdapterNativeAdKind;
    auto classOf = [](Kind kind, std::optional<std::string> advertiser = std::nullopt) {
        // A temporary wrapper that is not shared-owned is enough here, because nativeAdClass does
        // not call shared_from_this.
        return DVAMediatedNativeAd(std::make_shared<RecordingAdapterAd>(kind, std::move(advertiser)))
            .nativeAdClass();
    };
    EXPECT_EQ(classOf(Kind::AppInstall), "DVANativeAppInstallAd");
    EXPECT_EQ(classOf(Kind::Content), "DVANativeContentAd");
    EXPECT_EQ(classOf(Kind::CustomTemplate), "DVANativeCustomTemplateAd");
    EXPECT_EQ(classOf(Kind::Unified, "An advertiser"), "DVANativeContentAd");
    EXPECT_EQ(classOf(Kind::Unified), "DVANativeAppInstallAd");
    EXPECT_FALSE(DVAMediatedNativeAd(std::make_shared<DVAMAdapterNativeAd>()).nativeAdClass());
}

// Another network's ad becomes the public format its kind shows as, with the network's assets, its
// AdChoices and media views, and the response's attribution switch; a custom template ad, or one
// without a required asset, becomes none.
TEST(DVAMediatedNativeAdTest, AnotherNetworksAdBecomesThePublicFormatItsKindShowsAs)
{
    using Kind = DVAMAdapterNativeAdKind;
    auto loader = adLoader();
    auto make = [](Kind kind, std::optional<std::string> advertiser = std::nullopt) {
        return std::make_shared<RecordingAdapterAd>(kind, std::move(advertiser));
    };
    auto build = [&](const std::shared_ptr<RecordingAdapterAd>& adapterAd) {
        // The wrapper must be owned by a shared_ptr, because building a format calls
        // shared_from_this.
        auto mediated = std::make_shared<DVAMediatedNativeAd>(adapterAd);
        mediated->setAdNetworkClassName("OtherNetworkAdapter");
        // This switch is expected back on the public ad as publisherRenderAdChoicesAllowed.
        mediated->setAllowPublisherRenderedAttribution(true);
        return mediated->loadableAdForAdLoader(*loader);
    };

    auto appInstallAd = make(Kind::AppInstall);
    auto appInstall = std::dynamic_pointer_cast<DVANativeAppInstallAd>(build(appInstallAd));
    ASSERT_TRUE(appInstall);
    EXPECT_EQ(appInstall->headline(), "Tones in ten minutes");
    EXPECT_EQ(appInstall->callToAction(), "Install");
    EXPECT_EQ(appInstall->body(), "Practise the tones daily.");
    EXPECT_EQ(appInstall->store(), "App Store");
    EXPECT_EQ(appInstall->price(), "Free");
    EXPECT_EQ(appInstall->starRating(), 4.5);
    EXPECT_EQ(appInstall->icon(), appInstallAd->icon());
    EXPECT_EQ(appInstall->images(), appInstallAd->images());
    EXPECT_EQ(appInstall->adNetworkClassName(), "OtherNetworkAdapter");
    EXPECT_EQ(appInstall->extraAssets(), (platform::Dictionary{{"rank", "1"}}));
    EXPECT_TRUE(appInstall->publisherRenderAdChoicesAllowed());
    // The same slot address shows that the adapter's own AdChoices view is passed through.
    EXPECT_EQ(appInstall->adChoicesContentView(), appInstallAd->adChoicesView());
    EXPECT_FALSE(appInstall->overlayView());
    EXPECT_FALSE(appInstall->attribution());
    // The media content is the mediation kind, wrapping the adapter's ad.
    EXPECT_TRUE(std::dynamic_pointer_cast<DVAMediationNativeAdMediaContent>(appInstall->mediaContent()));

    // A content ad shows its logo; a unified ad with an advertiser shows as content, with its icon.
    auto contentAd = make(Kind::Content, "Tone Academy");
    auto content = std::dynamic_pointer_cast<DVANativeContentAd>(build(contentAd));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->logo(), contentAd->logo());
    EXPECT_EQ(content->advertiser(), "Tone Academy");
    auto unifiedContentAd = make(Kind::Unified, "Tone Academy");
    auto unifiedContent = std::dynamic_pointer_cast<DVANativeContentAd>(build(unifiedContentAd));
    ASSERT_TRUE(unifiedContent);
    // The unified ad is built as content, but its icon fills the logo.
    EXPECT_EQ(unifiedContent->logo(), unifiedContentAd->icon());
    // A unified ad without an advertiser shows as app install.
    EXPECT_TRUE(std::dynamic_pointer_cast<DVANativeAppInstallAd>(build(make(Kind::Unified))));

    // A custom template ad is expected to give no public ad with this loader, which was built with
    // empty options.
    EXPECT_FALSE(build(make(Kind::CustomTemplate)));
    auto headless = make(Kind::AppInstall);
    // Without a headline, the app install build gives null.
    headless->headlineText.reset();
    EXPECT_FALSE(build(headless));
}

// The public ad reports through the mediated ad: with the SDK counting, its impression and asset
// click reach the waterfall's callbacks and the adapter, and the network's own announcements of them
// run nothing; with the adapter counting, the reverse. The network's screen and leave announcements
// reach the publisher's delegate; once the ad is gone, no announcement reaches anything.
TEST(DVAMediatedNativeAdTest, ThePublicAdReportsThroughTheMediatedAdAndHearsTheNetworksAnnouncements)
{
    struct Case {
        const char* name;
        bool adapterCounts;
        std::vector<std::string> expected;
    };
    // "2001" is only the asset name passed with the click; the delegate's record repeats it.
    const Case cases[] = {
        {"the SDK counts",
         false,
         {"callback impression", "delegate impression", "callback click", "delegate click 2001"}},
        {"the adapter counts", true, {"callback impression", "callback click"}},
    };
    using Source = DVAMediatedNativeAdNotificationSource;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto adapterAd = std::make_shared<RecordingAdapterAd>(DVAMAdapterNativeAdKind::AppInstall);
        auto mediated = std::make_shared<DVAMediatedNativeAd>(adapterAd);
        mediated->setAdapterHandlesUserClicks(testCase.adapterCounts);
        mediated->setAdapterHandlesUserImpressions(testCase.adapterCounts);
        mediated->addImpressionHandler([&] { adapterAd->calls.push_back("callback impression"); });
        mediated->addClickHandler([&] { adapterAd->calls.push_back("callback click"); });
        auto loader = adLoader();
        // The loader asks the wrapper as the waterfall would, and the test keeps the public ad.
        auto ad = std::dynamic_pointer_cast<DVANativeAd>(mediated->loadableAdForAdLoader(*loader));
        ASSERT_TRUE(ad);
        // Dropping the test's handle leaves the public ad as the wrapper's only owner, so the
        // reports below also show that the public ad keeps the wrapper alive.
        mediated.reset();
        RecordingNativeAdDelegate delegate;
        ad->setDelegate(&delegate);
        platform::View headline;

        // With the SDK counting, this impression and click go through the wrapper to the callbacks
        // and the delegate. With the adapter counting, only the announcements below run the
        // callbacks.
        ad->recordImpressionWithEnvironment({});
        ad->performClickOnViewAssetNameEnvironment(&headline, "2001", {});
        Source::mediatedNativeAdDidRecordImpression(*adapterAd);
        Source::mediatedNativeAdDidRecordClick(*adapterAd);
        Source::mediatedNativeAdWillPresentScreen(*adapterAd);
        Source::mediatedNativeAdWillDismissScreen(*adapterAd);
        Source::mediatedNativeAdDidDismissScreen(*adapterAd);
        Source::mediatedNativeAdWillLeaveApplication(*adapterAd);
        // Observers hop to the main loop, so the public delegate hears the events only once the
        // loop drains.
        platform::drainMainLoop();
        EXPECT_EQ(adapterAd->calls, testCase.expected);
        EXPECT_EQ(delegate.events,
                  (std::vector<std::string>{"will present", "will dismiss", "did dismiss", "will leave"}));

        // Once the public ad is gone, announcements reach neither the callbacks nor the delegate,
        // and both lists stay as they were.
        ad.reset();
        Source::mediatedNativeAdDidRecordClick(*adapterAd);
        Source::mediatedNativeAdWillLeaveApplication(*adapterAd);
        platform::drainMainLoop();
        EXPECT_EQ(adapterAd->calls, testCase.expected);
        EXPECT_EQ(delegate.events.size(), 4u);
    }
}

// A format view showing the ad tells the adapter once where it is rendered, with the asset views,
// and untracks that view when the view lets the ad go.
TEST(DVAMediatedNativeAdTest, AFormatViewShowingTheAdTellsTheAdapterWhereItIsRendered)
{
    auto adapterAd = std::make_shared<RecordingAdapterAd>(DVAMAdapterNativeAdKind::Unified);
    auto mediated = std::make_shared<DVAMediatedNativeAd>(adapterAd);
    auto loader = adLoader();
    // The adapter ad is unified with no advertiser, so the loader gets an app install ad.
    auto ad = std::dynamic_pointer_cast<DVANativeAppInstallAd>(mediated->loadableAdForAdLoader(*loader));
    ASSERT_TRUE(ad);
    {
        // The format view is destroyed at the end of the scope, after it has already let the ad
        // go.
        DVANativeAppInstallAdView view;
        platform::View headline;
        view.setHeadlineView(&headline);
        view.setNativeAppInstallAd(ad);
        // Setting the same ad again must not report a second render.
        view.setNativeAppInstallAd(ad);
        EXPECT_EQ(mediated->renderedView(), &view);
        // Clearing the ad makes the format view ask for its own view to be untracked, which
        // empties renderedView.
        view.setNativeAppInstallAd(nullptr);
        EXPECT_FALSE(mediated->renderedView());
    }
    platform::drainMainLoop();
    // The single clickable asset view, the headline, reaches the unified ad, and the untrack comes
    // from clearing the ad.
    EXPECT_EQ(adapterAd->calls, (std::vector<std::string>{"ad rendered 1", "ad untrack"}));
}

// The SDK's own ad goes to the loader itself and reports through the wrapper, which holds no ad
// afterwards: its impression runs the waterfall's callbacks. It and its slot take the loader's ad unit
// in place of the network's.
TEST(DVAMediatedNativeAdTest, TheSDKsOwnAdGoesToTheLoaderItselfAndReportsThroughTheWrapper)
{
    const platform::Dictionary adJSON{
        {"headline", "Own headline"},
        {"call_to_action", "Open"},
        {"app_icon", platform::Dictionary{{"url", "https://ads.example.test/icon.png"}}},
    };
    auto ownAd = DVANativeAppInstallAd::initWithDictionaryOptions(adJSON, DVAAdConfiguration({}));
    ASSERT_TRUE(ownAd);
    auto ownSlot = DVASlot::initWithoutAdView();
    ownSlot->setAdUnitID("own-network-unit");
    ownAd->setSlot(ownSlot);
    auto mediated = std::make_shared<DVAMediatedNativeAd>(
        std::make_shared<DVAMOwnNativeAd>(ownAd, DVAMAdapterNativeAdKind::AppInstall));
    // The own ad is linked back under this adapter name.
    mediated->setAdNetworkClassName("DVAMAdapterDoruvaZuZidAds");
    int impressions = 0;
    mediated->addImpressionHandler([&] { ++impressions; });
    auto loader = adLoader();

    // The loader gets the very object that was wrapped.
    EXPECT_EQ(mediated->loadableAdForAdLoader(*loader), ownAd);
    // After the handover, the wrapper holds no adapter ad.
    EXPECT_FALSE(mediated->ad());
    EXPECT_EQ(ownAd->adUnitID(), "unit-1");
    EXPECT_EQ(ownSlot->adUnitID(), "unit-1");
    // The link back works only because mediated is owned by a shared_ptr; weak_from_this would
    // give null otherwise.
    EXPECT_EQ(ownAd->mediatedNativeAd(), mediated);
    ownAd->recordImpressionWithEnvironment({});
    // The own ad's impression reaches the wrapper's callbacks through that link.
    EXPECT_EQ(impressions, 1);
}

// The video controller follows the adapter's announcements only when its ad has video, and the
// publisher's video controller serving it relays them: a repeated announcement is one event; commands
// do nothing; the media view needs no loading. The public controller is held weakly: once it goes,
// announcements reach no one.
TEST(DVAMediatedNativeAdTest, TheVideoControllerFollowsTheAdaptersVideoAnnouncements)
{
    auto withVideo =
        std::make_shared<RecordingAdapterAd>(DVAMAdapterNativeAdKind::Unified, std::nullopt, true);
    auto withoutVideo = std::make_shared<RecordingAdapterAd>(DVAMAdapterNativeAdKind::Unified);
    DVAMediationNativeAdMediaContent content(withVideo);
    DVAMediationNativeAdMediaContent silent(withoutVideo);
    RecordingVideoDelegate delegate;
    auto publisherController = std::make_unique<DVAVideoController>();
    publisherController->setDelegate(&delegate);
    // The publisher's controller passes on the events of the mediation controller it wraps, and
    // holds it weakly.
    publisherController->setInternalVideoController(content.videoController());
    auto controller =
        std::static_pointer_cast<DVAMediationNativeAdVideoController>(content.videoController());

    // The repeated play announcement reaches the delegate as a single event.
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPlayVideo(*withVideo);
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPlayVideo(*withVideo);
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPauseVideo(*withVideo);
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidEndVideoPlayback(*withVideo);
    // This ad has no video, so its announcement goes to no controller's events.
    DVAMediatedUnifiedNativeAdNotificationSource::mediatedNativeAdDidPlayVideo(*withoutVideo);
    // Play is a command, and on a mediated controller it changes nothing the delegate sees.
    controller->play();
    platform::drainMainLoop();

    EXPECT_EQ(delegate.events, (std::vector<std::string>{"play", "pause", "end"}));
    EXPECT_TRUE(publisherController->hasVideoContent());
    // The state is checked after end of playback, the last announcement relayed.
    EXPECT_EQ(publisherController->videoPlaybackState(), 4);
    publisherController.reset();
    // With the publisher's controller gone, this play reaches no delegate, but the mediation
    // controller still updates its own state.
    DVAMediatedNativeAdNotificationSource::mediatedNativeAdDidPlayVideo(*withVideo);
    platform::drainMainLoop();
    EXPECT_EQ(controller->videoPlaybackState(), 2);
    // Media content without video reports no video content and keeps its starting state.
    EXPECT_FALSE(silent.videoController()->hasVideoContent());
    EXPECT_EQ(silent.videoController()->videoPlaybackState(), 0);
    // Mediation media content offers no media view of its own.
    EXPECT_FALSE(content.mediaView());

    bool loaded = false;
    content.loadVideoWithCompletionHandler([&](std::optional<platform::Error> error) { loaded = !error; });
    // The completion does not run synchronously; it waits for the main loop to drain.
    EXPECT_FALSE(loaded);
    platform::drainMainLoop();
    EXPECT_TRUE(loaded);
}

} // namespace
} // namespace ads
