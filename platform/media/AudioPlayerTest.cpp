/*
 * Tests for AudioPlayer that play real encoded tone files through a RecordingAudioOutput installed
 * as the default output, so each test can read back the Play, Stop and Finish events and the
 * seconds rendered. The suite writes an MP3 and a WAV clip into a per-process temporary folder
 * once and removes the folder after the last test. Each test gets a fresh recorder from the
 * fixture and clears the default output when it ends. Asynchronous results are awaited by spinning
 * the run loop until a delegate flag is set. The last test checks AudioOutput's sink fallback
 * directly against GStreamer.
 */
#include "platform/media/AudioPlayer.h"

#include "platform/foundation/URL.h"
#include "platform/media/RecordingAudioOutput.h"
#include "platform/media/TestToneClip.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/TestSupport.h"

#include <fstream>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <optional>

using namespace platform;

namespace {

// A one-second tone through an encoder, so the tests play a real file of each kind.
std::filesystem::path makeClip(const std::filesystem::path& folder, const std::string& name,
                               const std::string& encoder)
{
    auto path = folder / name;
    writeTestToneClip(path, encoder, 10);
    return path;
}

// Records the finish result and whether it came on the main thread. When destroyOnFinish points at
// the test's owning pointer, it resets that pointer from inside the callback, so the player is
// destroyed during its own notification.
class FinishRecorder : public AudioPlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) override
    {
        finished = successfully;
        onMainThread = isMainThread();
        if (destroyOnFinish)
            destroyOnFinish->reset();
        (void)player;
    }
    bool finished{false};
    bool onMainThread{false};
    std::unique_ptr<AudioPlayer>* destroyOnFinish{nullptr};
};

class AudioPlayerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps concurrent runs of the suite from sharing or deleting each other's
        // clips.
        s_folder = std::filesystem::temp_directory_path() / ("audio-player-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(s_folder);
        s_mp3 = makeClip(s_folder, "tone.mp3", "lamemp3enc");
        s_wav = makeClip(s_folder, "tone.wav", "wavenc");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }

    // A new recorder per test means event lists and rendered seconds count only that test's
    // playback.
    void SetUp() override { AudioOutput::setDefaultOutput(m_output); }
    void TearDown() override { AudioOutput::setDefaultOutput(nullptr); }

    // Returns null on failure after a non-fatal expectation, so callers follow with
    // ASSERT_TRUE(player) to end the test.
    static std::unique_ptr<AudioPlayer> open(const std::filesystem::path& path)
    {
        auto player = AudioPlayer::createWithContentsOfURL(URL::fileURL(path));
        EXPECT_FALSE(player.isError()) << path;
        return player.isError() ? nullptr : player.releaseValue();
    }

    std::vector<AudioEvent::Kind> eventKinds() const
    {
        std::vector<AudioEvent::Kind> kinds;
        for (auto& event : m_output->events())
            kinds.push_back(event.kind);
        return kinds;
    }

    std::shared_ptr<RecordingAudioOutput> m_output{std::make_shared<RecordingAudioOutput>()};
    static inline std::filesystem::path s_folder, s_mp3, s_wav;
};

} // namespace

TEST_F(AudioPlayerTest, OpeningFailsWithAClearErrorForWhatIsNotPlayable)
{
    // A text file and an empty file with a sound extension show that NotAudio is judged by
    // content, not by name. The folder itself stands for a path that exists but is not a file, and
    // is expected as FileNotFound.
    std::ofstream(s_folder / "text.mp3") << "this is not a sound";
    std::ofstream(s_folder / "empty.mp3");
    struct Case {
        std::string url;
        int64_t code;
    } cases[] = {
        {URL::fileURL(s_folder / "missing.mp3").absoluteString(), AudioPlayer::FileNotFound},
        {URL::fileURL(s_folder).absoluteString(), AudioPlayer::FileNotFound},
        {URL::fileURL(s_folder / "text.mp3").absoluteString(), AudioPlayer::NotAudio},
        {URL::fileURL(s_folder / "empty.mp3").absoluteString(), AudioPlayer::NotAudio},
        {"https://example.com/tone.mp3", AudioPlayer::NotLocalFile},
    };
    for (auto& testCase : cases) {
        auto url = URL::parse(testCase.url);
        ASSERT_FALSE(url.isError()) << testCase.url;
        auto player = AudioPlayer::createWithContentsOfURL(*url);
        ASSERT_TRUE(player.isError()) << testCase.url;
        EXPECT_EQ(player.error().domain(), AudioPlayer::errorDomain);
        EXPECT_EQ(player.error().code(), testCase.code) << testCase.url;
        EXPECT_FALSE(player.error().localizedDescription().empty());
    }
}

// Opening tells sound from other files by their first bytes and never waits for the pipeline: a file
// that starts like sound but does not decode fails later, through the delegate, and plays nothing.
TEST_F(AudioPlayerTest, AFileThatStartsLikeSoundButDoesNotDecodeTellsTheDelegate)
{
    class DecodeErrorRecorder : public AudioPlayerDelegate {
    public:
        void audioPlayerDecodeErrorDidOccur(AudioPlayer&, const Error& error) override { failure = error; }
        std::optional<Error> failure;
    };
    auto path = s_folder / "tagged-noise.mp3";
    {
        // An ID3 tag of ten bytes, then what no decoder takes.
        std::ofstream file(path, std::ios::binary);
        file.write("ID3\x03\x00\x00\x00\x00\x00\x0a", 10);
        file << std::string(10, '\0') << std::string(2000, 'z');
    }
    auto player = open(path);
    ASSERT_TRUE(player);
    auto delegate = std::make_shared<DecodeErrorRecorder>();
    player->setDelegate(delegate);
    player->play();
    // ASSERT, so a delegate that never hears of the failure ends the test before the optional is
    // dereferenced below.
    ASSERT_TRUE(spinUntil([&] { return delegate->failure.has_value(); }));
    EXPECT_EQ(delegate->failure->code(), AudioPlayer::NotAudio);
    EXPECT_FALSE(player->isPlaying());
    // Zero rendered seconds shows the failure was found before any sound reached the output.
    EXPECT_EQ(m_output->renderedSeconds(), 0);
}

TEST_F(AudioPlayerTest, PlainPlayerPlaysNothing)
{
    // A default-constructed player has no file: preparing and playing fail, stop does nothing, and
    // no event is recorded.
    AudioPlayer player;
    EXPECT_FALSE(player.prepareToPlay());
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.isPlaying());
    player.stop();
    EXPECT_EQ(player.duration(), 0);
    EXPECT_TRUE(m_output->events().empty());
}

TEST_F(AudioPlayerTest, PlaysToTheEndAndTellsItsDelegateOnTheMainThread)
{
    // Both clips share one recorder, so events are cleared per pass and rendered seconds are
    // measured as a difference.
    for (auto& path : {s_mp3, s_wav}) {
        m_output->clearEvents();
        double renderedBefore = m_output->renderedSeconds();
        auto player = open(path);
        ASSERT_TRUE(player);
        EXPECT_NEAR(player->duration(), 1.0, 0.1) << path;
        auto delegate = std::make_shared<FinishRecorder>();
        player->setDelegate(delegate);
        EXPECT_TRUE(player->play());
        EXPECT_TRUE(player->isPlaying());
        ASSERT_TRUE(spinUntil([&] { return delegate->finished; })) << path;
        EXPECT_TRUE(delegate->onMainThread);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_NEAR(m_output->renderedSeconds() - renderedBefore, 1.0, 0.1) << path;
        // Exactly Play then Finish: a natural end must not also record a Stop.
        EXPECT_EQ(eventKinds(), (std::vector{AudioEvent::Kind::Play, AudioEvent::Kind::Finish}));
        EXPECT_EQ(m_output->events().front().path, path.string());
    }
}

TEST_F(AudioPlayerTest, HalfSpeedStretchesTheSoundToTwiceItsLength)
{
    auto player = open(s_mp3);
    ASSERT_TRUE(player);
    auto delegate = std::make_shared<FinishRecorder>();
    player->setDelegate(delegate);
    // Rate is set after prepareToPlay, so the prepared player must still pick it up when play
    // starts.
    player->setEnableRate(true);
    EXPECT_TRUE(player->prepareToPlay());
    player->setRate(0.5);
    player->setVolume(0.75);
    player->play();
    ASSERT_TRUE(spinUntil([&] { return delegate->finished; }));
    // At rate 0.5 the one-second clip needs 1.0 / 0.5 = 2.0 seconds of output, within 0.15.
    EXPECT_NEAR(m_output->renderedSeconds(), 2.0, 0.15);
    ASSERT_EQ(m_output->events().size(), 3u);
    // The Play event carries the rate and volume in effect when play began.
    EXPECT_EQ(m_output->events()[1], (AudioEvent{AudioEvent::Kind::Play, s_mp3.string(), 0.5, 0.75}));
}

TEST_F(AudioPlayerTest, RateAndVolumeStayInRange)
{
    auto player = open(s_wav);
    ASSERT_TRUE(player);
    player->setRate(0.5);
    player->play();
    EXPECT_EQ(m_output->events().back().rate, 1.0) << "a rate applies only once rate changes are enabled";
    player->stop();
    struct Case {
        double requested, rate;
    } rates[] = {{0.1, 0.5}, {3, 2}, {1.5, 1.5}, {std::nan(""), 1}};
    for (auto& testCase : rates) {
        player->setRate(testCase.requested);
        EXPECT_EQ(player->rate(), testCase.rate);
    }
    struct VolumeCase {
        double requested, volume;
    } volumes[] = {{-1, 0}, {2, 1}, {0.25, 0.25}, {INFINITY, 1}};
    for (auto& testCase : volumes) {
        player->setVolume(testCase.requested);
        EXPECT_EQ(player->volume(), testCase.volume);
    }
}

TEST_F(AudioPlayerTest, DestroyingAPlayingPlayerStopsIt)
{
    auto player = open(s_mp3);
    ASSERT_TRUE(player);
    auto delegate = std::make_shared<FinishRecorder>();
    player->setDelegate(delegate);
    player->play();
    // Destroying a playing player must record a Stop and no finish. The short spin lets any queued
    // callback run before the checks.
    player.reset();
    spinFor(std::chrono::milliseconds(5));
    EXPECT_FALSE(delegate->finished);
    EXPECT_EQ(eventKinds(), (std::vector{AudioEvent::Kind::Play, AudioEvent::Kind::Stop}));
}

TEST_F(AudioPlayerTest, DelegateMayDestroyThePlayerWhenItFinishes)
{
    auto player = open(s_wav);
    ASSERT_TRUE(player);
    auto delegate = std::make_shared<FinishRecorder>();
    // The test passes only if the player survives being destroyed inside its own finish callback
    // and leaves the pointer null.
    delegate->destroyOnFinish = &player;
    player->setDelegate(delegate);
    player->play();
    ASSERT_TRUE(spinUntil([&] { return delegate->finished; }));
    EXPECT_EQ(player, nullptr);
}

TEST_F(AudioPlayerTest, PlaysAgainFromTheStartAfterFinishing)
{
    auto player = open(s_wav);
    ASSERT_TRUE(player);
    auto delegate = std::make_shared<FinishRecorder>();
    player->setDelegate(delegate);
    player->play();
    ASSERT_TRUE(spinUntil([&] { return delegate->finished; }));
    // After a natural finish the position rewinds to zero, so the second play renders the whole
    // clip again: two one-second plays give about 2.0 seconds.
    EXPECT_NEAR(player->currentTime(), 0, 0.05);
    delegate->finished = false;
    player->play();
    ASSERT_TRUE(spinUntil([&] { return delegate->finished; }));
    EXPECT_NEAR(m_output->renderedSeconds(), 2.0, 0.15);
}

TEST(AudioOutputTest, FallsBackToASilentSinkWhenTheRequestedOneCannotBeMade)
{
    gst_init(nullptr, nullptr);
    const char* saved = std::getenv("GST_AUDIO_SINK");
    // The value is copied now because getenv's pointer may not survive the setenv below; it is
    // restored at the end so later tests see the same environment.
    std::string previous = saved ? saved : "";
    setenv("GST_AUDIO_SINK", "no-such-audio-sink", 1);
    AudioOutput output;
    // The second sink comes from what the first one's try found.
    for (int attempt = 0; attempt < 2; ++attempt) {
        GstElement* sink = output.createSink();
        ASSERT_NE(sink, nullptr);
        // Expects fakesink on both attempts, even though the environment asks for a sink that
        // cannot be made.
        EXPECT_STREQ(GST_OBJECT_NAME(gst_element_get_factory(sink)), "fakesink");
        gst_object_unref(sink);
    }
    if (saved)
        setenv("GST_AUDIO_SINK", previous.c_str(), 1);
    else
        unsetenv("GST_AUDIO_SINK");
}
