// GStreamer is reached through a module of ours, loaded as the first player starts the engine: a module
// that is missing or broken fails each player with the reason in the log, and the process goes on.
// Each case runs in a fresh process, as the module is looked for once per process.
#include "platform/media/MediaEngine.h"

#include "platform/foundation/SharedModule.h"
#include "platform/foundation/URL.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/TestToneClip.h"
#include "platform/media/VideoPlayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace platform {
namespace {

class MediaEngineModuleDeathTest : public testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        m_folder = std::filesystem::temp_directory_path() / ("media-engine-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // In the child: a sound player and a video player; prints how each failed. The child exits without
    // TearDown, so it removes its own folder.
    [[noreturn]] void playAndExit()
    {
        auto clip = m_folder / "tone.wav";
        writeTestToneClip(clip, "wavenc", 2);
        setSharedModuleFolderForTesting(m_folder);
        auto sound = AudioPlayer::createWithContentsOfURL(URL::fileURL(clip));
        auto video = VideoPlayer::create();
        bool failedCleanly = sound.isError() && sound.error().code() == AudioPlayer::EngineUnavailable &&
                             video->status() == VideoPlayerStatus::Failed && !initializeMediaEngine();
        std::fprintf(stderr, "sound: %s\nvideo: %s\n",
                     sound.isError() ? sound.error().localizedDescription().c_str() : "plays",
                     video->error() ? video->error()->localizedDescription().c_str() : "plays");
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        std::exit(failedCleanly ? 0 : 1);
    }

    std::filesystem::path m_folder;
};

TEST_F(MediaEngineModuleDeathTest, AMissingModuleFailsEachPlayerAndSaysWhereItWasLookedFor)
{
    EXPECT_EXIT(playAndExit(), testing::ExitedWithCode(0),
                "The media engine module libtpc_media_engine.so was not found \\(looked in "
                "[^,]*media-engine-[0-9]+\\)\\..*\nsound: The audio engine could not be started\\.\n"
                "video: The video engine could not be started\\.");
}

TEST_F(MediaEngineModuleDeathTest, ABrokenModuleFailsEachPlayerWithTheLoadersReason)
{
    std::ofstream(m_folder / "libtpc_media_engine.so") << "not a shared object";
    EXPECT_EXIT(
        playAndExit(), testing::ExitedWithCode(0),
        "The media engine module [^ ]*media-engine-[0-9]+/libtpc_media_engine.so could not be "
        "loaded: .*(invalid ELF header|too short).*\nsound: The audio engine could not be started\\.");
}

} // namespace
} // namespace platform
