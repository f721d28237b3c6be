/*
 * Tests DVAMediaContent and DVAMediaView against fakes. A recording web-view factory captures
 * script calls, a recording fetcher receives the page load and keeps its URLs, and scoped settings
 * with a manual clock drive the time-out. Slot events are fed by calling the DVASlotOwner methods
 * directly. drainMainLoop runs the queued completions, which always arrive on a later turn.
 */
#include "ads/native/DVAMediaContent.h"
#include "ads/native/DVAMediaView.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

// A VAST response as the ad's JSON carries it under "video".
platform::Dictionary vastVideo()
{
    // The description only has to round-trip as JSON; its content is never parsed here.
    return {{"vast_xml", "<VAST version=\"3.0\"><Ad id=\"1\"><InLine><Creatives/></InLine></Ad></VAST>"},
            {"duration_ms", 15000}};
}

class DVAMediaContentTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::WebView::setFactoryForTesting(m_webViews.factory());
        registerDisplay();
        // The video page's load is the test's to end.
        DVARegisterSlotAdFetcher(m_fetcher);
        // Points the support URL at a fixed address so the fetched URL can be compared exactly.
        m_settings.set("native_ad_video_support_url", "https://ads.example/sdk/native-ad-video-support.html");
    }
    void TearDown() override { platform::WebView::setFactoryForTesting(nullptr); }

    // The default arguments give a content with a VAST description and no placeholder.
    std::shared_ptr<DVAMediaContent> makeContent(std::optional<platform::Dictionary> video = vastVideo(),
                                                 std::shared_ptr<DVANativeAdImage> placeholder = nullptr)
    {
        return DVAMediaContent::initWithVideoDictionaryPlaceholderImageVideoOptions(
            std::move(video), std::move(placeholder), {});
    }
    // What each completion got, in order: "ok" or "<code> <description>".
    DVAMediaContentDisplaying::Completion recordInto(std::vector<std::string>& outcomes)
    {
        // Captures the vector by reference, so each test keeps it alive until the main loop has
        // drained.
        return [&outcomes](std::optional<platform::Error> error) {
            outcomes.push_back(error ? std::to_string(error->code()) + " " + error->localizedDescription()
                                     : "ok");
        };
    }
    static DVAAdView& adViewOf(DVAMediaContent& content)
    {
        return dynamic_cast<DVAAdView&>(content.slot()->adView()->view());
    }

    DVAScopedRegistrations m_registrations;
    DVAScopedSettings m_settings;
    platform::ScopedManualClock m_clock;
    DVARecordingWebViewFactory m_webViews;
    std::shared_ptr<RecordingFetcher> m_fetcher{std::make_shared<RecordingFetcher>()};
};

TEST_F(DVAMediaContentTest, TheVideoPageLoadsOnceAndRendersTheVideoDescriptionAsJSON)
{
    auto content = makeContent();
    std::vector<std::string> outcomes;
    content->loadVideoWithCompletionHandler(recordInto(outcomes));
    // The second load gets error 11 while the first stays pending, so only one outcome appears and
    // only one URL is fetched.
    content->loadVideoWithCompletionHandler(recordInto(outcomes));
    platform::drainMainLoop();
    EXPECT_EQ(outcomes, std::vector<std::string>{"11 Video load request already in progress."});
    ASSERT_EQ(m_fetcher->urls,
              std::vector<std::string>{"https://ads.example/sdk/native-ad-video-support.html"});

    // The page says its native script is there: the description goes to it as a JSON argument, no
    // script text made of it.
    platform::NotificationCenter::defaultCenter().post("jsLoaded", &adViewOf(*content).view());
    // The render call is made asynchronously, so time advances and the loop drains before
    // checking.
    m_clock.advance(std::chrono::milliseconds(100));
    platform::drainMainLoop();
    auto& calls = m_webViews.last().functionCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().functionPath, "doruva.zeva.nativeAds.renderVideo");
    // The description arrives as the single argument, equal to the dictionary given.
    EXPECT_EQ(calls.back().arguments, platform::Array{platform::Value(vastVideo())});
    // No evaluated script may contain the VAST text, which shows it never went in as script
    // source.
    for (const auto& script : m_webViews.last().evaluatedScripts())
        EXPECT_EQ(script.find("VAST"), std::string::npos) << script;

    // Ending the slot load answers the pending first load with success.
    content->slotFinishedLoadingAdContent(*content->slot());
    platform::drainMainLoop();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"11 Video load request already in progress.", "ok"}));
    EXPECT_TRUE(content->hasLoaded());

    content->loadVideoWithCompletionHandler(recordInto(outcomes));
    platform::drainMainLoop();
    EXPECT_EQ(outcomes.back(), "ok") << "once loaded, a load answers at once";
}

TEST_F(DVAMediaContentTest, ALoadThatTimesOutAnswersOnceAndALateFinishAnswersNobody)
{
    auto content = makeContent();
    std::vector<std::string> outcomes;
    content->loadVideoWithCompletionHandler(recordInto(outcomes));
    // At 9999 ms the default 10 s time-out has not fired; one more millisecond reaches 10000 ms
    // and it fires with error 5.
    m_clock.advance(std::chrono::milliseconds(9999));
    platform::drainMainLoop();
    EXPECT_TRUE(outcomes.empty());
    m_clock.advance(std::chrono::milliseconds(1));
    platform::drainMainLoop();
    EXPECT_EQ(outcomes, std::vector<std::string>{"5 Video load has timed out."});

    // A late finish cannot answer again because the handler was already cleared.
    content->slotFinishedLoadingAdContent(*content->slot());
    platform::drainMainLoop();
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(content->hasLoaded()) << "the page that loaded late still shows";

    // The stored 2.5 s becomes 2500 ms, counted from the new load.
    m_settings.set("dvas:native_video_load_timeout", "2.5");
    auto quicker = makeContent();
    quicker->loadVideoWithCompletionHandler(recordInto(outcomes));
    m_clock.advance(std::chrono::milliseconds(2500));
    platform::drainMainLoop();
    EXPECT_EQ(outcomes.size(), 2u) << "the stored time-out counts";
}

TEST_F(DVAMediaContentTest, LoadsThatCannotStartFailWithError11)
{
    std::vector<std::string> outcomes;
    // The temporary content dies at once, yet its completion still arrives because the queue holds
    // the completion itself.
    makeContent(std::nullopt)->loadVideoWithCompletionHandler(recordInto(outcomes));
    auto failing = makeContent();
    failing->loadVideoWithCompletionHandler(recordInto(outcomes));
    // The slot's error reaches the completion with its own code and description.
    failing->slotDidFailToLoadAdContentWithError(
        *failing->slot(), DVARequestErrorWithDefaultDescription(kDVAErrorNetworkError));
    platform::drainMainLoop();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"11 Failed to load video. Empty video configuration.",
                                                  "2 Request Error: A network error occurred."}));
}

TEST_F(DVAMediaContentTest, TheMediaViewShowsThePlaceholderThenTheVideoPage)
{
    auto withoutImage = makeContent(
        vastVideo(),
        DVANativeAdImage::initWithURLScale(*platform::URL::parse("https://cdn.example/poster.jpg"), 1));
    EXPECT_EQ(withoutImage->mediaView(), nullptr) << "a placeholder without its image shows nothing";

    auto content = makeContent(
        vastVideo(), DVANativeAdImage::initWithImage(platform::Image::createFilled({64, 36}, 0xFF102030)));
    DVAMediaView mediaView({0, 0, 320, 180});
    mediaView.setMediaContent(content);
    auto* placeholder = dynamic_cast<platform::ImageView*>(mediaView.shownView());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->superview(), &mediaView);
    // The placeholder fills the media view's bounds, aspect-fit, and the media view takes the
    // image's 64 by 36 size.
    EXPECT_EQ(placeholder->frame(), platform::Rect(0, 0, 320, 180));
    EXPECT_EQ(placeholder->contentMode(), platform::ContentMode::ScaleAspectFit);
    EXPECT_EQ(mediaView.intrinsicContentSize(), (platform::Size{64, 36}));

    // An empty completion is enough here: the finish event sets the loaded state on its own.
    content->loadVideoWithCompletionHandler({});
    content->slotFinishedLoadingAdContent(*content->slot());
    // Setting the same content again swaps the placeholder for the ad view; the media view does
    // not switch by itself.
    mediaView.setMediaContent(content);
    EXPECT_EQ(mediaView.shownView(), &adViewOf(*content).view())
        << "set again after the load, it shows the page";
    EXPECT_EQ(placeholder->superview(), nullptr) << "the placeholder went back to its content";
    // No player reports a video size, so the page's frame, set to the media view's 320 by 180
    // bounds, is used.
    EXPECT_EQ(mediaView.intrinsicContentSize(), (platform::Size{320, 180}))
        << "without a video size the page's frame sizes the media view";

    {
        // A second media view takes the ad view away, and its destruction at the end of the scope
        // hands the view back to the content.
        DVAMediaView other({0, 0, 10, 10});
        other.setMediaContent(content);
        EXPECT_EQ(adViewOf(*content).view().superview(), &other);
    }
    EXPECT_TRUE(content->mediaView()->get()) << "a media view that goes gives the page back";
}

} // namespace
