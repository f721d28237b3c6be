/*
 * Maps the "reward" message to the rewarded-video delegate callbacks, choosing the callback by the
 * "action" parameter.
 */
#include "ads/core/DVARewardBasedVideoAdDMSGHandler.h"

namespace ads {

const DVADMSGHandler::ActionTable* DVARewardBasedVideoAdDMSGHandler::actionBlockDictionary() const
{
    // A function-local static, built once on first use and shared by every instance, so the
    // returned pointer stays valid for the program's life.
    static const ActionTable table{
        {"reward", method(&DVARewardBasedVideoAdDMSGHandler::adViewDidReceiveRewardBasedVideoAdAction)},
    };
    return &table;
}

void DVARewardBasedVideoAdDMSGHandler::adViewDidReceiveRewardBasedVideoAdAction(
    DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    // A null ad view and a missing delegate both stop here; the test shows the message still
    // counts as handled.
    auto* delegate = adView ? adView->rewardBasedVideoAdDMSGHandlerDelegate() : nullptr;
    if (!delegate)
        return;
    auto action = stringParameter(parameters, "action");
    if (action == "video_start") {
        delegate->rewardBasedVideoAdDMSGHandlerDidReceiveStartVideoNotification(*this);
    } else if (action == "grant") {
        auto type = stringParameter(parameters, "type");
        auto amount = numberParameter(parameters, "amount");
        // The reward is reported only when both parameters are present, so a grant missing either
        // one makes no call.
        if (type && amount)
            delegate->rewardBasedVideoAdDMSGHandlerDidReceiveRewardNotificationWithRewardItem(
                *this, DVAAdReward{*type, *amount});
    } else if (action == "video_complete") {
        delegate->rewardBasedVideoAdDMSGHandlerDidReceiveVideoCompleteNotification(*this);
    }
}

} // namespace ads
