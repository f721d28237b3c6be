/*
 * Carries MRAID calls from the page. A top-level table separates "mraid" from "mraidLoaded", and
 * "mraid" dispatches again on its "a" parameter through a second static table. Each action reaches
 * the slot, the controller or the opener through the weakly held opener as it stands at the time
 * of the message, and does nothing once the opener is gone.
 */
#include "ads/core/DVAMRAIDDMSGHandler.h"

#include "ads/core/DVADMSGSlot.h"
#include "ads/core/DVADMSGViewController.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVASettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"

namespace ads {

const DVADMSGHandler::ActionTable* DVAMRAIDDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"mraid", method(&DVAMRAIDDMSGHandler::adViewDidReceiveMRAIDNotification)},
        {"mraidLoaded", method(&DVAMRAIDDMSGHandler::adViewDidReceiveMRAIDLoadNotification)},
    };
    return &table;
}

void DVAMRAIDDMSGHandler::adViewDidReceiveMRAIDNotification(DVADMSGAdView* adView,
                                                            const platform::Dictionary& parameters)
{
    // Per the tests, an unknown or missing "a" is still taken and does nothing.
    static const ActionTable subActions{
        {"resize", method(&DVAMRAIDDMSGHandler::adViewActionResize)},
        {"storePicture", method(&DVAMRAIDDMSGHandler::adViewActionStorePicture)},
        {"createCalendarEvent", method(&DVAMRAIDDMSGHandler::adViewActionCreateCalendarEvent)},
        {"setOrientationProperties", method(&DVAMRAIDDMSGHandler::adViewActionSetOrientationProperties)},
        {"unload", method(&DVAMRAIDDMSGHandler::adViewActionUnload)},
    };
    performSubAction(subActions, "a", adView, parameters);
}

void DVAMRAIDDMSGHandler::adViewDidReceiveMRAIDLoadNotification(DVADMSGAdView* adView,
                                                                const platform::Dictionary&)
{
    // The slot is looked up again for each message.
    auto* slot = m_opener ? m_opener->DMSGSlot() : nullptr;
    // Only the slot's own ad view speaks for the slot; an expanded copy of it does not.
    if (adView && slot && slot->isSlotAdView(*adView))
        slot->MRAIDAdDidLoad();
}

void DVAMRAIDDMSGHandler::adViewActionResize(DVADMSGAdView*, const platform::Dictionary& parameters)
{
    // Per the tests, invalid properties (a negative, infinite, NaN, overflowing or missing size)
    // end in a "resize" error through the slot and no resize.
    if (m_opener)
        m_opener->openWebAppWithResizeProperties(DVAMRAIDResizeProperties::initWithDictionary(parameters));
}

void DVAMRAIDDMSGHandler::adViewActionStorePicture(DVADMSGAdView*, const platform::Dictionary&)
{
    // The opener refuses the request and reports its MRAID error, through the slot or, when there
    // is no slot, straight to the page.
    if (m_opener)
        m_opener->openPromptToStorePictureAtURL(std::nullopt);
}

void DVAMRAIDDMSGHandler::adViewActionCreateCalendarEvent(DVADMSGAdView*,
                                                          const platform::Dictionary& parameters)
{
    if (m_opener)
        m_opener->openCalendarWithDictionary(parameters);
}

void DVAMRAIDDMSGHandler::adViewActionSetOrientationProperties(DVADMSGAdView*,
                                                               const platform::Dictionary& parameters)
{
    // Only a full-screen ad app's controller takes orientations; any other controller, or none,
    // ignores the message without an error.
    auto* controller =
        m_opener ? dynamic_cast<DVADMSGAdAppViewController*>(m_opener->viewController()) : nullptr;
    if (!controller)
        return;
    const auto* allowChange = parameters.get("allowOrientationChange");
    auto force = stringParameter(parameters, "forceOrientation");
    // Both keys are required, and allowOrientationChange must be a string; otherwise the creative
    // gets the invalid-properties error and nothing changes.
    if (!allowChange || !allowChange->asString() || !force) {
        if (auto* slot = m_opener->DMSGSlot())
            slot->handleErrorAction(kInvalidOrientationPropertiesMessage, "setOrientationProperties");
        return;
    }
    unsigned mask = 0;
    // Allowing change opens all four orientations, mask 30 (2+4+8+16), whatever forceOrientation
    // says.
    if (allowChange->boolValue()) {
        mask = platform::InterfaceOrientationMaskAll;
    } else if (*force == "none") {
        // Keep what the controller has, unless that is nothing or both families: then the current one.
        mask = controller->adOrientations();
        // With the status bar in landscape right, a current mask of 6 (the portrait pair) is kept,
        // while 30 or 0 becomes 8.
        if (!mask || DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(mask))
            mask = DVAInterfaceOrientationMaskFromOrientation(
                static_cast<int64_t>(platform::Application::shared().statusBarOrientation()));
    } else {
        // Per the tests, "portrait" gives 6, "landscape" gives 24 and an unknown word such as
        // "sideways" gives 0.
        mask = DVAInterfaceOrientationMaskFromString(*force);
    }
    // The override is set before the mask, which is the call order the recording controller
    // expects.
    controller->setAdOrientationsOverridesLockedOrientation(true);
    controller->setAdOrientations(mask);
    // A missing duration gives 0; larger values are capped at kMaximumAnimationDurationSeconds.
    controller->setOrientationUpdateAnimationDuration(
        clampedNumberParameter(parameters, "animationDuration", kMaximumAnimationDurationSeconds));
}

void DVAMRAIDDMSGHandler::adViewActionUnload(DVADMSGAdView* adView, const platform::Dictionary&)
{
    auto* slot = m_opener ? m_opener->DMSGSlot() : nullptr;
    // Nothing is unloaded unless the setting is on; its default is false.
    if (adView && slot && DVASettingsBool("dvas:mraid:unload", false))
        slot->unloadAdView(*adView);
}

} // namespace ads
