#pragma once

// The controller of a video that an ad's page plays itself. The publisher's commands go to the page
// as "pubVideoCmd" messages and change nothing here; the page's video metadata messages set the
// state, and a change of playback state or of muting is told at once to the controller's delegate
// (the public DVAVideoController that serves it). Custom controls and click-to-expand are on only
// when both the ad allows them and the publisher asked for them; custom controls win.
//
// Made with its ad view's video and shared with the public controller that serves it; the ad view is
// held weakly. Main thread only.

#include "ads/core/DVAVideoPlayback.h"
#include "ads/display/DVAVideoControlling.h"
#include "platform/foundation/WeakPtr.h"

namespace ads {

class DVAAdView;

class DVAAdViewVideoController final : public DVAVideoControlling, public DVADMSGVideoController {
public:
    explicit DVAAdViewVideoController(DVAAdView& adView);

    void setMute(bool mute) override;
    void play() override;
    void pause() override;
    void setInitialStateWithVideoOptions(const DVAVideoOptions* options) override;
    bool hasVideoContent() const override { return m_hasVideoContent; }
    double aspectRatio() const override { return m_aspectRatio; }
    bool customControlsEnabled() const override;
    int64_t videoPlaybackState() const override { return m_videoPlaybackState; }
    bool clickToExpandEnabled() const override;
    void setControllerDelegate(platform::WeakPtr<DVAAdViewVideoControllerDelegate> delegate) override
    {
        m_delegate = delegate;
    }

    void setHasVideoContent(bool has) override { m_hasVideoContent = has; }
    void setVideoDuration(float seconds) override { m_videoDuration = seconds; }
    void setCurrentPlaybackTime(float seconds) override { m_currentPlaybackTime = seconds; }
    void setVideoPlaybackState(int64_t state) override;
    void setVideoMuted(bool muted) override;
    void setAspectRatio(double aspectRatio) override { m_aspectRatio = aspectRatio; }
    void setCustomControlsEnabled(bool allowed) override { m_customControlsAllowed = allowed; }
    void setClickToExpandEnabled(bool allowed) override { m_clickToExpandAllowed = allowed; }

    double videoDuration() const { return m_videoDuration; }
    double currentPlaybackTime() const { return m_currentPlaybackTime; }
    bool videoMuted() const { return m_videoMuted; }

private:
    void sendCommand(platform::Dictionary command);

    platform::WeakPtr<DVAAdView> m_adView;
    platform::WeakPtr<DVAAdViewVideoControllerDelegate> m_delegate;
    int64_t m_videoPlaybackState{kDVAVideoPlaybackStateNone};
    double m_videoDuration{0};
    double m_currentPlaybackTime{0};
    bool m_videoMuted{false};
    bool m_hasVideoContent{false};
    double m_aspectRatio{0};
    // What the ad allows, as its page says.
    bool m_customControlsAllowed{false};
    bool m_clickToExpandAllowed{false};
    // What the publisher asked for.
    bool m_customControlsRequested{false};
    bool m_clickToExpandRequested{false};
};

} // namespace ads
