#pragma once

// A rewarded video ad delegate that writes down what it hears, in order ("received", "failed <code>
// <text>", "open", "start", "complete", "reward <type> <amount>", "close", "leave", "click",
// "metadata"). Test support; main thread only.

#include "ads/formats/DVARewardBasedVideoAd.h"
#include "platform/foundation/Value.h"

#include <string>
#include <vector>

namespace ads {

class DVARecordingRewardedDelegate final : public platform::Weakable, public DVARewardBasedVideoAdDelegate {
public:
    void rewardBasedVideoAdDidRewardUserWithReward(DVARewardBasedVideoAd&, const DVAAdReward& reward) override
    {
        calls.push_back("reward " + reward.type + " " + platform::Value(reward.amount).stringValue());
    }
    void rewardBasedVideoAdDidFailToLoadWithError(DVARewardBasedVideoAd&,
                                                  const platform::Error& error) override
    {
        calls.push_back("failed " + std::to_string(error.code()) + " " + error.localizedDescription());
    }
    void rewardBasedVideoAdDidReceiveAd(DVARewardBasedVideoAd&) override { calls.push_back("received"); }
    void rewardBasedVideoAdDidOpen(DVARewardBasedVideoAd&) override { calls.push_back("open"); }
    void rewardBasedVideoAdDidStartPlaying(DVARewardBasedVideoAd&) override { calls.push_back("start"); }
    void rewardBasedVideoAdDidCompletePlaying(DVARewardBasedVideoAd&) override
    {
        calls.push_back("complete");
    }
    void rewardBasedVideoAdDidClose(DVARewardBasedVideoAd&) override { calls.push_back("close"); }
    void rewardBasedVideoAdWillLeaveApplication(DVARewardBasedVideoAd&) override { calls.push_back("leave"); }
    void rewardBasedVideoAdDidReceiveAdClick(DVARewardBasedVideoAd&) override { calls.push_back("click"); }
    void rewardBasedVideoAdMetadataDidChange(DVARewardBasedVideoAd&) override
    {
        if (recordsMetadata)
            calls.push_back("metadata");
    }

    // Whether metadata changes are written down: a test of the ad's whole road leaves them out, since
    // they come whenever the ad's metadata settles.
    bool recordsMetadata{true};
    std::vector<std::string> calls;
};

} // namespace ads
