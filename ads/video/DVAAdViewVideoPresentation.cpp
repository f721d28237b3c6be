#include "ads/video/DVAAdViewVideoPresentation.h"

#include "ads/video/DVAAdViewVideoController.h"

namespace ads {

DVAAdViewVideoPresentation::DVAAdViewVideoPresentation(DVAAdView& adView)
    : m_controller(std::make_shared<DVAAdViewVideoController>(adView))
{
}

DVAAdViewVideoPresentation::~DVAAdViewVideoPresentation() = default;

DVADMSGVideoController& DVAAdViewVideoPresentation::videoController()
{
    return *m_controller;
}

std::shared_ptr<DVAVideoControlling> DVAAdViewVideoPresentation::publisherVideoController()
{
    return m_controller;
}

} // namespace ads
