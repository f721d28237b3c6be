/*
 * Tests DVAAudioSession against a platform::AudioSession that the fixture first sets to playback
 * with mixing, playing the part of the host app's own setting. Each test drives DVAAudioSession
 * and then reads the category, options and activity back from the session.
 */
#include "ads/foundation/DVAAudioSession.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVAAudioSessionTest : public testing::Test {
protected:
    DVAAudioSessionTest()
    {
        MUST(m_session.setCategoryWithOptions(platform::AudioSessionCategoryPlayback,
                                              platform::AudioSessionCategoryOptionMixWithOthers));
    }

    platform::AudioSession m_session;
    // Declared after m_session, so the session is built before create receives it; swapping the
    // two members would hand create an unbuilt session.
    std::shared_ptr<DVAAudioSession> m_audio = DVAAudioSession::create(m_session);
};

TEST_F(DVAAudioSessionTest, SavesTheAppsStateOnceAndRestoresIt)
{
    m_audio->setMixableUserInitiated(false, false);
    EXPECT_EQ(m_session.category(), platform::AudioSessionCategorySoloAmbient);
    EXPECT_TRUE(m_session.isActive());
    m_audio->setMixableUserInitiated(true, false);
    EXPECT_EQ(m_session.category(), platform::AudioSessionCategoryAmbient);
    EXPECT_EQ(m_session.categoryOptions(), platform::AudioSessionCategoryOptionMixWithOthers);
    m_audio->setMixableUserInitiated(false, true);
    EXPECT_EQ(m_session.category(), platform::AudioSessionCategoryPlayback);
    EXPECT_EQ(m_session.categoryOptions(), platform::AudioSessionCategoryOptionNone);
    // Restores the fixture's playback-with-mixing state rather than the state before the last
    // call, so only the first change saves the app's state.
    m_audio->restoreState();
    EXPECT_EQ(m_session.category(), platform::AudioSessionCategoryPlayback);
    EXPECT_EQ(m_session.categoryOptions(), platform::AudioSessionCategoryOptionMixWithOthers);
}

TEST_F(DVAAudioSessionTest, DisabledLeavesTheSessionAlone)
{
    // While disabled, the change below leaves the category and activity untouched, and
    // restoreState after enabling keeps the category at playback.
    m_audio->disable();
    m_audio->setMixableUserInitiated(false, false);
    EXPECT_EQ(m_session.category(), platform::AudioSessionCategoryPlayback);
    EXPECT_FALSE(m_session.isActive());
    m_audio->enable();
    m_audio->restoreState();
    EXPECT_EQ(m_session.category(), platform::AudioSessionCategoryPlayback);
}

TEST_F(DVAAudioSessionTest, HandsTheAudioBackToAnInterruptedAppOnce)
{
    m_session.setOtherAudioPlaying(true);
    m_audio->setMixableUserInitiated(false, true);
    // With other audio playing, the first call deactivates the session and notifies the others;
    // the second, after reactivation, leaves it active.
    m_audio->resumeBackgroundAppAudioIfInterrupted();
    EXPECT_FALSE(m_session.isActive());
    EXPECT_EQ(m_session.lastDeactivationOptions(),
              platform::AudioSessionSetActiveOptions::NotifyOthersOnDeactivation);
    m_session.setActiveWithOptions(true, platform::AudioSessionSetActiveOptions::None);
    m_audio->resumeBackgroundAppAudioIfInterrupted();
    EXPECT_TRUE(m_session.isActive());

    // Another set-and-restore cycle still does not make the resume deactivate the session again.
    m_audio->setMixableUserInitiated(false, true);
    m_audio->restoreState();
    m_audio->resumeBackgroundAppAudioIfInterrupted();
    EXPECT_TRUE(m_session.isActive());
}

} // namespace
} // namespace ads
