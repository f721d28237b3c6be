#pragma once

// The publisher's handle on the video inside an ad. A banner view owns one for its life and swaps the
// internal controller that serves the ad shown (none while no ad, or a failed one, is shown):
// commands and questions go to that controller, and without one they do nothing and answer "no
// video". The internal controller's playback events reach the publisher's delegate, each queued on
// the main queue; a controller that serves inside another (a mediated banner's) tells that one
// instead. Main thread only.

#include "ads/display/DVAVideoControlling.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>

namespace ads {

class DVAVideoController;

// Told of playback changes; every method is optional and runs on the main thread.
class DVAVideoControllerDelegate {
public:
    virtual ~DVAVideoControllerDelegate() = default;
    virtual void videoControllerDidPlayVideo(DVAVideoController&) {}
    virtual void videoControllerDidPauseVideo(DVAVideoController&) {}
    virtual void videoControllerDidEndVideoPlayback(DVAVideoController&) {}
    virtual void videoControllerDidMuteVideo(DVAVideoController&) {}
    virtual void videoControllerDidUnmuteVideo(DVAVideoController&) {}
};

class DVAVideoController final : public platform::Weakable,
                                 public DVAVideoControlling,
                                 public DVAAdViewVideoControllerDelegate {
public:
    DVAVideoControllerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAVideoControllerDelegate> delegate) { m_delegate = delegate; }

    const std::shared_ptr<DVAVideoControlling>& internalVideoController() const
    {
        return m_internalVideoController;
    }
    // The old controller's events stop reaching this one; the new one's start to.
    void setInternalVideoController(std::shared_ptr<DVAVideoControlling> controller);

    void setMute(bool mute) override;
    void play() override;
    void pause() override;
    void setInitialStateWithVideoOptions(const DVAVideoOptions* options) override;
    bool hasVideoContent() const override;
    double aspectRatio() const override;
    bool customControlsEnabled() const override;
    int64_t videoPlaybackState() const override;
    bool clickToExpandEnabled() const override;
    // Set when this controller serves inside another, which then hears its events.
    void setControllerDelegate(platform::WeakPtr<DVAAdViewVideoControllerDelegate> owner) override;

    void adViewVideoControllerDidPlayVideo(DVAVideoControlling&) override;
    void adViewVideoControllerDidPauseVideo(DVAVideoControlling&) override;
    void adViewVideoControllerDidEndVideoPlayback(DVAVideoControlling&) override;
    void adViewVideoControllerDidMuteVideo(DVAVideoControlling&) override;
    void adViewVideoControllerDidUnmuteVideo(DVAVideoControlling&) override;

private:
    using OwnerEvent = void (DVAAdViewVideoControllerDelegate::*)(DVAVideoControlling&);
    using PublisherEvent = void (DVAVideoControllerDelegate::*)(DVAVideoController&);
    void relay(OwnerEvent, PublisherEvent);

    platform::WeakPtr<DVAVideoControllerDelegate> m_delegate;
    platform::WeakPtr<DVAAdViewVideoControllerDelegate> m_owner;
    std::shared_ptr<DVAVideoControlling> m_internalVideoController;
};

} // namespace ads
