/*
 * Tests the video message handlers by sending dmsg URLs through handleRequest to a fake ad view
 * that records each call as a line of text, then comparing those lines in order. One fake object
 * serves as the ad view, native player, player view and video controller, and flags make the
 * player, the view or the controller absent. The cases cover each "video" action, buffer settings
 * from "new" and "loadControl", refused sources, the "videoMeta" values and the notification
 * posted for a native ad video click.
 */
#include "ads/core/DVAVideoPlayerDMSGHandler.h"

#include "ads/core/DVANativeAdVideoClickDMSGHandler.h"
#include "ads/core/DVAPrecacheDMSGHandler.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/core/DVAVideoMetadataDMSGHandler.h"
#include "ads/core/DVAVideoPlayback.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Color.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Formats through platform::Value so the expected lines read as the tests write them, e.g. 0.5 as
// "0.5" and 300 as "300".
std::string number(double value)
{
    return platform::Value(value).stringValue();
}

std::string flag(bool value)
{
    // Booleans appear as 1 or 0 in the recorded lines, e.g. "play 1".
    return value ? "1" : "0";
}

// An ad view with a player, its view and a video controller, all recording each call as a line.
class VideoAdView final : public DVADMSGAdView,
                          public DVADMSGVideoPlayer,
                          public DVADMSGVideoPlayerView,
                          public DVADMSGVideoController {
public:
    // The fake is its own player, view and controller; hasPlayer hides the player and the view
    // together, and hasController hides the controller.
    DVADMSGVideoPlayer* videoPlayer() override { return hasPlayer ? this : nullptr; }
    DVADMSGVideoPlayerView* videoPlayerView() override { return hasPlayer ? this : nullptr; }
    DVADMSGVideoController* videoController() override { return hasController ? this : nullptr; }
    DVAPrecacheDMSGHandler* precacheDMSGHandler() override { return precache.get(); }
    void setSpherical(bool spherical) override { record("spherical " + flag(spherical)); }
    std::shared_ptr<DVAVideoConfiguration> videoConfiguration() const override { return configuration; }
    void setVideoConfiguration(std::shared_ptr<DVAVideoConfiguration> newConfiguration) override
    {
        configuration = std::move(newConfiguration);
        record("configuration");
    }
    void setUpVideoPlayerWithURLResourceCacheConfiguration(
        const std::optional<platform::URL>& url, std::shared_ptr<DVAResourceCache> cache,
        std::shared_ptr<DVAVideoConfiguration> withConfiguration) override
    {
        // Records "-" when there is no URL and adds " cached" or " configured" only when a cache
        // or configuration is passed, so "setUp -" means all three were empty.
        record("setUp " + (url ? url->absoluteString() : "-") + (cache ? " cached" : "") +
               (withConfiguration ? " configured" : ""));
    }
    void setCachedVideoPlayerFrame(const platform::Rect& frame) override
    {
        record("frame " + number(frame.origin.x) + "," + number(frame.origin.y) + " " +
               number(frame.size.width) + "x" + number(frame.size.height));
    }
    void setFrame(const platform::Rect&) override { record("player view frame"); }
    void hideVideo() override { record("hide"); }
    void showVideo() override { record("show"); }
    void rotateVideoToDegrees(double degrees) override { record("rotate " + number(degrees)); }
    void optimizeVideoPlayback() override { record("optimize"); }
    void setLayerBackgroundColor(const platform::Color& color) override
    {
        record("background " + number(color.red()) + " " + number(color.green()) + " " +
               number(color.blue()));
    }
    void postJSNotificationUserInfo(const std::string& name,
                                    const std::optional<platform::Dictionary>& info) override
    {
        // JS notifications go to events, not calls, so they never show in the lists callsOf
        // returns.
        events.push_back(name + " " + (info ? platform::toJson(*info) : ""));
    }

    void load() override { record("load"); }
    void playNativePlayerUserInitiated(bool user) override { record("play " + flag(user)); }
    void pauseNativePlayerUserInitiated(bool user) override { record("pause " + flag(user)); }
    void setVolumeUserInitiated(float volume, bool user) override
    {
        record("volume " + number(volume) + " " + flag(user));
    }
    void setMutedUserInitiated(bool muted, bool user) override
    {
        record("muted " + flag(muted) + " " + flag(user));
    }
    void seekToTime(double seconds) override { record("seek " + number(seconds)); }

    void disableVideoPlaybackOptimization() override { record("disableOptimization"); }
    void resetVideoPlaybackOptimization() override { record("resetOptimization"); }
    void enableVideoPlaybackOptimization() override { record("enableOptimization"); }
    bool isSpherical() const override { return sphericalView; }
    void handleUserTouchMovedByVector(platform::Point vector) override
    {
        record("touch " + number(vector.x) + "," + number(vector.y));
    }

    void setHasVideoContent(bool has) override { record("hasVideoContent " + flag(has)); }
    void setVideoDuration(float seconds) override { record("duration " + number(seconds)); }
    void setCurrentPlaybackTime(float seconds) override { record("currentTime " + number(seconds)); }
    void setVideoPlaybackState(std::int64_t state) override
    {
        record("playbackState " + std::to_string(state));
    }
    void setVideoMuted(bool muted) override { record("videoMuted " + flag(muted)); }
    void setAspectRatio(double ratio) override { record("aspectRatio " + number(ratio)); }
    void setCustomControlsEnabled(bool enabled) override { record("customControls " + flag(enabled)); }
    void setClickToExpandEnabled(bool enabled) override { record("clickToExpand " + flag(enabled)); }

    // Each recording override funnels through here, so calls keeps the exact order in which the
    // handler reached the fake.
    void record(std::string line) { calls.push_back(std::move(line)); }

    // The defaults give an ad view with a player, a flat (non-360) view, a controller, no
    // configuration and no precache handler.
    bool hasPlayer{true};
    bool hasController{true};
    bool sphericalView{false};
    std::shared_ptr<DVAVideoConfiguration> configuration;
    std::shared_ptr<DVAPrecacheDMSGHandler> precache;
    std::vector<std::string> calls;
    std::vector<std::string> events;
};

// Clears earlier calls so each check sees only this request's, and expects handleRequest to accept
// the URL even when no action runs, as with an unknown action.
std::vector<std::string> callsOf(DVADMSGHandler& handler, const std::string& url, VideoAdView& adView)
{
    adView.calls.clear();
    EXPECT_TRUE(handler.handleRequest(platform::URL::parse(url).value(), &adView)) << url;
    return adView.calls;
}

TEST(DVAVideoPlayerDMSGHandlerTest, EachVideoActionReachesThePlayerItsViewOrTheAdView)
{
    struct Case {
        const char* url;
        std::vector<std::string> calls;
    };
    // Each case lists every expected call in order; an empty list means the message is taken but
    // nothing is reached.
    const Case cases[] = {
        {"dmsg://ad/video?action=new&x=1&y=2&w=300&h=150&spherical=true",
         {"frame 1,2 300x150", "spherical 1", "configuration", "setUp -"}},
        {"dmsg://ad/video?action=new&y=2&w=300&h=150",
         {"frame 0,0 0x0", "spherical 0", "configuration", "setUp -"}},
        {"dmsg://ad/video?action=position&x=5&y=6&w=7&h=8", {"frame 5,6 7x8"}},
        {"dmsg://ad/video?action=src&src=https%3A%2F%2Fcdn.example%2Fv.mp4",
         {"setUp https://cdn.example/v.mp4"}},
        {"dmsg://ad/video?action=load", {"load"}},
        {"dmsg://ad/video?action=play&user_initiated=true",
         {"disableOptimization", "resetOptimization", "play 1", "enableOptimization"}},
        {"dmsg://ad/video?action=pause", {"pause 0", "optimize"}},
        {"dmsg://ad/video?action=volume&volume=0.5&user_initiated=1", {"volume 0.5 1"}},
        {"dmsg://ad/video?action=volume&user_initiated=1", {}},
        {"dmsg://ad/video?action=muted&muted=yes", {"muted 1 0"}},
        {"dmsg://ad/video?action=muted", {}},
        {"dmsg://ad/video?action=currentTime&time=12.25", {"seek 12.25"}},
        {"dmsg://ad/video?action=currentTime&time=soon", {"seek 0"}},
        {"dmsg://ad/video?action=hide", {"hide"}},
        {"dmsg://ad/video?action=show", {"show"}},
        {"dmsg://ad/video?action=rotation&degrees=90", {"rotate 90"}},
        {"dmsg://ad/video?action=background&color=%23ff0000", {"background 1 0 0"}},
        {"dmsg://ad/video?action=background&color=nonsense", {}},
        {"dmsg://ad/video?action=touchMove&dx=3", {}},
        {"dmsg://ad/video?action=rewind", {}},
        {"dmsg://ad/video", {}},
    };
    DVAVideoPlayerDMSGHandler handler;
    // A fresh fake for each case keeps one case's configuration from reaching the next.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.url);
        VideoAdView adView;
        EXPECT_EQ(callsOf(handler, testCase.url, adView), testCase.calls);
    }

    VideoAdView spherical;
    spherical.sphericalView = true;
    // dx alone on a 360-degree view reaches it with dy as 0; the same URL on a flat view recorded
    // nothing above.
    EXPECT_EQ(callsOf(handler, "dmsg://ad/video?action=touchMove&dx=3", spherical),
              (std::vector<std::string>{"touch 3,0"}));

    VideoAdView withoutPlayer;
    withoutPlayer.hasPlayer = false;
    // Without a player the view is gone too, so play records nothing, not even the optimization
    // steps.
    EXPECT_EQ(callsOf(handler, "dmsg://ad/video?action=play&user_initiated=1", withoutPlayer),
              std::vector<std::string>{});
    // Pause still asks the ad view to optimize when there is no player.
    EXPECT_EQ(callsOf(handler, "dmsg://ad/video?action=pause", withoutPlayer),
              std::vector<std::string>{"optimize"});
}

TEST(DVAVideoPlayerDMSGHandlerTest, LoadControlUpdatesTheBufferTimesItNames)
{
    DVAVideoPlayerDMSGHandler handler;
    VideoAdView adView;
    // Buffer times arrive in milliseconds; the checks below expect seconds, so 1000 ms becomes
    // 1.0.
    callsOf(handler, "dmsg://ad/video?action=new&minBufferMs=1000&maxBufferMs=5000&maxBufferBytes=4096",
            adView);
    ASSERT_TRUE(adView.configuration);
    EXPECT_EQ(adView.configuration->precacheMaxBufferBytes(), 4096);
    // Only maxBufferMs is named, so the minimum set by "new" must survive: 1.0 s minimum and 8.0 s
    // maximum.
    callsOf(handler, "dmsg://ad/video?action=loadControl&maxBufferMs=8000", adView);
    EXPECT_EQ(adView.configuration->bufferTimes().minBuffer, 1.0);
    EXPECT_EQ(adView.configuration->bufferTimes().maxBuffer, 8.0);
}

TEST(DVAVideoPlayerDMSGHandlerTest, APageSourceThatIsAFileMustBeTheAdViewsOwnPrecachedFile)
{
    DVAVideoPlayerDMSGHandler handler;
    VideoAdView adView;
    adView.precache = DVAPrecacheDMSGHandler::create();
    // A file URL other than the precached one, a data: URL and a javascript: URL must each be
    // refused with no call.
    for (const char* url : {"dmsg://ad/video?action=src&src=file%3A%2F%2F%2Fetc%2Fpasswd",
                            "dmsg://ad/video?action=src&src=data%3Avideo%2Fmp4%2CAAAA",
                            "dmsg://ad/video?action=src&src=javascript%3Aalert(1)"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(callsOf(handler, url, adView), std::vector<std::string>{});
    }
}

TEST(DVAVideoMetadataDMSGHandlerTest, EachGivenValueReachesTheVideoController)
{
    DVAVideoMetadataDMSGHandler handler;
    VideoAdView adView;
    // Every value present is forwarded after hasVideoContent, in the handler's order;
    // playbackState=3 arrives as the integer 3 and muted=false as 0.
    EXPECT_EQ(
        callsOf(handler,
                "dmsg://ad/videoMeta?duration=30.5&currentTime=2&playbackState=3&muted=false"
                "&aspectRatio=1.5&customControlsAllowed=1&clickToExpandAllowed=0",
                adView),
        (std::vector<std::string>{"hasVideoContent 1", "duration 30.5", "currentTime 2", "playbackState 3",
                                  "videoMuted 0", "aspectRatio 1.5", "customControls 1", "clickToExpand 0"}));
    // With only muted given, no other setter runs, so earlier values are left as they were.
    EXPECT_EQ(callsOf(handler, "dmsg://ad/videoMeta?muted=1", adView),
              (std::vector<std::string>{"hasVideoContent 1", "videoMuted 1"}));

    VideoAdView withoutController;
    withoutController.hasController = false;
    // Without a controller, not even hasVideoContent is recorded.
    EXPECT_EQ(callsOf(handler, "dmsg://ad/videoMeta?duration=3", withoutController),
              std::vector<std::string>{});
}

TEST(DVANativeAdVideoClickDMSGHandlerTest, AVideoClickIsPostedForTheNativeAd)
{
    DVANativeAdVideoClickDMSGHandler handler;
    VideoAdView adView;
    std::vector<platform::Notification> posted;
    // Collects every click notification posted on the default center.
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        kDVANativeAdVideoClickNotification, nullptr,
        [&](const platform::Notification& notification) { posted.push_back(notification); });
    callsOf(handler, "dmsg://ad/videoClicked?x=10&y=20", adView);
    // Exactly one notification is expected for one click message.
    ASSERT_EQ(posted.size(), 1u);
    // The sender is the ad view's notification object.
    EXPECT_EQ(posted[0].object, adView.notificationObject());
    // The x and y values arrive as strings, passed on unchanged from the URL query.
    EXPECT_EQ(posted[0].userInfo, (platform::Dictionary{{"x", "10"}, {"y", "20"}}));
}

} // namespace
} // namespace ads
