/*
 * Tests the native ad view policy end to end on a shown window. The fixture builds a 320 x 250 ad
 * view at y 100 with four asset views and binds test ads whose pages record their native script
 * calls; clicks and impressions are read back from those pages. Taps are sent as window touches,
 * so they pass through the policy's real recognisers and tap routing. The cases cover tap routing,
 * the click environment, video clicks, badge placement, impression timing with Viewability,
 * replacing an asset view and a second policy on one view.
 */
#include "ads/native/DVANativeAdViewPolicy.h"

#include "ads/core/DVARecordedLog.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/formats/DVAVideoController.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/native/DVAMediaView.h"
#include "ads/native/DVANativeAdAttributionView.h"
#include "ads/native/DVANativeTestSupport.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

using namespace ads;
using platform::Rect;
using platform::View;

namespace {

class FakeVideo final : public DVAVideoControlling {
public:
    void setMute(bool) override {}
    void play() override {}
    void pause() override {}
    void setInitialStateWithVideoOptions(const DVAVideoOptions*) override {}
    // Reports video content and a playing state, so an ad using this controller counts as having
    // video.
    bool hasVideoContent() const override { return true; }
    double aspectRatio() const override { return 16.0 / 9; }
    bool customControlsEnabled() const override { return false; }
    int64_t videoPlaybackState() const override { return kDVAVideoPlaybackStatePlaying; }
    bool clickToExpandEnabled() const override { return false; }
};

// Media whose page is an ad view, as a loaded video's is.
class FakeMedia final : public DVAMediaContentDisplaying {
public:
    // The page goes into a view slot that mediaView returns, so the policy finds the page as the
    // media's ad view.
    explicit FakeMedia(std::unique_ptr<DVAAdView> page) : m_page(std::move(page)) {}
    void loadVideoWithCompletionHandler(Completion) override {}
    platform::ViewSlot* mediaView() override { return &m_page; }
    std::shared_ptr<DVAVideoControlling> videoController() override { return nullptr; }

private:
    platform::ViewSlot m_page;
};

// A native ad with a badge (icon 40 x 16 after a 50 x 16 text with its paddings), an overlay and, when
// asked, a playing video.
class TestAd final : public DVANativeAd {
public:
    explicit TestAd(const platform::Dictionary& json,
                    const DVAAdConfiguration& options = DVAAdConfiguration({}))
        : DVANativeAd(json, options)
    {
    }

    std::string adFormatTemplateID() const override { return "2"; }
    // Without a given badge the ad has no AdChoices view, and taps skip the badge test.
    platform::ViewSlot* adChoicesContentView() override { return m_badge ? &m_badge : nullptr; }
    platform::ViewSlot* overlayViewSlot() override { return &m_overlay; }
    std::shared_ptr<DVAMediaContentDisplaying> mediaContent() const override { return m_media; }
    DVAVideoController* videoController() const override { return m_video.get(); }

    void giveBadge(std::unique_ptr<DVANativeAdAttributionView> badge) { m_badge.reset(std::move(badge)); }
    void playVideo(std::unique_ptr<DVAAdView> page)
    {
        // The wrapper controller gets a fake that reports video content, which is what the tap
        // routing checks before leaving taps to the video.
        m_video = std::make_unique<DVAVideoController>();
        m_video->setInternalVideoController(std::make_shared<FakeVideo>());
        m_media = std::make_shared<FakeMedia>(std::move(page));
    }

private:
    platform::ViewSlot m_badge;
    platform::ViewSlot m_overlay{std::make_unique<View>()};
    std::unique_ptr<DVAVideoController> m_video;
    std::shared_ptr<DVAMediaContentDisplaying> m_media;
};

// The badge as the formats make it: its text, then a 16 x 16 icon at the right, loaded from the server.
std::unique_ptr<DVANativeAdAttributionView> makeBadge(const adserver::AdServer& server)
{
    // The 32 x 32 fixture image at scale 2 gives the 16 x 16 icon the badge lays out.
    platform::Dictionary dictionary{
        {"text", "AdChoices"},
        {"image", platform::Dictionary{{"url", server.url("/adchoices.png")}, {"scale", 2}}}};
    auto attribution = DVANativeAdAttribution::initWithDictionary(&dictionary);
    bool loaded = false;
    attribution->loadAssetsWithCompletionHandler([&](auto) { loaded = true; });
    // Loading goes through the test server, so the main loop is spun until the completion runs;
    // the badge view is made from the loaded icon.
    EXPECT_TRUE(platform::spinUntil([&] { return loaded; }));
    EXPECT_EQ(attribution->icons().size(), 1u);
    return DVANativeAdAttributionView::initWithAttribution(*attribution);
}

// An app-install ad view of 320 x 250 in a shown window: headline at the top, a large image, the
// call to action over the image's lower right, and a non-clickable price label.
class DVANativeAdViewPolicyTest : public testing::Test {
protected:
    DVANativeAdViewPolicyTest()
    {
        // Web views and slot displays are recorded, so each ad's page and its script calls can be
        // read back.
        platform::WebView::setFactoryForTesting(m_webViews.factory());
        DVARegisterSlotDisplayMaker(m_adViews);
        m_server = adserver::AdServer::start({}).releaseValue();
        m_server->addFixture("/adchoices.png", {.contentType = "image/png", .body = DVATestPNGBytes(32, 32)});
        // The ad view sits at y 100 in the window, which is why tap adds 100 to every point.
        m_adView = &m_window.addSubview(std::make_unique<View>(Rect(0, 100, 320, 250)));
        m_headline = &m_adView->addSubview(std::make_unique<platform::Label>(Rect(10, 10, 300, 30)));
        m_headline->setText("Learn the four tones");
        m_image = &m_adView->addSubview(std::make_unique<platform::ImageView>(Rect(0, 50, 320, 180)));
        // Added after the image, so the call to action is drawn over the image's lower right and
        // wins the overlap.
        m_callToAction = &m_adView->addSubview(std::make_unique<platform::Label>(Rect(220, 190, 90, 30)));
        m_price = &m_adView->addSubview(std::make_unique<platform::Label>(Rect(10, 230, 100, 20)));
        m_window.setVisible(true);
        // 2009, 2010 and 2099 are the ids the tests expect for the badge icon, its text and the
        // background.
        m_policy = DVANativeAdViewPolicy::initWithAdView(m_adView, "2012", "2009", "2010", "2099", false);
        // The price is registered as non-clickable, so taps on it are swallowed.
        m_policy->setClickableAssetViewsNonclickableAssetViews(
            {{"2001", m_headline}, {"2007", m_image}, {"2002", m_callToAction}}, {{"2006", m_price}});
    }
    ~DVANativeAdViewPolicyTest() override
    {
        // The policy goes and the main loop drains before the web view factory is cleared, so work
        // queued while tearing down still finds the factory.
        m_policy.reset();
        platform::drainMainLoop();
        platform::WebView::setFactoryForTesting(nullptr);
    }

    std::shared_ptr<TestAd> makeAd(platform::Dictionary json = {{"headline", "Learn the four tones"}})
    {
        auto ad = std::make_shared<TestAd>(json);
        ad->setSlot(DVASlot::create());
        // Each ad made one page in the recording maker; keeping it lets clicks and impressions be
        // read from it.
        m_pages.push_back(m_adViews->adViews.back());
        return ad;
    }
    // The asset id of each click the ads sent their native script, in order.
    std::vector<std::string> clicks() const
    {
        std::vector<std::string> assets;
        for (auto* page : m_pages) {
            // Clicks are gathered page by page in the order the ads were made, not interleaved by
            // time.
            auto pageAssets = DVAClickedAssets(*page);
            assets.insert(assets.end(), pageAssets.begin(), pageAssets.end());
        }
        return assets;
    }
    std::size_t impressions() const
    {
        std::size_t count = 0;
        for (auto* page : m_pages)
            count += DVANativeScriptCalls(*page, "handleImpressionPing").size();
        return count;
    }
    // A tap in ad-view coordinates.
    void tap(platform::Point point)
    {
        // Began and ended 0.05 seconds apart at the same point make one tap.
        platform::Point inWindow{point.x, point.y + 100};
        m_window.sendTouch(platform::TouchPhase::Began, inWindow, 0);
        m_window.sendTouch(platform::TouchPhase::Ended, inWindow, 0.05);
    }

    DVAScopedNeighbourRegistration<DVASlotDisplayMaker> m_adViewMakerRegistration;
    DVAScopedSettings m_settings;
    platform::ScopedManualClock m_clock;
    std::unique_ptr<adserver::AdServer> m_server;
    DVARecordingWebViewFactory m_webViews;
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_adViews{std::make_shared<DVARecordingSlotDisplayMaker>()};
    std::vector<DVARecordingSlotAdView*> m_pages;
    platform::Window m_window{Rect(0, 0, 320, 480)};
    View* m_adView;
    platform::Label* m_headline;
    platform::ImageView* m_image;
    platform::Label* m_callToAction;
    platform::Label* m_price;
    std::shared_ptr<DVANativeAdViewPolicy> m_policy;
};

TEST_F(DVANativeAdViewPolicyTest, TapsBecomeClicksOfTheTopmostAssetTheBadgeOrTheBackground)
{
    auto ad = makeAd();
    ad->giveBadge(makeBadge(*m_server));
    m_policy->setNativeAd(ad);
    // The badge is laid out before its icon and text frames are read.
    m_adView->layoutIfNeeded();
    auto* badge = dynamic_cast<DVANativeAdAttributionView*>(m_policy->adChoicesContentView());
    ASSERT_TRUE(badge);
    // Icon and text frames in ad-view coordinates, the space tap takes.
    Rect icon = badge->convertRectToView(badge->iconView().frame(), m_adView);
    Rect text = badge->convertRectToView(badge->textView().frame(), m_adView);

    struct Case {
        const char* name;
        platform::Point point;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"headline", {100, 20}, {"2001"}},
        {"call to action over the image: the one on top", {250, 200}, {"2002"}},
        {"image", {50, 100}, {"2007"}},
        {"non-clickable price swallows the tap", {20, 240}, {}},
        {"nothing: the background", {315, 45}, {"2099"}},
        {"badge icon", icon.center(), {"2009"}},
        {"badge text", {text.x() + 1, text.midY()}, {"2010"}},
    };
    // clicks() returns every click so far, so each case appends its expected clicks to a running
    // list.
    std::vector<std::string> expected;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        tap(testCase.point);
        expected.insert(expected.end(), testCase.expected.begin(), testCase.expected.end());
        EXPECT_EQ(clicks(), expected);
    }

    // A badge that is not clickable swallows its taps, even over an asset view.
    m_policy->setAdChoicesViewClickable(false);
    // The badge is not clickable, so the tap over the icon adds no click.
    tap(icon.center());
    EXPECT_EQ(clicks(), expected);
    // A hidden badge lets the tap through to what lies under it.
    m_policy->setAdChoicesViewClickable(true);
    badge->setHidden(true);
    tap(icon.center());
    // With the badge hidden the tap reaches whatever lies beneath: the image, which starts at y
    // 50, when the icon reaches below that line, otherwise the background.
    expected.push_back(icon.maxY() > 50 ? "2007" : "2099");
    EXPECT_EQ(clicks(), expected);
}

TEST_F(DVANativeAdViewPolicyTest, TheClickEnvironmentCarriesTheTapAndTheViewSignals)
{
    auto ad = makeAd();
    m_policy->setNativeAd(ad);
    m_headline->setTextColor(platform::Color(1, 0, 0, 1));
    // The environment is built directly from a point and an asset id, without a tap.
    auto environment = m_policy->tapHandlingEnvironmentWithTapLocationTappedViewName({100, 20}, "2001");

    EXPECT_EQ(
        environment.valueForKey("click_signal"),
        platform::Value(platform::Dictionary{
            {"asset_id", "2001"},
            {"click_point", platform::Dictionary{{"x", 100.0}, {"y", 20.0}, {"relative_to", "ad_view"}}}}));
    EXPECT_EQ(
        environment.valueForKey("ad_view_signal"),
        platform::Value(platform::Dictionary{{"frame", platform::Dictionary{{"x", 0.0},
                                                                            {"y", 100.0},
                                                                            {"width", 320.0},
                                                                            {"height", 250.0},
                                                                            {"relative_to", "window"}}}}));
    const auto& assets = *environment.get("asset_view_signal")->asDictionary();
    const auto& headline = *assets.get("2001")->asDictionary();
    EXPECT_EQ(headline.valueForKey("text"), platform::Value("Learn the four tones"));
    // Opaque red, packed as red, green, blue and alpha bytes into one integer.
    EXPECT_EQ(headline.valueForKey("text_color"), platform::Value(int64_t{0xFF0000FF}));
    EXPECT_EQ(headline.valueForKey("font_size"), platform::Value("17"));
    // The headline's whole 300 x 30 size in its own coordinates, since it is fully inside the
    // window.
    EXPECT_EQ(headline.valueForKey("visible_bounds"),
              platform::Value(platform::Dictionary{
                  {"x", 0.0}, {"y", 0.0}, {"width", 300.0}, {"height", 30.0}, {"relative_to", "self"}}));
    EXPECT_FALSE(assets.get("2007")->asDictionary()->contains("background_color"))
        << "image views give no colour";
    EXPECT_TRUE(assets.contains("2006")) << "non-clickable assets are signalled too";
    // The ad view sits directly in the window, inside no scroll view.
    EXPECT_EQ(environment.valueForKey("scroll_view_signal"),
              platform::Value(platform::Dictionary{{"contained_in_scroll_view", 0}}));
}

TEST_F(DVANativeAdViewPolicyTest, AVideoReportsItsOwnClicksOnTheMediaView)
{
    auto ad = makeAd();
    auto page = DVAAdView::create(Rect(0, 0, 320, 180));
    auto* pageView = page.get();
    ad->playVideo(std::move(page));
    auto& media = m_adView->addSubview(std::make_unique<DVAMediaView>(Rect(0, 50, 320, 180)));
    // Turned off here to check that registering a media view turns its interaction back on and
    // logs it once.
    media.setUserInteractionEnabled(false);
    DVARecordedLog log;
    m_policy->setClickableAssetViewsNonclickableAssetViews({{"2011", &media}}, {});
    EXPECT_TRUE(media.isUserInteractionEnabled()) << "a media view must get its touches";
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("userInteractionEnabled has been set to YES on <DVAMediaView: 0x"),
              std::string::npos);
    // Bound after registering, so the video-click observer is set up for the media page.
    m_policy->setNativeAd(ad);

    // (50, 100) lies on the media view of a playing video, so the ad view's tap never begins and
    // no click is sent.
    tap({50, 100});
    EXPECT_TRUE(clicks().empty()) << "the tap on a playing video is the video's";
    // Posted with the page as sender, which the observer matches; the click reports the clickable
    // media asset 2011.
    platform::NotificationCenter::defaultCenter().post(kDVANativeAdVideoClickNotificationName,
                                                       static_cast<const void*>(pageView),
                                                       {{"touchX", 10}, {"touchY", 20}});
    EXPECT_EQ(clicks(), std::vector<std::string>{"2011"});
}

// A tap on a playing video goes to its page, which reports it as the video's click: the ad view's own
// tap, which would take the touch from the page, leaves it alone. Taps elsewhere stay the ad view's.
TEST_F(DVANativeAdViewPolicyTest, ATapOnAPlayingVideoReachesItsPage)
{
    auto ad = makeAd();
    auto page = DVAAdView::create(Rect(0, 0, 320, 180));
    // The web view the page has just made, whose own clicks are counted.
    auto& pageWebView = m_webViews.last();
    ad->playVideo(std::move(page));
    auto& media = m_adView->addSubview(std::make_unique<DVAMediaView>(Rect(0, 50, 320, 180)));
    m_policy->setClickableAssetViewsNonclickableAssetViews({{"2001", m_headline}, {"2011", &media}}, {});
    m_policy->setNativeAd(ad);
    // The media view shows the page, so the page is in the view tree and can get the touch.
    media.setMediaContent(ad->mediaContent());
    // As the creative's overlay is until the creative shows it.
    m_policy->overlayView()->setHidden(true);

    tap({50, 100});
    // The page got the touch, and the ad view reported no click.
    EXPECT_EQ(pageWebView.pageClicks().size(), 1u);
    EXPECT_TRUE(clicks().empty());
    // A headline tap stays the ad view's and does not reach the page.
    tap({50, 20});
    EXPECT_EQ(clicks(), std::vector<std::string>{"2001"});
    EXPECT_EQ(pageWebView.pageClicks().size(), 1u);
}

TEST_F(DVANativeAdViewPolicyTest, TheBadgeIsPinnedToTheCornerTheAdAsksFor)
{
    // Where the badge's corner meets the ad view's, as fractions of the room left around the badge.
    struct Case {
        int64_t corner;
        std::optional<platform::Point> origin;
    };
    // Corner 0 expects the origin (320 - width, 0), the top right; corner 7 is none of the four
    // and expects no pin.
    const Case cases[] = {{0, platform::Point{1, 0}},
                          {1, platform::Point{0, 0}},
                          {2, platform::Point{1, 1}},
                          {3, platform::Point{0, 1}},
                          {7, std::nullopt}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.corner);
        auto options = std::make_shared<DVANativeAdViewAdOptions>();
        options->preferredAdChoicesPosition = testCase.corner;
        // A fresh ad for each corner, bound in turn to the same policy.
        auto ad = std::make_shared<TestAd>(platform::Dictionary{}, DVAAdConfiguration({options}));
        auto badge = makeBadge(*m_server);
        auto* badgeView = badge.get();
        ad->giveBadge(std::move(badge));
        m_policy->setNativeAd(ad);
        EXPECT_EQ(badgeView->superview(), m_adView);
        if (!testCase.origin) {
            // Counts the ad view's constraints that name the badge.
            auto pins = std::count_if(m_adView->constraints().begin(), m_adView->constraints().end(),
                                      [badgeView](const auto& constraint) {
                                          return constraint->firstItem() == badgeView ||
                                                 constraint->secondItem() == badgeView;
                                      });
            EXPECT_EQ(pins, 0) << "an unknown corner pins nothing";
            continue;
        }
        m_adView->layoutIfNeeded();
        platform::Size size = badgeView->frame().size;
        // Wider than the 16-point icon alone, so the text has been laid out beside it.
        ASSERT_GT(size.width, 16);
        // For corner 2, a w x h badge is expected at (320 - w, 250 - h), the bottom right.
        EXPECT_EQ(badgeView->frame().origin, (platform::Point{testCase.origin->x * (320 - size.width),
                                                              testCase.origin->y * (250 - size.height)}));
        auto subviews = m_adView->subviews();
        EXPECT_EQ(subviews.back(), m_policy->overlayView()) << "the overlay is on top";
        EXPECT_EQ(subviews[subviews.size() - 2], badgeView) << "the badge is right under it";
    }
}

TEST_F(DVANativeAdViewPolicyTest, TheImpressionWaitsUntilTheViewShowsThenViewabilityStarts)
{
    // At y 600 the ad view lies below the 480-point window, out of sight.
    m_adView->setFrame(Rect(0, 600, 320, 250));
    auto withoutViewability = makeAd();
    m_policy->setNativeAd(withoutViewability);
    platform::drainMainLoop();
    EXPECT_TRUE(m_policy->isMonitoringImpression()) << "out of sight, the policy waits";
    EXPECT_EQ(impressions(), 0u);
    m_adView->setFrame(Rect(0, 100, 320, 250));
    // The manual clock moves on so timed checks can fire once the view is in sight, and draining
    // the loop runs them.
    m_clock.advance(std::chrono::seconds(2));
    platform::drainMainLoop();
    EXPECT_EQ(impressions(), 1u);
    EXPECT_FALSE(m_policy->isMonitoringImpression());
    EXPECT_FALSE(m_policy->isReportingViewability()) << "no Viewability without a configuration";
    // Layout and superview callbacks, which could start impression checks again, must not count
    // the same ad twice.
    m_policy->adViewDidLayoutSubviews();
    m_policy->adViewDidMoveToSuperview();
    EXPECT_EQ(impressions(), 1u) << "once per ad";

    auto withViewability =
        makeAd({{"tracking_urls_and_actions",
                 platform::Dictionary{{"viewability", platform::Dictionary{{"ms", 1000}}}}}});
    m_policy->setNativeAd(withViewability);
    platform::drainMainLoop();
    EXPECT_EQ(impressions(), 2u) << "a shown view counts the new ad's impression at once";
    EXPECT_TRUE(m_policy->isReportingViewability()) << "after the impression";

    m_policy->setNativeAd(withViewability);
    // Binding an ad that is already bound keeps its reporting running.
    EXPECT_TRUE(m_policy->isReportingViewability()) << "binding the same ad again changes nothing";
    m_policy->setNativeAd(withoutViewability);
    EXPECT_FALSE(m_policy->isReportingViewability()) << "a new binding finishes the old one's reporting";
}

TEST_F(DVANativeAdViewPolicyTest, AFormatViewsSetterReplacesItsAssetView)
{
    DVARecordedLog log;
    // The field the setter writes the asset view into, as a format's own property would hold it.
    platform::WeakPtr<View> headlineField;
    auto& newHeadline = m_adView->addSubview(std::make_unique<platform::Label>(Rect(10, 10, 300, 30)));
    // Turned on here to check that registering turns it off and logs it once.
    newHeadline.setUserInteractionEnabled(true);
    m_policy->replaceAssetWithNameWithAssetView("2001", m_headline, &headlineField);
    EXPECT_EQ(headlineField.get(), m_headline);
    m_policy->replaceAssetWithNameWithAssetView("2001", &newHeadline, &headlineField);
    EXPECT_EQ(headlineField.get(), &newHeadline);
    // The replaced view is no longer tracked, and the new one is.
    EXPECT_FALSE(m_policy->isViewTracked(m_headline));
    EXPECT_TRUE(m_policy->isViewTracked(&newHeadline));
    EXPECT_FALSE(newHeadline.isUserInteractionEnabled()) << "asset views leave their taps to the ad view";
    auto lines = log.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("userInteractionEnabled has been set to NO on <Label: 0x"), std::string::npos);

    m_policy->setNativeAd(makeAd());
    // A tap where both headlines lie reports 2001 through the new view.
    tap({100, 20});
    EXPECT_EQ(clicks(), std::vector<std::string>{"2001"});
    const View* gone = &newHeadline;
    // Removing the view from its superview makes the policy forget it.
    newHeadline.removeFromSuperview();
    EXPECT_FALSE(m_policy->isViewTracked(gone)) << "an asset view that goes is forgotten";
}

TEST_F(DVANativeAdViewPolicyTest, ASecondPolicyOnTheSameViewUnregistersTheFirst)
{
    auto ad = makeAd();
    m_policy->setNativeAd(ad);
    // Making a second policy on the same view unregisters the first, whose ad view becomes null.
    auto second = DVANativeAdViewPolicy::initWithAdView(m_adView, "2012", "2009", "2010", "2099", false);
    EXPECT_EQ(m_policy->adView(), nullptr);
    second->setNativeAd(ad);
    // (315, 45) hits no asset view, so a single background click shows the first policy's
    // recognisers are gone.
    tap({315, 45});
    EXPECT_EQ(clicks(), std::vector<std::string>{"2099"}) << "only the second policy hears the tap";
}

} // namespace
