/*
 * Supplies the display library's concrete makers to the lower libraries through their registration
 * functions. These cover hidden ad views for the SDK-core web view, banner ad views and impression
 * and Viewability monitors for slots, the greedy resource-collection switch, the early start-up
 * activities and the logbook's web view configuration. Each maker is a stateless adapter that
 * forwards to a display class. registerDisplay installs the MRAID URI scheme handler and then
 * hands each maker over as a shared pointer.
 */
#include "ads/display/DVADisplayRegistration.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/core/DVAResourceCollectionSwitch.h"
#include "ads/display/DVAAdURLStash.h"
#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewResourceCollection.h"
#include "ads/display/DVAImpressionMonitor.h"
#include "ads/display/DVASDKCoreHiddenAdView.h"
#include "ads/display/DVAURLProtocol.h"
#include "ads/display/DVAViewabilityMonitor.h"
#include "ads/foundation/DVADisplayEarlyActivities.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "ads/telemetry/DVALogbookAdViewCommandExecutor.h"

namespace ads {

namespace {

// Forwards to the hidden ad view's factory, passing the weak events sink, the web view factory and
// the optional class key on unchanged.
class SDKCoreAdViewMaker final : public DVASDKCoreAdViewMaker {
public:
    std::unique_ptr<DVASDKCoreAdView>
    makeSDKCoreAdView(std::weak_ptr<DVASDKCoreAdViewEvents> events, const PlatformWebViewFactory& factory,
                      const std::optional<std::string>& webViewClassKey) override
    {
        return DVASDKCoreHiddenAdView::create(std::move(events), factory, webViewClassKey);
    }
};

class SlotDisplayMaker final : public DVASlotDisplayMaker {
public:
    // Both ad-view paths share makeAdView: this one uses a default-constructed web view
    // configuration, and the next builds one from the given settings dictionary.
    std::unique_ptr<platform::View> makeSlotAdView(const platform::Rect& frame) override
    {
        return makeAdView(frame, {});
    }
    std::unique_ptr<platform::View>
    makeSlotAdViewWithWebViewSettings(const platform::Rect& frame,
                                      const platform::Dictionary* settings) override
    {
        return makeAdView(frame, DVAWebViewConfiguration(settings));
    }
    std::unique_ptr<DVAImpressionMonitoring> makeImpressionMonitor(platform::View& view,
                                                                   int64_t impressionDefinition) override
    {
        return std::make_unique<DVAImpressionMonitor>(view, impressionDefinition);
    }
    std::unique_ptr<DVAViewabilityMonitoring>
    makeViewabilityMonitor(platform::View& view, const std::string& adFormat,
                           const std::optional<platform::Dictionary>& viewabilityConfiguration) override
    {
        return std::make_unique<DVAViewabilityMonitor>(view, adFormat, viewabilityConfiguration);
    }

private:
    // DVAAdView::create can give null; only a view that was made gets configured as a banner, and
    // a null result is passed back to the caller as it is.
    static std::unique_ptr<platform::View> makeAdView(const platform::Rect& frame,
                                                      const DVAWebViewConfiguration& configuration)
    {
        auto adView = DVAAdView::create(frame, configuration);
        if (adView)
            adView->configureAsBannerAdView();
        return adView;
    }
};

class ResourceCollectionSwitch final : public DVAResourceCollectionSwitch {
public:
    // Forwards to a static member, so the setting applies to the ad view resource collection class
    // as a whole rather than to one ad view.
    void setGreedyCollectionEnabled(bool enabled) override
    {
        DVAAdViewResourceCollection::setGreedyCollectionEnabled(enabled);
    }
};

class LogbookWebViewConfigurationMaker final : public DVALogbookWebViewConfigurationMaker {
public:
    // Builds the display configuration from the logbook's named settings and hands on only its
    // platform part.
    platform::WebViewConfiguration makeLogbookWebViewConfiguration() override
    {
        return DVAWebViewConfiguration::fromSettingsNamed(DVAWebViewConfiguration::kLogbookSettingsName)
            .platformConfiguration();
    }
};

class EarlyActivities final : public DVADisplayEarlyActivities {
public:
    // Only touches the shared stash so that it is created now; the returned instance is discarded.
    void makeAdURLStash() override { (void)DVAAdURLStash::sharedInstance(); }
    void registerURLProtocol() override { DVARegisterURLProtocol(); }
};

} // namespace

void registerDisplay()
{
    DVAMRAIDInterceptor::registerURISchemeHandler();
    DVARegisterSDKCoreAdViewMaker(std::make_shared<SDKCoreAdViewMaker>());
    DVARegisterSlotDisplayMaker(std::make_shared<SlotDisplayMaker>());
    DVARegisterResourceCollectionSwitch(std::make_shared<ResourceCollectionSwitch>());
    DVARegisterDisplayEarlyActivities(std::make_shared<EarlyActivities>());
    DVARegisterLogbookWebViewConfigurationMaker(std::make_shared<LogbookWebViewConfigurationMaker>());
}

} // namespace ads
