/*
 * Checks the ad view's video controller through the publisher's public DVAVideoController. Page
 * metadata messages set the state, and only changes become publisher events. Publisher commands
 * reach the page as "pubVideoCmd" dictionaries and change nothing locally. The two control flags
 * combine the ad's allowance with the publisher's request. A banner's public controller ends up
 * serving its ad view's video and sends the banner's options.
 */
#include "ads/video/DVAAdViewVideoController.h"

#include "ads/core/DVAScopedCoreRegistration.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVARecordingWebAdViewMaker.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAVideoController.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "ads/video/DVAScopedVideoRegistration.h"
#include "ads/video/DVAVideoRegistration.h"
#include "ads/video/DVAVideoTestPage.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Stands in for the publisher, recording each delegate callback as a short event name in call
// order.
class RecordingPublisher final : public platform::Weakable, public DVAVideoControllerDelegate {
public:
    void videoControllerDidPlayVideo(DVAVideoController&) override { events.push_back("play"); }
    void videoControllerDidPauseVideo(DVAVideoController&) override { events.push_back("pause"); }
    void videoControllerDidEndVideoPlayback(DVAVideoController&) override { events.push_back("end"); }
    void videoControllerDidMuteVideo(DVAVideoController&) override { events.push_back("mute"); }
    void videoControllerDidUnmuteVideo(DVAVideoController&) override { events.push_back("unmute"); }
    // Returns the events so far and empties the list, so each table step sees only the events its
    // own message caused.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

// An ad view made with the video library registered, showing a page, and the publisher's controller
// serving its video.
class DVAAdViewVideoControllerTest : public testing::Test {
protected:
    // The constructor body runs after every member is built, so the page and its ad view's video
    // exist before the public controller is wired to them.
    DVAAdViewVideoControllerTest()
    {
        m_publicController.setDelegate(&m_publisher);
        m_publicController.setInternalVideoController(m_page->adView->video()->publisherVideoController());
    }
    DVAAdViewVideoController& controller()
    {
        // The cast holds because the registered video's publisherVideoController is the
        // DVAAdViewVideoController it made.
        return static_cast<DVAAdViewVideoController&>(*m_page->adView->video()->publisherVideoController());
    }

    DVAScopedSettings m_settings;
    DVAScopedCoreRegistration m_coreRegistration;
    DVAScopedVideoRegistration m_videoRegistration;
    DVAAdViewDelegate m_delegate;
    // Members are built in declaration order, so the scoped registrations are in place before
    // registerVideo runs and the page is made. Destruction runs in reverse, so they are put back
    // only after the page is gone.
    std::unique_ptr<DVAVideoTestPage> m_page = [this] {
        registerVideo();
        return std::make_unique<DVAVideoTestPage>(m_delegate);
    }();
    // m_publisher is declared before m_publicController, so it is destroyed after it and the
    // controller's delegate pointer never outlives the publisher.
    RecordingPublisher m_publisher;
    DVAVideoController m_publicController;
};

// Only a change of playback state or muting is an event; states the script does not define are kept
// and mean nothing.
TEST_F(DVAAdViewVideoControllerTest, ThePagesMetadataSetsTheStateAndOnlyChangesReachThePublisher)
{
    // Until the page sends metadata, the content flag keeps its false default.
    EXPECT_FALSE(m_publicController.hasVideoContent());
    const struct {
        const char* message;
        int64_t state;
        std::vector<std::string> events;
    } steps[] = {
        {"playbackState=1&duration=12.5&currentTime=2&aspectRatio=1.5", 1, {"play"}},
        {"playbackState=1", 1, {}},
        {"playbackState=2", 2, {"play"}},
        {"playbackState=0", 0, {}},
        {"playbackState=5", 5, {}},
        {"playbackState=3", 3, {"pause"}},
        {"playbackState=4", 4, {"end"}},
        {"muted=true", 4, {"mute"}},
        {"muted=true", 4, {}},
        {"muted=false", 4, {"unmute"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.message);
        // Each step is sent as a dmsg videoMeta URL, the way the page reports its video.
        m_page->send(std::string("dmsg://ad/videoMeta?") + step.message);
        EXPECT_EQ(m_publicController.videoPlaybackState(), step.state);
        EXPECT_EQ(m_publisher.takeEvents(), step.events);
    }
    EXPECT_TRUE(m_publicController.hasVideoContent());
    EXPECT_DOUBLE_EQ(m_publicController.aspectRatio(), 1.5);
    // Duration and time are stored as float. 12.5 and 2 are exact in float, so the double
    // comparisons hold.
    EXPECT_DOUBLE_EQ(controller().videoDuration(), 12.5);
    EXPECT_DOUBLE_EQ(controller().currentPlaybackTime(), 2);

    // Loading the page again clears the content flag until the new page reports.
    m_page->load();
    EXPECT_FALSE(m_publicController.hasVideoContent()) << "a new page has yet to say";
}

// Commands go to the page and change nothing until the page reports the change.
TEST_F(DVAAdViewVideoControllerTest, ThePublishersCommandsReachThePageAsPubVideoCmdMessages)
{
    // None of these calls changes local state; each only queues a message for the page.
    m_publicController.play();
    m_publicController.pause();
    m_publicController.setMute(true);
    m_publicController.setMute(false);
    // Null options send the defaults: muteStart "1", with both requests 0.
    m_publicController.setInitialStateWithVideoOptions(nullptr);
    DVAVideoOptions options;
    options.startMuted = false;
    options.customControlsRequested = true;
    // These options give muteStart "0", customControlsRequested 1 and clickToExpandRequested 0.
    m_publicController.setInitialStateWithVideoOptions(&options);
    // The ad view delivers the messages later on the main loop, so the loop is drained before they
    // are read.
    platform::drainMainLoop();
    EXPECT_EQ(m_page->messages("pubVideoCmd"), (std::vector<platform::Dictionary>{
                                                   platform::Dictionary{{"action", "play"}},
                                                   platform::Dictionary{{"action", "pause"}},
                                                   platform::Dictionary{{"action", "mute"}},
                                                   platform::Dictionary{{"action", "unmute"}},
                                                   platform::Dictionary{{"action", "initialState"},
                                                                        {"muteStart", "1"},
                                                                        {"customControlsRequested", 0},
                                                                        {"clickToExpandRequested", 0}},
                                                   platform::Dictionary{{"action", "initialState"},
                                                                        {"muteStart", "0"},
                                                                        {"customControlsRequested", 1},
                                                                        {"clickToExpandRequested", 0}},
                                               }));
    // No publisher events fire and the mute flag stays false, because only the page's metadata
    // changes state.
    EXPECT_TRUE(m_publisher.events.empty());
    EXPECT_FALSE(controller().videoMuted());
}

// Each control is on only when the ad allows it and the publisher asked for it; custom controls win
// over click-to-expand.
TEST_F(DVAAdViewVideoControllerTest, ControlsNeedTheAdsAllowanceAndThePublishersRequest)
{
    // For the first row, everything is allowed and requested, so custom is on and click-to-expand
    // is off. For the third row, custom is not allowed, so click-to-expand turns on. The last two
    // rows each lack either the allowance or the request for click-to-expand.
    const struct {
        bool customAllowed, customRequested, expandAllowed, expandRequested;
        bool customEnabled, expandEnabled;
    } cases[] = {
        {true, true, true, true, true, false},     {true, false, true, true, false, true},
        {false, true, true, true, false, true},    {false, false, false, true, false, false},
        {false, false, true, false, false, false},
    };
    for (const auto& row : cases) {
        // The trace prints the four inputs as digits, for example "1111" for the first row.
        SCOPED_TRACE(testing::Message()
                     << row.customAllowed << row.customRequested << row.expandAllowed << row.expandRequested);
        DVAVideoOptions options;
        options.customControlsRequested = row.customRequested;
        options.clickToExpandRequested = row.expandRequested;
        // Requests are set before the page's allowances arrive. Both sends overwrite all four
        // flags, so no row leans on an earlier one.
        m_publicController.setInitialStateWithVideoOptions(&options);
        m_page->send(std::string("dmsg://ad/videoMeta?customControlsAllowed=") +
                     (row.customAllowed ? "1" : "0") +
                     "&clickToExpandAllowed=" + (row.expandAllowed ? "1" : "0"));
        EXPECT_EQ(m_publicController.customControlsEnabled(), row.customEnabled);
        EXPECT_EQ(m_publicController.clickToExpandEnabled(), row.expandEnabled);
    }
}

// Once the banner's ad has loaded, its public controller serves the ad view's video, and the page
// hears the publisher's video options.
TEST_F(DVAAdViewVideoControllerTest, TheBannersPublicControllerServesItsAdViewsVideoWithTheOptions)
{
    // Slot display makers registered here are removed when the test ends.
    DVAScopedNeighbourRegistration<DVASlotDisplayMaker> slotAdViews;
    auto maker = std::make_shared<DVARecordingWebAdViewMaker>();
    DVARegisterSlotDisplayMaker(maker);
    DVABannerView banner(kDVAAdSizeSmartBannerPortrait);
    auto options = std::make_shared<DVAVideoOptions>();
    options->startMuted = false;
    options->clickToExpandRequested = true;
    banner.setAdOptions({options});
    RecordingPublisher publisher;
    banner.videoController().setDelegate(&publisher);
    // The factory's most recent page is the one the banner's ad view shows.
    auto& page = maker->factory.last();

    banner.resetVideoController();
    platform::drainMainLoop();
    std::vector<platform::Value> commands;
    // Only two-argument calls whose first argument is "pubVideoCmd" are kept, and the second
    // argument is the command dictionary.
    for (const auto& call : page.functionCalls()) {
        if (call.arguments.size() == 2 && call.arguments[0].stringValue() == "pubVideoCmd")
            commands.push_back(call.arguments[1]);
    }
    // Exactly one command arrives, carrying the banner's options: startMuted false gives "0", and
    // clickToExpandRequested true gives 1.
    EXPECT_EQ(commands, (std::vector<platform::Value>{platform::Dictionary{{"action", "initialState"},
                                                                           {"muteStart", "0"},
                                                                           {"customControlsRequested", 0},
                                                                           {"clickToExpandRequested", 1}}}));
    // The page reports playing through a dmsg navigation, and simulateNavigation is expected to
    // return false.
    EXPECT_FALSE(page.simulateNavigation(
        {.request = platform::URLRequest(DVATestURL("dmsg://ad/videoMeta?playbackState=1")),
         .navigationType = platform::NavigationType::Other}));
    platform::drainMainLoop();
    // The "play" reaches the banner's publisher through the public controller, after the main loop
    // has run.
    EXPECT_EQ(publisher.events, std::vector<std::string>{"play"});
}

} // namespace
} // namespace ads
