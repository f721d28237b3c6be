#pragma once

// What a rewarded connector tells the rewarded video ad's waterfall it works for: the set-up, load and
// presentation events of its adapter, each with the connector first. The connector holds it weakly.
// Every call comes on the main thread.

#include "ads/core/DVAAdReward.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <optional>

namespace ads {

class DVAMRewardBasedVideoAdNetworkConnector;

class DVAMRewardBasedVideoAdConnectorDelegate {
public:
    virtual void connectorDidSetUpRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) = 0;
    virtual void connectorDidFailToSetUpRewardBasedVideoAdWithError(DVAMRewardBasedVideoAdNetworkConnector&,
                                                                    const platform::Error&) = 0;
    virtual void connectorDidReceiveRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) = 0;
    virtual void connectorDidFailToReceiveRewardBasedVideoAdWithError(DVAMRewardBasedVideoAdNetworkConnector&,
                                                                      const platform::Error&) = 0;
    virtual void connectorDidReceiveClick(DVAMRewardBasedVideoAdNetworkConnector&) = 0;
    // The reward the adapter named; nothing when it named none.
    virtual void connectorDidRewardUserWithReward(DVAMRewardBasedVideoAdNetworkConnector&,
                                                  const std::optional<DVAAdReward>&) = 0;
    virtual void connectorDidOpenRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) = 0;
    virtual void connectorDidStartPlayingRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) = 0;
    virtual void connectorDidCompletePlayingRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) = 0;
    virtual void connectorDidCloseRewardBasedVideoAd(DVAMRewardBasedVideoAdNetworkConnector&) = 0;
    virtual void connectorWillLeaveApplication(DVAMRewardBasedVideoAdNetworkConnector&) = 0;
    // The ad's metadata as the adapter's ad now gives it; nothing for none.
    virtual void connectorDidReceiveAdMetadataChange(DVAMRewardBasedVideoAdNetworkConnector&,
                                                     const std::optional<platform::Dictionary>&) = 0;

protected:
    ~DVAMRewardBasedVideoAdConnectorDelegate() = default;
};

} // namespace ads
