#pragma once

// Carries "reward": the page of a rewarded video says, by "action", that the video started
// ("video_start"), that the user earned a reward ("grant", with "type" and "amount") or that the video
// ended ("video_complete"), and the ad view's reward delegate hears it. Other actions, a grant without
// a type or amount, and an ad view without a delegate are ignored. Made by the ad-view delegate; main
// thread only.

#include "ads/core/DVAAdReward.h"
#include "ads/core/DVADMSGHandler.h"

namespace ads {

class DVARewardBasedVideoAdDMSGHandler;

// Every method is optional; the ad view holds its delegate weakly.
class DVARewardBasedVideoAdDMSGHandlerDelegate {
public:
    virtual void
    rewardBasedVideoAdDMSGHandlerDidReceiveStartVideoNotification(DVARewardBasedVideoAdDMSGHandler&)
    {
    }
    virtual void
    rewardBasedVideoAdDMSGHandlerDidReceiveRewardNotificationWithRewardItem(DVARewardBasedVideoAdDMSGHandler&,
                                                                            const DVAAdReward&)
    {
    }
    virtual void
    rewardBasedVideoAdDMSGHandlerDidReceiveVideoCompleteNotification(DVARewardBasedVideoAdDMSGHandler&)
    {
    }

protected:
    ~DVARewardBasedVideoAdDMSGHandlerDelegate() = default;
};

class DVARewardBasedVideoAdDMSGHandler final : public DVADMSGHandler {
protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveRewardBasedVideoAdAction(DVADMSGAdView*, const platform::Dictionary&);
};

} // namespace ads
