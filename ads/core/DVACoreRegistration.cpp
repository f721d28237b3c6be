/*
 * Puts the SDK-core library's pieces into the shared registrations: a click-URL tracker that
 * forwards to the shared click-tracker collection, one handler maker per base dmsg place, and,
 * when an ad server with a core page is given, one SDK-core controller registered under three
 * roles. The makers run later, once per ad-view delegate, with that delegate's context: plainMaker
 * ignores it, openerMaker takes its opener, and the DCache and CSI makers pick their own inputs.
 * The handler list follows the place values, so a maker registered at Opener + 50 lands between
 * the opener and default handlers.
 */
#include "ads/core/DVACoreRegistration.h"

#include "ads/core/DVAAdRefreshDMSGHandler.h"
#include "ads/core/DVAAnalyticsDMSGHandler.h"
#include "ads/core/DVAAnimateViewDMSGHandler.h"
#include "ads/core/DVAClickURLTracking.h"
#include "ads/core/DVADCacheDMSGHandler.h"
#include "ads/core/DVADMSGHandlerRegistry.h"
#include "ads/core/DVADefaultDMSGHandler.h"
#include "ads/core/DVADelayPageDMSGHandlers.h"
#include "ads/core/DVAMRAIDDMSGHandler.h"
#include "ads/core/DVANativeAdVideoClickDMSGHandler.h"
#include "ads/core/DVAOpenerDMSGHandler.h"
#include "ads/core/DVAOrientationDMSGHandler.h"
#include "ads/core/DVARewardBasedVideoAdDMSGHandler.h"
#include "ads/core/DVASDKCoreController.h"
#include "ads/core/DVAVideoMetadataDMSGHandler.h"
#include "ads/core/DVAVideoPlayerDMSGHandler.h"
#include "ads/core/DVAViewabilityDMSGHandler.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"

namespace ads {

namespace {

// The tracking URLs the creative's messages name go to the shared click trackers.
class ClickURLTracking final : public DVAClickURLTracking {
public:
    void trackURL(const platform::URL& url) override
    {
        // The URL is captured by value, so the caller's object may go once trackURL returns; the
        // collection is reached on the main thread whichever thread called.
        DVARunOnMainThread([url] { DVAClickTrackerCollection::sharedInstance().trackURL(url); });
    }
};

// A maker of a handler that needs nothing from the ad-view delegate.
template<typename Handler> DVADMSGHandlerMaker plainMaker()
{
    return [](const DVADMSGHandlerContext&) { return std::make_shared<Handler>(); };
}

// A maker of a handler that works through the ad-view delegate's opener.
template<typename Handler> DVADMSGHandlerMaker openerMaker()
{
    return [](const DVADMSGHandlerContext& context) { return std::make_shared<Handler>(context.opener); };
}

// A second registration at a place still leaves one handler there, so calling registerCore twice
// yields the same fifteen handlers.
void registerDMSGHandlerMakers()
{
    namespace Place = DVADMSGHandlerPlace;
    DVARegisterDMSGHandlerMaker(Place::Viewability, plainMaker<DVAViewabilityDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::Opener, openerMaker<DVAOpenerDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::Default, plainMaker<DVADefaultDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::MRAID, openerMaker<DVAMRAIDDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::VideoPlayer, plainMaker<DVAVideoPlayerDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::RewardBasedVideoAd, plainMaker<DVARewardBasedVideoAdDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::Orientation, plainMaker<DVAOrientationDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::VideoMetadata, plainMaker<DVAVideoMetadataDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::AdRefresh, openerMaker<DVAAdRefreshDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::NativeAdVideoClick, plainMaker<DVANativeAdVideoClickDMSGHandler>());
    // The page's cache requests go to the SDK core registered when the ad view's delegate is made.
    DVARegisterDMSGHandlerMaker(Place::DCache, [](const DVADMSGHandlerContext&) {
        // The controller is looked up each time a handler is made, not when the maker is
        // registered, so handlers made after registerCore see the controller it registers at its
        // end; the handler's loader keeps it only weakly.
        return std::make_shared<DVADCacheDMSGHandler>(DVARegisteredSDKCoreController());
    });
    DVARegisterDMSGHandlerMaker(Place::Analytics, plainMaker<DVAAnalyticsDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::DelayPageClose, plainMaker<DVADelayPageCloseDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::AnimateView, plainMaker<DVAAnimateViewDMSGHandler>());
    DVARegisterDMSGHandlerMaker(Place::CSI, [](const DVADMSGHandlerContext& context) {
        return std::make_shared<DVACSIDMSGHandler>(context.CSIDelegate);
    });
}

} // namespace

// Click tracking and the handler makers are registered before the ad-server check, so they are in
// place even when no core page can be had.
void registerCore(const std::optional<DVAAdServer>& adServer,
                  std::function<platform::Dictionary()> plainRequestParameters)
{
    DVARegisterClickURLTracking(std::make_shared<ClickURLTracking>());
    registerDMSGHandlerMakers();
    if (!adServer)
        return;
    // A failure here is logged publicly and ends registration without a controller; the tracker
    // and makers registered above stay.
    auto pageURL = DVASDKCoreController::SDKCorePageURLOnServer(*adServer);
    if (pageURL.isError()) {
        DVALogger::sharedInstance().logPublicMessage(
            DVAFormat("The ad server %@ has no core page: %@",
                      {adServer->baseURL(), pageURL.error().localizedDescription()}));
        return;
    }
    // One controller serves as command runner, ad-URL builder and controller, so all three
    // registrations reach the same page.
    auto controller = DVASDKCoreController::create(
        {.pageURL = *pageURL, .plainRequestParameters = std::move(plainRequestParameters)});
    DVARegisterSDKCoreCommandRunner(controller);
    DVARegisterSDKCoreAdURLBuilder(controller);
    DVARegisterSDKCoreController(controller);
}

} // namespace ads
