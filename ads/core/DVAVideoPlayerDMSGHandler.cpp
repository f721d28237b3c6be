/*
 * Routes the page's "video" messages to the ad view's native player, its view, its configuration
 * or the ad view itself, and forwards "precache" to the ad view's precache handler. A "video"
 * message is routed a second time, by its "action" parameter, through a second table. Each target
 * method checks that the ad view and the object it needs exist, and does nothing otherwise. "new"
 * stores the frame, the 360-degree flag and the configuration, then asks for a player without a
 * source; a later "src" supplies the URL.
 */
#include "ads/core/DVAVideoPlayerDMSGHandler.h"

#include "ads/core/DVAPrecacheDMSGHandler.h"
#include "ads/core/DVAVideoConfiguration.h"
#include "ads/core/DVAVideoPlayback.h"
#include "ads/foundation/DVAColors.h"
#include "ads/telemetry/DVAResourceCache.h"

namespace ads {
namespace {

// The URL the player may load: an http(s) one without a cache, or the ad view's own precached file with
// its cache; nothing for any other.
std::optional<std::pair<platform::URL, std::shared_ptr<DVAResourceCache>>>
playableSource(DVADMSGAdView& adView, const platform::URL& url)
{
    // Remote sources pass with no cache; a data: or javascript: URL falls through to the file
    // check below and is refused.
    if (url.scheme() == "http" || url.scheme() == "https")
        return std::pair{url, std::shared_ptr<DVAResourceCache>()};
    if (!url.isFileURL())
        return std::nullopt;
    auto* precache = adView.precacheDMSGHandler();
    auto cache = precache ? precache->resourceCache() : nullptr;
    // The page's URL must equal the file URL built from the cache's own file path; any other file
    // yields nothing.
    if (!cache || platform::URL::fileURL(cache->fileURL()) != url)
        return std::nullopt;
    return std::pair{url, cache};
}

} // namespace

// Built once on first use and shared by every instance, so the returned pointer stays valid for
// the program's lifetime.
const DVADMSGHandler::ActionTable* DVAVideoPlayerDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"video", method(&DVAVideoPlayerDMSGHandler::adViewDidReceiveVideoAction)},
        {"precache", method(&DVAVideoPlayerDMSGHandler::adViewDidReceivePrecacheAction)},
    };
    return &table;
}

// Keyed by the value of a "video" message's "action" parameter, and built once like the first
// table.
const DVADMSGHandler::ActionTable& DVAVideoPlayerDMSGHandler::subActionBlockDictionary()
{
    using Self = DVAVideoPlayerDMSGHandler;
    static const ActionTable table{
        {"new", method(&Self::adViewDidReceiveNewVideoAction)},
        {"position", method(&Self::adViewDidReceivePositionVideoAction)},
        {"src", method(&Self::adViewDidReceiveSetVideoSourceAction)},
        {"load", method(&Self::adViewDidReceiveLoadVideoAction)},
        {"loadControl", method(&Self::adViewDidReceiveLoadControlVideoAction)},
        {"play", method(&Self::adViewDidReceivePlayVideoAction)},
        {"pause", method(&Self::adViewDidReceivePauseVideoAction)},
        {"volume", method(&Self::adViewDidReceiveSetVolumeAction)},
        {"muted", method(&Self::adViewDidReceiveMutedVideoAction)},
        {"currentTime", method(&Self::adViewDidReceiveSeekToCurrentTimeAction)},
        {"hide", method(&Self::adViewDidReceiveHideVideoAction)},
        {"show", method(&Self::adViewDidReceiveShowVideoAction)},
        {"rotation", method(&Self::adViewDidReceiveRotationVideoAction)},
        {"background", method(&Self::adViewDidReceiveBackgroundAction)},
        {"touchMove", method(&Self::adViewDidReceiveTouchMoveAction)},
    };
    return table;
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveVideoAction(DVADMSGAdView* adView,
                                                            const platform::Dictionary& parameters)
{
    // An unknown action is still the video message's: taken, and nothing done.
    performSubAction(subActionBlockDictionary(), "action", adView, parameters);
}

void DVAVideoPlayerDMSGHandler::adViewDidReceivePrecacheAction(DVADMSGAdView* adView,
                                                               const platform::Dictionary& parameters)
{
    // The precache work belongs to the ad view's precache handler; without one, the message is
    // dropped.
    if (auto* precache = adView ? adView->precacheDMSGHandler() : nullptr)
        precache->adViewDidReceivePrecacheNotification(adView, parameters);
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveNewVideoAction(DVADMSGAdView* adView,
                                                               const platform::Dictionary& parameters)
{
    if (!adView)
        return;
    // The frame is cached first, through the same code as "position", so a "new" missing x, y, w
    // or h stores a zero frame rather than keeping an older one.
    adViewDidReceivePositionVideoAction(adView, parameters);
    adView->setSpherical(boolParameter(parameters, "spherical").value_or(false));
    // The configuration is read from the same parameters, e.g. minBufferMs=1000 and
    // maxBufferBytes=4096, and replaces any earlier one.
    adView->setVideoConfiguration(DVAVideoConfiguration::initWithDictionary(parameters));
    // No URL, cache or configuration is passed yet; the source comes with a later "src", which
    // passes the configuration stored here.
    adView->setUpVideoPlayerWithURLResourceCacheConfiguration(std::nullopt, nullptr, nullptr);
}

void DVAVideoPlayerDMSGHandler::adViewDidReceivePositionVideoAction(DVADMSGAdView* adView,
                                                                    const platform::Dictionary& parameters)
{
    if (!adView)
        return;
    auto x = numberParameter(parameters, "x");
    auto y = numberParameter(parameters, "y");
    auto width = numberParameter(parameters, "w");
    auto height = numberParameter(parameters, "h");
    platform::Rect frame;
    // All four values are required; if any one is missing or not a number, the default rect is
    // stored, which the tests show as 0,0 0x0.
    if (x && y && width && height)
        frame = platform::Rect{*x, *y, *width, *height};
    adView->setCachedVideoPlayerFrame(frame);
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveSetVideoSourceAction(DVADMSGAdView* adView,
                                                                     const platform::Dictionary& parameters)
{
    // The source is refused when the ad view is gone, the parameter is not a URL, or
    // playableSource rejects it.
    auto url = URLFromParams(parameters, "src");
    if (!adView || !url)
        return;
    auto source = playableSource(*adView, *url);
    if (!source)
        return;
    // The configuration stored by "new" goes along; if none was stored, the player is set up with
    // a null one.
    adView->setUpVideoPlayerWithURLResourceCacheConfiguration(source->first, source->second,
                                                              adView->videoConfiguration());
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveLoadVideoAction(DVADMSGAdView* adView,
                                                                const platform::Dictionary&)
{
    if (auto* player = adView ? adView->videoPlayer() : nullptr)
        player->load();
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveLoadControlVideoAction(DVADMSGAdView* adView,
                                                                       const platform::Dictionary& parameters)
{
    // Only the values the message names change: after new with minBufferMs=1000 and
    // maxBufferMs=5000, loadControl with maxBufferMs=8000 leaves a 1 s minimum and an 8 s maximum.
    if (auto configuration = adView ? adView->videoConfiguration() : nullptr)
        configuration->updateDynamicConfigurationWithDictionary(parameters);
}

void DVAVideoPlayerDMSGHandler::adViewDidReceivePlayVideoAction(DVADMSGAdView* adView,
                                                                const platform::Dictionary& parameters)
{
    if (!adView)
        return;
    auto* view = adView->videoPlayerView();
    // Optimization is switched off and reset before play starts and switched back on after it, in
    // that order; each step is skipped when there is no view.
    if (view) {
        view->disableVideoPlaybackOptimization();
        view->resetVideoPlaybackOptimization();
    }
    if (auto* player = adView->videoPlayer())
        player->playNativePlayerUserInitiated(boolParameter(parameters, "user_initiated").value_or(false));
    if (view)
        view->enableVideoPlaybackOptimization();
}

void DVAVideoPlayerDMSGHandler::adViewDidReceivePauseVideoAction(DVADMSGAdView* adView,
                                                                 const platform::Dictionary& parameters)
{
    if (!adView)
        return;
    if (auto* player = adView->videoPlayer())
        player->pauseNativePlayerUserInitiated(boolParameter(parameters, "user_initiated").value_or(false));
    // Runs even without a player, so any pause on an existing ad view asks it to optimize
    // playback.
    adView->optimizeVideoPlayback();
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveSetVolumeAction(DVADMSGAdView* adView,
                                                                const platform::Dictionary& parameters)
{
    auto* player = adView ? adView->videoPlayer() : nullptr;
    auto volume = numberParameter(parameters, "volume");
    // A volume message without a numeric volume does nothing; no default volume is assumed.
    if (!player || !volume)
        return;
    player->setVolumeUserInitiated(static_cast<float>(*volume),
                                   boolParameter(parameters, "user_initiated").value_or(false));
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveMutedVideoAction(DVADMSGAdView* adView,
                                                                 const platform::Dictionary& parameters)
{
    auto* player = adView ? adView->videoPlayer() : nullptr;
    auto muted = boolParameter(parameters, "muted");
    // A missing muted flag is not defaulted either; the tests show muted=yes read as true.
    if (!player || !muted)
        return;
    player->setMutedUserInitiated(*muted, boolParameter(parameters, "user_initiated").value_or(false));
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveSeekToCurrentTimeAction(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    if (auto* player = adView ? adView->videoPlayer() : nullptr)
        player->seekToTime(numberParameter(parameters, "time").value_or(0));
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveHideVideoAction(DVADMSGAdView* adView,
                                                                const platform::Dictionary&)
{
    if (adView)
        adView->hideVideo();
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveShowVideoAction(DVADMSGAdView* adView,
                                                                const platform::Dictionary&)
{
    if (adView)
        adView->showVideo();
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveRotationVideoAction(DVADMSGAdView* adView,
                                                                    const platform::Dictionary& parameters)
{
    if (adView)
        adView->rotateVideoToDegrees(numberParameter(parameters, "degrees").value_or(0));
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveBackgroundAction(DVADMSGAdView* adView,
                                                                 const platform::Dictionary& parameters)
{
    auto text = stringParameter(parameters, "color");
    // A colour that does not parse, e.g. color=nonsense, leaves the background as it was; #ff0000
    // gives red 1, green 0, blue 0.
    auto color = text ? DVAColorFromHexString(*text) : std::nullopt;
    if (adView && color)
        adView->setLayerBackgroundColor(*color);
}

void DVAVideoPlayerDMSGHandler::adViewDidReceiveTouchMoveAction(DVADMSGAdView* adView,
                                                                const platform::Dictionary& parameters)
{
    auto* view = adView ? adView->videoPlayerView() : nullptr;
    // Touch moves are dropped unless the view is the 360-degree one.
    if (!view || !view->isSpherical())
        return;
    // A missing component counts as 0, so dx=3 alone moves by (3, 0).
    view->handleUserTouchMovedByVector(
        {numberParameter(parameters, "dx").value_or(0), numberParameter(parameters, "dy").value_or(0)});
}

} // namespace ads
