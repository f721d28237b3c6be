#include "ads/display/DVADisplayRegistration.h"

#include "ads/display/DVAImpressionMonitor.h"
#include "ads/display/DVASDKCoreHiddenAdView.h"
#include "ads/display/DVAViewabilityMonitor.h"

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

class ImpressionMonitorMaker final : public DVAImpressionMonitorMaker {
public:
    std::unique_ptr<DVAImpressionMonitoring> makeImpressionMonitor(platform::View& view,
                                                                   int64_t impressionDefinition) override
    {
        return std::make_unique<DVAImpressionMonitor>(view, impressionDefinition);
    }
};

class ViewabilityMonitorMaker final : public DVAViewabilityMonitorMaker {
public:
    std::unique_ptr<DVAViewabilityMonitoring>
    makeViewabilityMonitor(platform::View& view, const std::string& adFormat,
                           const std::optional<platform::Dictionary>& viewabilityConfiguration) override
    {
        return std::make_unique<DVAViewabilityMonitor>(view, adFormat, viewabilityConfiguration);
    }
};

} // namespace

void registerDisplay()
{
    DVARegisterSDKCoreAdViewMaker(std::make_shared<SDKCoreAdViewMaker>());
    DVARegisterImpressionMonitorMaker(std::make_shared<ImpressionMonitorMaker>());
    DVARegisterViewabilityMonitorMaker(std::make_shared<ViewabilityMonitorMaker>());
}

} // namespace ads
