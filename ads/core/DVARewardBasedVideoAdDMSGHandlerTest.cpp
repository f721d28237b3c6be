/*
 * Checks which reward-delegate callbacks each "reward" query produces. Also checks that the
 * handler claims a "reward" message with no delegate or no ad view, but declines another message
 * name. The recording delegate turns each callback into a string, so one vector comparison covers
 * both order and arguments.
 */
#include "ads/core/DVARewardBasedVideoAdDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ads {
namespace {

class RecordingRewardDelegate final : public DVARewardBasedVideoAdDMSGHandlerDelegate {
public:
    void
    rewardBasedVideoAdDMSGHandlerDidReceiveStartVideoNotification(DVARewardBasedVideoAdDMSGHandler&) override
    {
        calls.push_back("start");
    }
    void rewardBasedVideoAdDMSGHandlerDidReceiveRewardNotificationWithRewardItem(
        DVARewardBasedVideoAdDMSGHandler&, const DVAAdReward& reward) override
    {
        // The amount goes through platform::Value's text form, so an amount of 10 appears as "10"
        // and 2.5 as "2.5" in the expected strings.
        calls.push_back("reward " + reward.type + " " + platform::Value(reward.amount).stringValue());
    }
    void rewardBasedVideoAdDMSGHandlerDidReceiveVideoCompleteNotification(
        DVARewardBasedVideoAdDMSGHandler&) override
    {
        calls.push_back("complete");
    }

    std::vector<std::string> calls;
};

TEST(DVARewardBasedVideoAdDMSGHandlerTest, TellsTheDelegateWhatEachActionMeans)
{
    struct Case {
        std::string query;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"action=video_start", {"start"}},
        {"action=video_complete", {"complete"}},
        {"action=grant&type=coins&amount=10", {"reward coins 10"}},
        {"action=grant&type=coins&amount=2.5", {"reward coins 2.5"}},
        // The platform reads text that is no number as 0.
        {"action=grant&type=coins&amount=lots", {"reward coins 0"}},
        {"action=grant&type=coins", {}},
        {"action=grant&amount=10", {}},
        {"action=rewind", {}},
        {"type=coins&amount=10", {}},
    };
    // Each case gets a fresh delegate, ad view and handler, so no calls carry over from one query
    // to the next.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.query);
        RecordingRewardDelegate delegate;
        DVARecordingDMSGAdView adView;
        adView.rewardDelegate = &delegate;
        DVARewardBasedVideoAdDMSGHandler handler;
        // handleRequest must return true even for ignored queries such as "action=rewind" or a
        // grant without a type: the message name is claimed whatever its parameters.
        EXPECT_TRUE(handler.handleRequest(platform::URL::parse("dmsg://ad/reward?" + testCase.query).value(),
                                          &adView));
        EXPECT_EQ(delegate.calls, testCase.calls);
    }
}

TEST(DVARewardBasedVideoAdDMSGHandlerTest, TakesTheMessageWithoutADelegateOrAdView)
{
    DVARewardBasedVideoAdDMSGHandler handler;
    DVARecordingDMSGAdView adView;
    auto url = platform::URL::parse("dmsg://ad/reward?action=grant&type=coins&amount=1").value();
    EXPECT_TRUE(handler.handleRequest(url, &adView));
    EXPECT_TRUE(handler.handleRequest(url, nullptr));
    // "video" is not in this handler's action table, so the handler declines it and returns false.
    EXPECT_FALSE(handler.handleRequest(platform::URL::parse("dmsg://ad/video?action=play").value(), &adView));
}

} // namespace
} // namespace ads
