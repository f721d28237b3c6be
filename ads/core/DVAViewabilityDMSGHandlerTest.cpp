/*
 * Drives the Viewability message handler with dmsg URLs against a recording ad view and a
 * recording delegate, then compares the call strings each one keeps. Covers switching the ad
 * view's reporter on and off, which untracks and visibility changes reach the delegate, and that
 * every message is taken even with no reporter, delegate or ad view.
 */
#include "ads/core/DVAViewabilityDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Records each call as a string such as "visible 7" or "untrack 5", so a test can compare a whole
// call sequence.
class RecordingDelegate final : public DVAViewabilityDMSGHandlerDelegate {
public:
    void
    viewabilityDMSGHandlerDidReceiveVisibilityNotificationForViewabilityID(bool visible,
                                                                           uint64_t viewabilityID) override
    {
        calls.push_back(std::string(visible ? "visible " : "hidden ") + std::to_string(viewabilityID));
    }
    void viewabilityDMSGHandlerDidReceiveUntrackNotificationForViewabilityID(uint64_t viewabilityID) override
    {
        calls.push_back("untrack " + std::to_string(viewabilityID));
    }
    std::vector<std::string> calls;
};

class DVAViewabilityDMSGHandlerTest : public testing::Test {
protected:
    bool send(const std::string& url)
    {
        return m_handler.handleRequest(platform::URL::parse(url).value(), &m_adView);
    }

    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
    DVARecordingDMSGAdView m_adView;
    // Declared after the delegate it holds weakly, so that delegate is built first.
    DVAViewabilityDMSGHandler m_handler{m_delegate};
};

TEST_F(DVAViewabilityDMSGHandlerTest, TrackingSwitchesTheAdViewsReporterOnAndOff)
{
    EXPECT_TRUE(send("dmsg://ad/trackViewabilityUnit"));
    EXPECT_TRUE(m_adView.isReporting);
    EXPECT_TRUE(send("dmsg://ad/untrackViewabilityUnit?hashCode=5"));
    EXPECT_FALSE(m_adView.isReporting);
    EXPECT_EQ(m_adView.calls, (std::vector<std::string>{"viewability start", "viewability stop"}));
    EXPECT_TRUE(m_delegate->calls.empty()) << "a running reporter is stopped, the delegate not told";

    // With the reporter already stopped, an untrack with hashCode 5 reaches the delegate, while
    // one without a hashCode is taken and dropped.
    EXPECT_TRUE(send("dmsg://ad/untrackViewabilityUnit?hashCode=5"));
    EXPECT_TRUE(send("dmsg://ad/untrackViewabilityUnit"));
    EXPECT_EQ(m_delegate->calls, std::vector<std::string>{"untrack 5"});
}

TEST_F(DVAViewabilityDMSGHandlerTest, VisibilityReachesTheDelegateOnlyWithBothValues)
{
    // Only the first three have both an isVisible and a hashCode that is a non-negative decimal
    // fitting in 64 bits; the others are taken but reach no one.
    const char* queries[] = {
        "hashCode=7&isVisible=1",
        "hashCode=7&isVisible=true",
        "hashCode=7&isVisible=0",
        "hashCode=7",
        "isVisible=1",
        "hashCode=-7&isVisible=1",
        "hashCode=7x&isVisible=1",
        "hashCode=99999999999999999999999&isVisible=1",
    };
    for (const char* query : queries)
        EXPECT_TRUE(send(std::string("dmsg://ad/visibilityChanged?") + query)) << query;
    EXPECT_EQ(m_delegate->calls, (std::vector<std::string>{"visible 7", "hidden 7", "hidden 7"}))
        << "only \"1\" counts as visible";
}

TEST_F(DVAViewabilityDMSGHandlerTest, WithoutReporterOrDelegateMessagesAreTakenAndDropped)
{
    m_adView.hasReporter = false;
    // Has no delegate, and each URL is also sent with a null ad view.
    DVAViewabilityDMSGHandler handler;
    for (const char* url : {"dmsg://ad/trackViewabilityUnit", "dmsg://ad/untrackViewabilityUnit?hashCode=1",
                            "dmsg://ad/visibilityChanged?hashCode=1&isVisible=1"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(handler.handleRequest(platform::URL::parse(url).value(), &m_adView));
        EXPECT_TRUE(handler.handleRequest(platform::URL::parse(url).value(), nullptr));
    }
    EXPECT_TRUE(m_adView.calls.empty());
}

} // namespace
} // namespace ads
