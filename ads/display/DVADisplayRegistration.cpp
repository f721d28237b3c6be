#include "ads/display/DVADisplayRegistration.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVASDKCoreHiddenAdView.h"
#include "ads/loading/DVASlotAdView.h"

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

class SlotAdViewMaker final : public DVASlotAdViewMaker {
public:
    std::unique_ptr<platform::View> makeSlotAdView(const platform::Rect& frame) override
    {
        auto adView = DVAAdView::create(frame);
        if (adView)
            adView->configureAsBannerAdView();
        return adView;
    }
};

} // namespace

void registerDisplay()
{
    DVARegisterSDKCoreAdViewMaker(std::make_shared<SDKCoreAdViewMaker>());
    DVARegisterSlotAdViewMaker(std::make_shared<SlotAdViewMaker>());
}

} // namespace ads
