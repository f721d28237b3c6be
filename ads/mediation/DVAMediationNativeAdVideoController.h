#pragma once

// The video controller of a mediated native ad, for the publisher's video controller: the adapter's
// own media view plays the video, so commands do nothing, and the state follows the play, pause and
// end notifications the adapter announces for its ad (only when the ad says it has video). A state
// change is told once to the public controller that serves it (DVAVideoController sets itself as the
// controller delegate), which relays it to the publisher. Made shared-owned by the ad's media content;
// observes the adapter's ad, which it keeps; the public controller is held weakly, so the two make no
// cycle. Main thread only: notices posted on another thread are handled on the main loop.

#include "ads/display/DVAVideoControlling.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ads {

class DVAMAdapterNativeAd;

class DVAMediationNativeAdVideoController final
    : public DVAVideoControlling,
      public std::enable_shared_from_this<DVAMediationNativeAdVideoController> {
    struct PrivateTag {};

public:
    static std::shared_ptr<DVAMediationNativeAdVideoController>
    create(std::shared_ptr<DVAMAdapterNativeAd> ad);
    DVAMediationNativeAdVideoController(PrivateTag, std::shared_ptr<DVAMAdapterNativeAd> ad);

    void setVideoPlaybackState(int64_t state);

    // DVAVideoControlling.
    void setMute(bool) override {}
    void play() override {}
    void pause() override {}
    void setInitialStateWithVideoOptions(const DVAVideoOptions*) override {}
    bool hasVideoContent() const override { return m_hasVideoContent; }
    double aspectRatio() const override { return 0.0; }
    bool customControlsEnabled() const override { return false; }
    int64_t videoPlaybackState() const override { return m_videoPlaybackState; }
    bool clickToExpandEnabled() const override { return false; }
    // Hears play (states 1 and 2), pause (3) and end (4); never mute or unmute.
    void setControllerDelegate(platform::WeakPtr<DVAAdViewVideoControllerDelegate> delegate) override
    {
        m_delegate = delegate;
    }

private:
    void observeVideoNotifications();

    std::shared_ptr<DVAMAdapterNativeAd> m_ad;
    bool m_hasVideoContent{false};
    int64_t m_videoPlaybackState{0};
    platform::WeakPtr<DVAAdViewVideoControllerDelegate> m_delegate;
    std::vector<std::unique_ptr<platform::ObserverToken>> m_observers;
};

} // namespace ads
