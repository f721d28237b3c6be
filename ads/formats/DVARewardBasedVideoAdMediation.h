#pragma once

// What the rewarded video ad (DVARewardBasedVideoAd) needs of the mediation library, above it: the
// waterfall it runs over rewarded connectors when the server answers with a mediation response, the
// presentation of the network that filled, and the early set-up of adapters from the app
// configuration. The mediation library implements a maker and registers it; without one a mediation
// response fails the load. The waterfall tells its host (the rewarded ad) how the load ended and what
// the shown ad did. Main thread only; the waterfall holds its host weakly.

#include "ads/core/DVAAdReward.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ViewController;
}

namespace ads {

class DVAAd;
class DVARequest;

class DVARewardBasedVideoAdMediationHost {
public:
    // What the waterfall's connectors answer their adapters with.
    virtual const std::string& adUnitID() const = 0;
    virtual const DVARequest* request() const = 0;
    virtual const std::optional<std::string>& userIdentifier() const = 0;

    virtual void mediationDidReceiveAdFromAdapter(const std::string& adapterClassName) = 0;
    virtual void mediationDidFailToLoadWithError(const platform::Error& error) = 0;
    // The shown ad's events.
    virtual void mediatedAdDidOpen() = 0;
    virtual void mediatedAdDidStartPlaying() = 0;
    virtual void mediatedAdDidCompletePlaying() = 0;
    virtual void mediatedAdDidClose() = 0;
    virtual void mediatedAdWillLeaveApplication() = 0;
    virtual void mediatedAdDidRewardUserWithReward(const DVAAdReward& reward) = 0;
    virtual void mediatedAdDidChangeAdMetadata(const std::optional<platform::Dictionary>& metadata) = 0;

protected:
    ~DVARewardBasedVideoAdMediationHost() = default;
};

class DVARewardBasedVideoAdMediation {
public:
    virtual ~DVARewardBasedVideoAdMediation() = default;
    // Runs the waterfall of the fetched mediation response.
    virtual void processMediationAd(const std::shared_ptr<DVAAd>& ad) = 0;
    virtual void presentFromRootViewController(platform::ViewController& rootViewController) = 0;
    virtual void startObservingApplicationConfiguration() = 0;
    virtual void stopObservingApplicationConfiguration() = 0;
};

class DVARewardBasedVideoAdMediationMaker {
public:
    virtual ~DVARewardBasedVideoAdMediationMaker() = default;
    virtual std::unique_ptr<DVARewardBasedVideoAdMediation>
    makeMediation(DVARewardBasedVideoAdMediationHost& host) = 0;
};

inline void
DVARegisterRewardBasedVideoAdMediationMaker(std::shared_ptr<DVARewardBasedVideoAdMediationMaker> maker)
{
    DVANeighbourRegistration<DVARewardBasedVideoAdMediationMaker>::set(std::move(maker));
}

inline std::shared_ptr<DVARewardBasedVideoAdMediationMaker> DVARegisteredRewardBasedVideoAdMediationMaker()
{
    return DVANeighbourRegistration<DVARewardBasedVideoAdMediationMaker>::get();
}

} // namespace ads
