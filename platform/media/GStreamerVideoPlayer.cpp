#include "platform/media/VideoPlayer.h"

namespace platform {

namespace {

// FIXME: The GStreamer engine comes next; until then a player reports that it cannot play.
class UnavailableVideoPlayer final : public VideoPlayer {
public:
    UnavailableVideoPlayer()
    {
        setStatus(VideoPlayerStatus::Failed, Error("platform.VideoPlayer", 1, "No video engine."));
    }

private:
    void rateDidChange() override {}
    void effectiveVolumeDidChange(float) override {}
    void currentItemDidChange(const std::shared_ptr<VideoPlayerItem>&) override {}
    void seekCurrentItem(std::uint64_t identifier, MediaTime, MediaTime, MediaTime) override
    {
        seekDidFinish(identifier, false);
    }
};

} // namespace

std::shared_ptr<VideoPlayer> VideoPlayer::createEnginePlayer()
{
    return std::make_shared<UnavailableVideoPlayer>();
}

} // namespace platform
