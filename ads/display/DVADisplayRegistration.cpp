#include "ads/display/DVADisplayRegistration.h"

#include "ads/display/DVASDKCoreHiddenAdView.h"

namespace ads {

namespace {

class SDKCoreAdViewMaker final : public DVASDKCoreAdViewMaker {
public:
    std::unique_ptr<DVASDKCoreAdView> makeSDKCoreAdView(std::weak_ptr<DVASDKCoreAdViewEvents> events,
                                                        const PlatformWebViewFactory& factory) override
    {
        return DVASDKCoreHiddenAdView::create(std::move(events), factory);
    }
};

} // namespace

void registerDisplay()
{
    DVARegisterSDKCoreAdViewMaker(std::make_shared<SDKCoreAdViewMaker>());
}

} // namespace ads
