/*
 * Drives the manager through scripted reports about two fake players and checks, after each
 * report, the app's audio session and the delegate's events. The fixture wraps a platform audio
 * session in DVAAudioSession, builds the manager on it, records events in a publisher and starts
 * both players so their rate is positive. Each test lists Steps for run(). Cases cover muted and
 * audible autoplay, user sound taking over, reports about players the manager does not hold,
 * handing audio back to another app, a publisher-managed session and old systems.
 */
#include "ads/video/DVAAudioVideoManager.h"

#include "ads/foundation/DVAAudioSession.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/FakeVideoPlayer.h"
#include "platform/services/AudioSession.h"
#include "platform/ui/Device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads {
namespace {

// Weakable lets the fixture hand its address to the manager as a weak delegate.
class RecordingAudioPublisher final : public platform::Weakable, public DVAAudioVideoManagerDelegate {
public:
    void audioVideoManagerWillPlayVideo(DVAAudioVideoManager&) override
    {
        events.push_back("will play video");
    }
    void audioVideoManagerDidPauseAllVideo(DVAAudioVideoManager&) override
    {
        events.push_back("paused all video");
    }
    void audioVideoManagerWillPlayAudio(DVAAudioVideoManager&) override
    {
        events.push_back("will play audio");
    }
    void audioVideoManagerDidStopPlayingAudio(DVAAudioVideoManager&) override
    {
        events.push_back("stopped audio");
    }
    // The exchange empties the list, so each step compares only the events its own report caused.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

enum class Report { VideoStarts, VideoPauses, SoundStarts, SoundStops };

// One report of a player, and what the publisher and the app's audio session show afterwards.
struct Step {
    Report report;
    // Index into m_players, 0 or 1.
    int player;
    bool userInitiated;
    // Expected session() text after the report, such as Ambient+mix.
    std::string session;
    // Expected delegate events, in call order.
    std::vector<std::string> events;
};

// The app had its own category before any ad played: playback, mixed with others.
class DVAAudioVideoManagerTest : public testing::Test {
protected:
    DVAAudioVideoManagerTest()
    {
        MUST(m_session.setCategoryWithOptions(platform::AudioSessionCategoryPlayback,
                                              platform::AudioSessionCategoryOptionMixWithOthers));
        m_manager->setDelegate(&m_publisher);
        // A positive rate is what the hand-back reads to decide whether to resume a player.
        for (auto& player : m_players)
            player->play();
    }

    // The session as a short text: its category, "+mix" when mixed with others.
    std::string session() const
    {
        std::string category = m_session.category();
        // Drops the fixed category-name prefix so the expected texts stay short.
        category.erase(0, std::string("AVAudioSessionCategory").size());
        return category + (m_session.categoryOptions() & platform::AudioSessionCategoryOptionMixWithOthers
                               ? "+mix"
                               : "");
    }

    void run(const std::vector<Step>& steps)
    {
        int index = 0;
        for (const auto& step : steps) {
            // Failures name the step that caused them.
            SCOPED_TRACE(testing::Message() << "step " << index++);
            const auto& player = m_players[step.player];
            switch (step.report) {
            case Report::VideoStarts:
                m_manager->playerWillStartPlayingVideoUserInitiated(player, step.userInitiated);
                break;
            case Report::VideoPauses:
                m_manager->playerDidPauseVideo(player);
                break;
            case Report::SoundStarts:
                m_manager->playerWillStartPlayingSoundUserInitiated(player, step.userInitiated);
                break;
            case Report::SoundStops:
                m_manager->playerDidStopPlayingSound(player);
                break;
            }
            EXPECT_EQ(session(), step.session);
            EXPECT_EQ(m_publisher.takeEvents(), step.events);
        }
    }

    DVAScopedSettings m_settings;
    platform::AudioSession m_session;
    // Members initialize in declaration order: the platform session before the wrapper that refers
    // to it, and the wrapper before the manager built on it.
    std::shared_ptr<DVAAudioSession> m_audioSession = DVAAudioSession::create(m_session);
    std::shared_ptr<DVAAudioVideoManager> m_manager = DVAAudioVideoManager::create(*m_audioSession);
    RecordingAudioPublisher m_publisher;
    std::shared_ptr<platform::FakeVideoPlayer> m_players[2] = {platform::FakeVideoPlayer::create(),
                                                               platform::FakeVideoPlayer::create()};
};

TEST_F(DVAAudioVideoManagerTest, AMutedAutoplayMixesAndTheUsersUnmuteTakesTheSessionForPlayback)
{
    // Muted, so the video start registers no sound and the session goes mixable. The repeated
    // start does nothing, the user's sound takes playback, and the pause restores the app's
    // Playback+mix after the stop path had set Ambient+mix.
    m_players[0]->setMuted(true);
    run({
        {Report::VideoStarts, 0, false, "Ambient+mix", {"will play video"}},
        {Report::VideoStarts, 0, false, "Ambient+mix", {}},
        {Report::SoundStarts, 0, true, "Playback", {"will play audio"}},
        {Report::VideoPauses, 0, false, "Playback+mix", {"stopped audio", "paused all video"}},
    });
}

TEST_F(DVAAudioVideoManagerTest, AnAudibleAutoplaySoundsAloneAndALaterUserSoundTakesOver)
{
    // The audible autoplay records sound before video, hence the event order and solo mode. Player
    // 1's start adds its sound silently, and its user sound then takes playback with no event.
    // Stopping it keeps playback while player 0 sounds. The last stop, with two videos still
    // playing, goes mixable and skips the hand-back.
    run({
        {Report::VideoStarts, 0, false, "SoloAmbient", {"will play audio", "will play video"}},
        {Report::VideoStarts, 1, false, "SoloAmbient", {}},
        {Report::SoundStarts, 1, true, "Playback", {}},
        {Report::SoundStops, 1, false, "Playback", {}},
        {Report::SoundStops, 0, false, "Ambient+mix", {"stopped audio"}},
    });
}

TEST_F(DVAAudioVideoManagerTest, NothingTakesTheSessionFromASoundTheUserStarted)
{
    // After the first user sound, neither an automatic nor a second user sound changes anything.
    // When the last one stops no video plays, so the session stays in Playback.
    run({
        {Report::SoundStarts, 0, true, "Playback", {"will play audio"}},
        {Report::SoundStarts, 1, false, "Playback", {}},
        {Report::SoundStarts, 1, true, "Playback", {}},
        {Report::SoundStops, 0, false, "Playback", {}},
        {Report::SoundStops, 1, false, "Playback", {"stopped audio"}},
    });
}

TEST_F(DVAAudioVideoManagerTest, ReportsOfPlayersTheManagerDoesNotHoldChangeNothing)
{
    // Neither player was reported as playing or sounding, so both reports return at once.
    run({
        {Report::VideoPauses, 0, false, "Playback+mix", {}},
        {Report::SoundStops, 1, false, "Playback+mix", {}},
    });
    m_manager->playerWillLoad(m_players[0]);
    m_manager->playerWillLoad(m_players[1]);
    m_manager->playerDidUnload(m_players[0]);
    // Two loads and one unload leave 1.
    EXPECT_EQ(m_manager->numLoadedPlayer(), 1);
}

// When the last sound stops while one silent video plays on, another app's interrupted sound comes back
// while the video is paused for a moment, and the video goes on.
TEST_F(DVAAudioVideoManagerTest, TheLastSoundStoppingHandsTheAudioBackAroundTheSilentVideo)
{
    // Another app's audio plays, so the hand-back has something to resume.
    m_session.setOtherAudioPlaying(true);
    m_players[0]->setMuted(true);
    std::vector<float> rates;
    // Records each rate change of the silent video; the expected 0 then 1 are the pause and play
    // around the resume.
    auto observation = m_players[0]->observe(platform::VideoPlayer::Property::Rate,
                                             [&] { rates.push_back(m_players[0]->rate()); });
    run({
        {Report::VideoStarts, 0, false, "Ambient+mix", {"will play video"}},
        {Report::SoundStarts, 1, true, "Playback", {"will play audio"}},
        {Report::SoundStops, 1, false, "Ambient", {"stopped audio"}},
    });
    EXPECT_FALSE(m_session.isActive()) << "let go, so the other app's audio resumes";
    EXPECT_EQ(rates, (std::vector<float>{0, 1}));
}

// A publisher that manages its audio session and asked to keep its category: the SDK never sets one,
// and once all ad sound stops it puts back what it had saved and lets go.
TEST_F(DVAAudioVideoManagerTest, AnApplicationManagedSessionKeepsItsCategory)
{
    // With the publisher managing the session, this setting makes sound starts return before any
    // mode is set.
    m_settings.set("dvas:pub_unm_aud_cat_ctrl_enabled", true);
    // Disables the session, so the mixable call at the video start leaves the category as it was.
    m_manager->setAudioSessionIsApplicationManaged(true);
    m_players[0]->setMuted(true);
    run({
        {Report::VideoStarts, 0, false, "Playback+mix", {"will play video"}},
        {Report::SoundStarts, 1, true, "Playback+mix", {"will play audio"}},
        {Report::SoundStops, 1, false, "Playback+mix", {"stopped audio"}},
    });
    // The last sound stop disabled the session again, so even a direct call changes nothing.
    m_audioSession->setMixableUserInitiated(false, false);
    EXPECT_EQ(session(), "Playback+mix") << "the manager's session handling is off";
}

TEST(DVAAudioVideoManagerOldSystemTest, SystemsBeforeSevenHaveNoManager)
{
    DVAScopedSettings settings;
    // 6.1 fails the 7.0.0 check, so create() returns null.
    platform::Device::current().setSystemVersion("6.1");
    EXPECT_EQ(DVAAudioVideoManager::create(), nullptr);
}

} // namespace
} // namespace ads
