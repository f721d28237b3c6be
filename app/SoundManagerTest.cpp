/*
 * Checks SoundManager::play against a temporary bundle, with a recording output installed as the
 * default audio output so that each prepare and play can be read back with its rate and volume.
 * The suite writes the files once per process; each test points the main bundle at them, gets its
 * own recorder and removes it again at the end.
 */
#include "app/SoundManager.h"

#include "platform/foundation/Bundle.h"
#include "platform/media/RecordingAudioOutput.h"
#include "platform/media/TestToneClip.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace app;
using Kind = platform::AudioEvent::Kind;

namespace {

// A bundle with one real recording, one damaged one, and a recording outside the bundle that names
// built from the phrase file must not reach.
class SoundManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps concurrent runs from sharing or deleting each other's files.
        s_root = std::filesystem::temp_directory_path() / ("sound-manager-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_root / "bundle" / "audio");
        platform::writeTestToneClip(s_root / "bundle" / "audio" / "greetings3.mp3", "lamemp3enc", 5);
        // The copy sits one level above the bundle, where the traversal names in the failure test
        // would land if they were followed.
        std::filesystem::copy_file(s_root / "bundle" / "audio" / "greetings3.mp3", s_root / "outside.mp3");
        // Text under an .mp3 name is found in the bundle but fails to open as audio.
        std::ofstream(s_root / "bundle" / "audio" / "damaged1.mp3") << "not a recording";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_root); }

    void SetUp() override
    {
        platform::Bundle::setMainForTesting(s_root / "bundle");
        // m_output is a member, so every test starts with an empty event list.
        platform::AudioOutput::setDefaultOutput(m_output);
    }
    void TearDown() override { platform::AudioOutput::setDefaultOutput(nullptr); }

    std::vector<Kind> eventKinds() const
    {
        std::vector<Kind> kinds;
        for (auto& event : m_output->events())
            kinds.push_back(event.kind);
        return kinds;
    }

    std::shared_ptr<platform::RecordingAudioOutput> m_output{
        std::make_shared<platform::RecordingAudioOutput>()};
    static inline std::filesystem::path s_root;
};

} // namespace

TEST_F(SoundManagerTest, NormalSpeedHandsBackAnUnstartedPlayer)
{
    auto player = SoundManager::play("greetings3", platform::PlaybackSpeed::Normal, "mp3");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->path().filename(), "greetings3.mp3");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(m_output->events().empty());
    EXPECT_TRUE(player->play());
    ASSERT_EQ(m_output->events().size(), 1u);
    // Exactly one event is recorded: the caller's play reports no separate prepare, and it runs at
    // the default rate and volume.
    EXPECT_EQ(m_output->events()[0].rate, 1.0);
    EXPECT_EQ(m_output->events()[0].volume, 1.0);
}

TEST_F(SoundManagerTest, SlowPlaysAtHalfSpeedAndThreeQuarterVolume)
{
    auto player = SoundManager::play("greetings3", platform::PlaybackSpeed::Half, "mp3");
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->enableRate());
    // The caller's own play reaches a player that already plays and changes nothing.
    player->play();
    EXPECT_EQ(eventKinds(), (std::vector{Kind::Prepare, Kind::Play}));
    EXPECT_EQ(m_output->events()[1].rate, 0.5);
    EXPECT_EQ(m_output->events()[1].volume, 0.75);
}

TEST_F(SoundManagerTest, WhatCannotBeOpenedGivesAnEmptyPlayerAndSaysSo)
{
    // The names are a missing one, a damaged file, three ways out of the bundle and an empty name.
    // All of them go through the half-speed path, which would otherwise start playing.
    for (auto* name : {"greetings99", "damaged1", "../outside", "../../outside", "audio/../../outside", ""}) {
        testing::internal::CaptureStdout();
        auto player = SoundManager::play(name, platform::PlaybackSpeed::Half, "mp3");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error !\n") << name;
        ASSERT_TRUE(player) << name;
        EXPECT_TRUE(player->path().empty()) << name;
        EXPECT_FALSE(player->play()) << name;
    }
    // None of the empty players reached the output.
    EXPECT_TRUE(m_output->events().empty());
}
