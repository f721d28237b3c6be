// An ad video's start, from the page's source to the first frame ready in the ad view's player view,
// against a bare playbin playing the same clip into an appsink, turn about; the ratio is the medians'.
// The clip (H.264 and AAC in MP4) is made with GStreamer when the program starts; sound goes to the
// output GST_AUDIO_SINK names (fakesink when unset, so no sound device is needed).
#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/video/DVAAdViewVideoPresentation.h"
#include "ads/video/DVAScopedVideoRegistration.h"
#include "ads/video/DVAVideoRegistration.h"
#include "bench/PeerPlaybin.h"
#include "bench/Percentile.h"
#include "platform/media/TestVideoClip.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/PlayerLayerView.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kWatchdog{10};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One second of 640×360 video with sound, written once.
const std::filesystem::path& clipPath()
{
    static const std::filesystem::path path = [] {
        auto clip = std::filesystem::temp_directory_path() /
                    ("tpc-video-benchmark-" + std::to_string(getpid()) + ".mp4");
        platform::writeTestVideoClip(clip, {.width = 640, .height = 360, .numberOfFrames = 30});
        return clip;
    }();
    return path;
}

// The ad view's road: the page's source set up, the item ready, the player view made, its first frame in.
double sdkStart(ads::DVAAdView& adView)
{
    auto start = Clock::now();
    adView.video()->setUpVideoPlayerWithURLResourceCacheConfiguration(platform::URL::fileURL(clipPath()),
                                                                      nullptr, nullptr);
    auto* presentation = static_cast<ads::DVAAdViewVideoPresentation*>(adView.video());
    auto firstFrame = [&] {
        auto* view = presentation->playerView();
        if (!view || view->subviews().empty())
            return false;
        auto* layer = dynamic_cast<platform::PlayerLayerView*>(view->subviews().front());
        return layer && layer->isReadyForDisplay();
    };
    if (!platform::spinUntil(firstFrame, kWatchdog))
        return -1;
    return millisecondsSince(start);
}

// The peer: a playbin made for the start, its frames into an appsink set as GStreamer advises.
double bareStart()
{
    bench::FirstBufferWatch firstFrame;
    auto start = Clock::now();
    GstElement* playbin = bench::makePeerPlaybin(clipPath(), "fakesink");
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRA");
    g_object_set(sink, "caps", caps, "wait-on-eos", FALSE, "drop", TRUE, "max-buffers", 1u, nullptr);
    gst_caps_unref(caps);
    firstFrame.watch(sink);
    g_object_set(playbin, "video-sink", sink, nullptr);
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    double milliseconds = firstFrame.millisecondsFrom(start, kWatchdog);
    bench::endPlaybin(playbin);
    return milliseconds;
}

void BM_VideoStartToFirstFrame(benchmark::State& state)
{
    ads::DVAScopedSettings settings;
    ads::DVAScopedVideoRegistration registration;
    ads::registerVideo();
    ads::DVARecordingWebViewFactory factory;
    auto startBoth = [&factory] {
        auto adView = ads::DVAAdView::create({0, 0, 640, 360}, {}, factory.factory());
        double start = sdkStart(*adView);
        adView.reset();
        platform::drainMainLoop();
        return std::pair(start, bareStart());
    };
    // An untimed round first: the clip's encoding and the first load of the decoders would otherwise
    // fall on the first start timed, and on one side only.
    startBoth();
    std::vector<double> starts, peers;
    for (auto _ : state) {
        auto [start, peer] = startBoth();
        starts.push_back(start);
        peers.push_back(peer);
    }
    state.counters["startP50Ms"] = bench::percentile(starts, 0.5);
    state.counters["startP95Ms"] = bench::percentile(starts, 0.95);
    state.counters["peerP50Ms"] = bench::percentile(peers, 0.5);
    state.counters["ratio"] = bench::percentile(starts, 0.5) / bench::percentile(peers, 0.5);
}
BENCHMARK(BM_VideoStartToFirstFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::runMediaBenchmarks(argc, argv);
    std::filesystem::remove(clipPath());
    return 0;
}
