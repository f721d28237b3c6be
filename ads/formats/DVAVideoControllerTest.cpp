/*
 * Tests the public video controller against a scripted internal controller and a publisher that
 * records its calls. The cases cover the defaults with nothing set, forwarding of commands and
 * questions, and queued delivery of events. They also cover the swap of internal controllers, a
 * publisher that dies before delivery, and nesting one controller inside another.
 */
#include "ads/formats/DVAVideoController.h"

#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads {
namespace {

// An internal controller whose video the test plays: it answers fixed values, writes down the
// commands it gets and reports events to whoever the public controller made its delegate.
class ScriptedVideo final : public DVAVideoControlling {
public:
    void setMute(bool mute) override { commands.push_back(mute ? "mute" : "unmute"); }
    void play() override { commands.push_back("play"); }
    void pause() override { commands.push_back("pause"); }
    void setInitialStateWithVideoOptions(const DVAVideoOptions* options) override
    {
        commands.push_back(options ? "options" : "default options");
    }
    // These answers differ from the public controller's defaults, so a forwarded answer can be
    // told from a fallback.
    bool hasVideoContent() const override { return true; }
    double aspectRatio() const override { return 16.0 / 9.0; }
    bool customControlsEnabled() const override { return true; }
    int64_t videoPlaybackState() const override { return kDVAVideoPlaybackStatePaused; }
    bool clickToExpandEnabled() const override { return true; }
    void setControllerDelegate(platform::WeakPtr<DVAAdViewVideoControllerDelegate> delegate) override
    {
        m_delegate = delegate;
    }

    // Reports only while a delegate is set; once the public controller swaps this one out, its
    // delegate is cleared and these do nothing.
    void playVideo()
    {
        if (auto* delegate = m_delegate.get())
            delegate->adViewVideoControllerDidPlayVideo(*this);
    }
    void muteVideo()
    {
        if (auto* delegate = m_delegate.get())
            delegate->adViewVideoControllerDidMuteVideo(*this);
    }

    std::vector<std::string> commands;

private:
    platform::WeakPtr<DVAAdViewVideoControllerDelegate> m_delegate;
};

// Weakable so a weak pointer to it can be given to setDelegate; each event is kept with the
// controller it named.
class RecordingPublisher final : public platform::Weakable, public DVAVideoControllerDelegate {
public:
    void videoControllerDidPlayVideo(DVAVideoController& controller) override { record("play", controller); }
    void videoControllerDidPauseVideo(DVAVideoController& controller) override
    {
        record("pause", controller);
    }
    void videoControllerDidEndVideoPlayback(DVAVideoController& controller) override
    {
        record("end", controller);
    }
    void videoControllerDidMuteVideo(DVAVideoController& controller) override { record("mute", controller); }
    void videoControllerDidUnmuteVideo(DVAVideoController& controller) override
    {
        record("unmute", controller);
    }

    std::vector<std::pair<std::string, DVAVideoController*>> events;

private:
    void record(std::string event, DVAVideoController& controller)
    {
        events.emplace_back(event, &controller);
    }
};

TEST(DVAVideoControllerTest, WithoutAnInternalControllerItAnswersNoVideoAndIgnoresCommands)
{
    DVAVideoController controller;
    // These only need to return; there is nothing to forward them to.
    controller.play();
    controller.pause();
    controller.setMute(true);
    controller.setInitialStateWithVideoOptions(nullptr);
    EXPECT_FALSE(controller.hasVideoContent());
    EXPECT_EQ(controller.aspectRatio(), 0.0);
    EXPECT_FALSE(controller.customControlsEnabled());
    // 0 is the fallback state with no internal controller.
    EXPECT_EQ(controller.videoPlaybackState(), 0);
    EXPECT_FALSE(controller.clickToExpandEnabled());
}

TEST(DVAVideoControllerTest, CommandsAndQuestionsGoToTheInternalController)
{
    DVAVideoController controller;
    auto video = std::make_shared<ScriptedVideo>();
    // Installing it also makes the public controller the scripted one's delegate.
    controller.setInternalVideoController(video);
    controller.play();
    controller.setMute(false);
    DVAVideoOptions options;
    controller.setInitialStateWithVideoOptions(&options);
    controller.pause();
    // Order is kept; setMute(false) records "unmute" and non-null options record "options".
    EXPECT_EQ(video->commands, (std::vector<std::string>{"play", "unmute", "options", "pause"}));
    EXPECT_TRUE(controller.hasVideoContent());
    EXPECT_DOUBLE_EQ(controller.aspectRatio(), 16.0 / 9.0);
    EXPECT_EQ(controller.videoPlaybackState(), kDVAVideoPlaybackStatePaused);
    EXPECT_TRUE(controller.customControlsEnabled());
    EXPECT_TRUE(controller.clickToExpandEnabled());
}

// Events reach the publisher later, on the main queue, with the public controller as argument; once
// another controller serves, the old one's events reach nobody.
TEST(DVAVideoControllerTest, TheServingControllersEventsReachThePublisherLaterAndOnlyWhileItServes)
{
    DVAVideoController controller;
    RecordingPublisher publisher;
    controller.setDelegate(&publisher);
    auto first = std::make_shared<ScriptedVideo>();
    controller.setInternalVideoController(first);
    first->playVideo();
    EXPECT_TRUE(publisher.events.empty()) << "queued, not told at once";
    platform::drainMainLoop();
    ASSERT_EQ(publisher.events.size(), 1u);
    // The argument is the public controller, not the scripted one that fired.
    EXPECT_EQ(publisher.events[0], std::make_pair(std::string("play"), &controller));

    auto second = std::make_shared<ScriptedVideo>();
    controller.setInternalVideoController(second);
    // The swap cleared the first controller's delegate, so its mute goes nowhere; only the
    // second's arrives.
    first->muteVideo();
    second->muteVideo();
    platform::drainMainLoop();
    ASSERT_EQ(publisher.events.size(), 2u);
    EXPECT_EQ(publisher.events[1], std::make_pair(std::string("mute"), &controller));
}

TEST(DVAVideoControllerTest, APublisherGoneBeforeTheQueuedCallRunsHearsNothing)
{
    DVAVideoController controller;
    auto publisher = std::make_unique<RecordingPublisher>();
    controller.setDelegate(publisher.get());
    auto video = std::make_shared<ScriptedVideo>();
    controller.setInternalVideoController(video);
    video->playVideo();
    // The publisher dies between the event and the queued call, which then finds its delegate gone
    // and does nothing.
    publisher.reset();
    platform::drainMainLoop();

    // The delegate set after the event is not the one the event was for.
    RecordingPublisher later;
    // When this fires, the stored delegate is still the destroyed publisher, so the event is not
    // for later, which is set just after.
    video->playVideo();
    controller.setDelegate(&later);
    platform::drainMainLoop();
    EXPECT_TRUE(later.events.empty());
}

// A banner that shows another banner (a mediated one) serves that banner's controller: the inner
// controller's events reach the outer publisher, with the outer controller as argument.
TEST(DVAVideoControllerTest, AControllerServingInsideAnotherTellsTheOuterPublisher)
{
    DVAVideoController outer;
    RecordingPublisher publisher;
    outer.setDelegate(&publisher);
    auto inner = std::make_shared<DVAVideoController>();
    RecordingPublisher innerPublisher;
    inner->setDelegate(&innerPublisher);
    auto video = std::make_shared<ScriptedVideo>();
    inner->setInternalVideoController(video);
    // Makes outer the owner of inner: the scripted video reports to inner, inner relays at once to
    // outer, and outer queues the call for its own publisher with itself as argument.
    outer.setInternalVideoController(inner);

    video->playVideo();
    platform::drainMainLoop();
    ASSERT_EQ(publisher.events.size(), 1u);
    EXPECT_EQ(publisher.events[0], std::make_pair(std::string("play"), &outer));
    // With an owner set, inner skips its own publisher.
    EXPECT_TRUE(innerPublisher.events.empty());
    // The question passes through both controllers to the scripted video.
    EXPECT_EQ(outer.videoPlaybackState(), kDVAVideoPlaybackStatePaused);
}

} // namespace
} // namespace ads
