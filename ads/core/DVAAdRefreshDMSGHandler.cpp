/*
 * Pauses or resumes the automatic reload of the slot behind an ad view when its page sends
 * "refresh".
 */
#include "ads/core/DVAAdRefreshDMSGHandler.h"

#include "ads/core/DVADMSGSlot.h"
#include "ads/foundation/DVASettings.h"

namespace ads {

const DVADMSGHandler::ActionTable* DVAAdRefreshDMSGHandler::actionBlockDictionary() const
{
    static const ActionTable table{
        {"refresh", method(&DVAAdRefreshDMSGHandler::adViewDidReceiveRefreshAction)},
    };
    return &table;
}

void DVAAdRefreshDMSGHandler::adViewDidReceiveRefreshAction(DVADMSGAdView*,
                                                            const platform::Dictionary& parameters)
{
    // Read at each message; it counts as off when unset.
    if (DVASettingsBool("enable_refresh_dmsg_protection", false))
        return;
    // The opener is held weakly and may be gone or have no slot; either way the message is taken
    // and ignored.
    auto* slot = m_opener ? m_opener->DMSGSlot() : nullptr;
    if (!slot)
        return;
    auto action = stringParameter(parameters, "action");
    if (action == "pause") {
        slot->setReloadable(false);
        slot->deactivateReloadTimer();
    } else if (action == "resume") {
        slot->setReloadable(true);
        slot->scheduleAdReloadTimer();
    }
}

} // namespace ads
