/*
 * Registers a maker that gives each ad view a DVAAdViewVideoPresentation, and installs an
 * audio-video manager on the shared SDK object unless one is already there.
 */
#include "ads/video/DVAVideoRegistration.h"

#include "ads/loading/VEDAderivOvo.h"
#include "ads/video/DVAAdViewVideoPresentation.h"
#include "ads/video/DVAAudioVideoManager.h"

namespace ads {

namespace {

class AdViewVideoMaker final : public DVAAdViewVideoMaker {
public:
    std::unique_ptr<DVAAdViewVideo> makeAdViewVideo(DVAAdView& adView) override
    {
        return std::make_unique<DVAAdViewVideoPresentation>(adView);
    }
};

} // namespace

void registerVideo()
{
    DVARegisterAdViewVideoMaker(std::make_shared<AdViewVideoMaker>());
    auto& sdk = VEDAderivOvo::sharedInstance();
    // Repeat calls keep the first manager.
    if (!sdk.audioVideoManager())
        sdk.setAudioVideoManager(DVAAudioVideoManager::create());
}

} // namespace ads
