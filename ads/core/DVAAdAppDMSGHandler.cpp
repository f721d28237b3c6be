/*
 * Routes a full-screen ad's page messages to its controller through a fixed action table: one sets
 * the page's own close control, the other makes a one-time choice of a transparent presenter.
 * Messages that arrive while the ad view has no controller are held until the buffer is flushed,
 * and both actions act only on a controller that casts to the ad-app type.
 */
#include "ads/core/DVAAdAppDMSGHandler.h"

#include "ads/core/DVADMSGViewController.h"
#include "platform/ui/ViewController.h"

namespace ads {

namespace {

// Returns null for a missing ad view and for any controller that is not an ad-app one, so both
// actions then do nothing.
DVADMSGAdAppViewController* adAppViewController(DVADMSGAdView* adView)
{
    return adView ? dynamic_cast<DVADMSGAdAppViewController*>(adView->viewController()) : nullptr;
}

} // namespace

// Buffers only while an ad view exists without a controller; a null ad view is handled at once,
// and the actions then ignore it.
bool DVAAdAppDMSGHandler::shouldBufferNotification(const DVANotification&, DVADMSGAdView* adView)
{
    return adView && !adView->viewController();
}

const DVADMSGHandler::ActionTable* DVAAdAppDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"customClose", method(&DVAAdAppDMSGHandler::adViewConfigureCustomCloseButtonWithArguments)},
        {"setInterstitialProperties",
         method(&DVAAdAppDMSGHandler::adViewUpdateInterstitialPropertiesWithArguments)},
    };
    return &table;
}

void DVAAdAppDMSGHandler::adViewConfigureCustomCloseButtonWithArguments(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    // Only the exact string "1" turns custom close on; "true" or a missing value turns it off.
    if (auto* controller = adAppViewController(adView))
        controller->setUseCustomClose(stringParameter(parameters, "custom_close") == "1");
}

void DVAAdAppDMSGHandler::adViewUpdateInterstitialPropertiesWithArguments(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    auto* controller = adAppViewController(adView);
    // A missing flag leaves the presenter untouched rather than turning transparency off.
    auto transparent = stringParameter(parameters, "transparentBackground");
    // The presenter is chosen once, before the controller is shown.
    if (!controller || !transparent || controller->isViewInViewTree())
        return;
    controller->setUsesTransparentOverlayPresenter(*transparent == "1");
}

} // namespace ads
