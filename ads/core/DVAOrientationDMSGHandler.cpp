/*
 * Applies a page's forced-orientation request to the full-screen ad app controller behind the ad
 * view, respecting a lock to one orientation family unless the page sends "override" = "1".
 */
#include "ads/core/DVAOrientationDMSGHandler.h"

#include "ads/core/DVADMSGViewController.h"
#include "ads/foundation/DVAOrientation.h"
#include "platform/ui/ViewController.h"

namespace ads {

const DVADMSGHandler::ActionTable* DVAOrientationDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"forceOrientation", method(&DVAOrientationDMSGHandler::adViewDidReceiveForcedOrientationAction)},
    };
    return &table;
}

void DVAOrientationDMSGHandler::adViewDidReceiveForcedOrientationAction(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    bool overridesLocked = stringParameter(parameters, "override") == "1";
    unsigned mask =
        DVAInterfaceOrientationMaskFromString(stringParameter(parameters, "orientation").value_or(""));
    // An orientation string that yields an empty mask is ignored before any controller is looked
    // up.
    if (!mask)
        return;
    auto* controller = adView ? dynamic_cast<DVADMSGAdAppViewController*>(adView->viewController()) : nullptr;
    if (!controller)
        return;
    unsigned current = controller->adOrientations();
    // A mask of 0 counts as unlocked; a non-zero mask that does not allow both portrait and
    // landscape is a lock, so a portrait-only controller refuses "landscape" without "override".
    bool lockedToOneFamily = current && !DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(current);
    if (!overridesLocked && lockedToOneFamily)
        return;
    // The duration is in place before the new orientations start the rotation.
    controller->setAdOrientationsOverridesLockedOrientation(overridesLocked);
    controller->setOrientationUpdateAnimationDuration(
        clampedNumberParameter(parameters, "animationDuration", kMaximumAnimationDurationSeconds));
    controller->setAdOrientations(mask);
}

} // namespace ads
