#pragma once

// What the SDK asks of a rewarded video adapter, the wrapper around one ad network's rewarded ads. Its
// life has three stages: it is set up once (and tells its connector whether that worked), asked to
// load, then to present; meanwhile it reports opening, the start and end of playback, closing, clicks,
// leaving the application and the reward, all through the DVAMRewardBasedVideoAdNetworkConnector it
// was made with, which it holds weakly and which owns it.
//
// Made and asked on the main thread; it may answer its connector from any thread (the connector moves
// every answer to the main loop).

namespace platform {
class ViewController;
}

namespace ads {

class DVAMRewardBasedVideoAdNetworkAdapter {
public:
    virtual ~DVAMRewardBasedVideoAdNetworkAdapter() = default;

    virtual void setUp() = 0;
    virtual void requestRewardBasedVideoAd() = 0;
    virtual void presentRewardBasedVideoAdWithRootViewController(platform::ViewController&) = 0;
    // After this the adapter must not call its connector again.
    virtual void stopBeingDelegate() = 0;
    // Optional: gives up the ad being loaded when the waterfall stops waiting for it. Only an adapter that
    // loads through the SDK's own rewarded ad has one to give up.
    virtual void stopLoadingRewardBasedVideoAd() {}
};

} // namespace ads
