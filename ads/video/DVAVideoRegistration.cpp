#include "ads/video/DVAVideoRegistration.h"

#include "ads/video/DVAAdViewVideoPresentation.h"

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
}

} // namespace ads
