/*
 * Gives an ad's page-played video a native controller: publisher commands become "pubVideoCmd"
 * messages to the ad view, and the page's metadata setters store state locally. Only real changes
 * of playback state or muting go to the weakly held delegate. Whether custom controls and
 * click-to-expand are on is worked out from two flag pairs: what the page allows and what the
 * publisher's options requested.
 */
#include "ads/video/DVAAdViewVideoController.h"

#include "ads/display/DVAAdView.h"
#include "platform/runloop/MainThread.h"

namespace ads {

DVAAdViewVideoController::DVAAdViewVideoController(DVAAdView& adView) : m_adView(adView) {}

void DVAAdViewVideoController::sendCommand(platform::Dictionary command)
{
    // Every command goes through here. A command sent after the ad view is gone is dropped without
    // error.
    MAIN_THREAD_ONLY();
    // The ad view hands the message to its page later, on the main loop.
    if (auto* adView = m_adView.get())
        adView->postJSNotificationUserInfo("pubVideoCmd", command);
}

void DVAAdViewVideoController::setMute(bool mute)
{
    sendCommand({{"action", mute ? "mute" : "unmute"}});
}

void DVAAdViewVideoController::play()
{
    sendCommand({{"action", "play"}});
}

void DVAAdViewVideoController::pause()
{
    sendCommand({{"action", "pause"}});
}

void DVAAdViewVideoController::setInitialStateWithVideoOptions(const DVAVideoOptions* options)
{
    // With null options the defaults are used. The tests show this gives muteStart "1" and both
    // requests 0.
    const DVAVideoOptions defaults;
    const DVAVideoOptions& wishes = options ? *options : defaults;
    // The requests are kept so the two enabled queries can combine them with the page's
    // allowances, which may arrive before or after.
    m_customControlsRequested = wishes.customControlsRequested;
    m_clickToExpandRequested = wishes.clickToExpandRequested;
    // muteStart travels as the string "1" or "0", while the two requests go as int64_t 0 or 1.
    sendCommand({{"action", "initialState"},
                 {"muteStart", wishes.startMuted ? "1" : "0"},
                 {"customControlsRequested", int64_t{wishes.customControlsRequested}},
                 {"clickToExpandRequested", int64_t{wishes.clickToExpandRequested}}});
}

bool DVAAdViewVideoController::customControlsEnabled() const
{
    return m_customControlsAllowed && m_customControlsRequested;
}

bool DVAAdViewVideoController::clickToExpandEnabled() const
{
    // Custom controls win. With everything allowed and requested, custom is on and click-to-expand
    // is off.
    return !customControlsEnabled() && m_clickToExpandRequested && m_clickToExpandAllowed;
}

void DVAAdViewVideoController::setVideoPlaybackState(int64_t state)
{
    MAIN_THREAD_ONLY();
    // A repeated state returns here, so it gives no second event; for example, playbackState=1
    // twice yields one "play".
    if (m_videoPlaybackState == state)
        return;
    // The state is stored before the delegate check, so it is kept even with no delegate.
    m_videoPlaybackState = state;
    auto* delegate = m_delegate.get();
    if (!delegate)
        return;
    // In the tests, states 1 and 2 both give "play", 3 gives "pause" and 4 gives "end". Other
    // values, such as 0 or 5, are stored but send nothing.
    switch (state) {
    case kDVAVideoPlaybackStatePlaying:
    case kDVAVideoPlaybackStatePlayingAgain:
        return delegate->adViewVideoControllerDidPlayVideo(*this);
    case kDVAVideoPlaybackStatePaused:
        return delegate->adViewVideoControllerDidPauseVideo(*this);
    case kDVAVideoPlaybackStateEnded:
        return delegate->adViewVideoControllerDidEndVideoPlayback(*this);
    default:
        return;
    }
}

void DVAAdViewVideoController::setVideoMuted(bool muted)
{
    MAIN_THREAD_ONLY();
    // As with playback state, only a real change of muting reaches the delegate.
    if (m_videoMuted == muted)
        return;
    m_videoMuted = muted;
    auto* delegate = m_delegate.get();
    if (!delegate)
        return;
    if (muted)
        delegate->adViewVideoControllerDidMuteVideo(*this);
    else
        delegate->adViewVideoControllerDidUnmuteVideo(*this);
}

} // namespace ads
