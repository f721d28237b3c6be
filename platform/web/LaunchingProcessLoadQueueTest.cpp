#include "platform/web/LaunchingProcessLoadQueue.h"

#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

class LaunchingProcessLoadQueueTest : public testing::Test {
protected:
    // Pages are told apart by address only.
    const int m_bannerPage{0};
    const int m_interstitialPage{0};
    const int m_otherInterstitialPage{0};
    const void* banner() const { return &m_bannerPage; }
    const void* interstitial() const { return &m_interstitialPage; }
    const void* otherInterstitial() const { return &m_otherInterstitialPage; }

    std::vector<std::string> m_started;
    LaunchingProcessLoadQueue m_queue;

    void load(const void* page, const std::string& what)
    {
        m_queue.load(page, [this, what] { m_started.push_back(what); });
    }
};

// The app's start: a banner and two preloaded interstitials ask for their pages at once. Only the
// first goes to the process being launched; the others follow its commit, in the order asked, and
// from then on loads go straight through.
TEST_F(LaunchingProcessLoadQueueTest, UntilAPageCommitsTheOthersWaitThenAllStartInOrder)
{
    load(banner(), "banner");
    load(interstitial(), "interstitial");
    load(otherInterstitial(), "other interstitial");
    EXPECT_EQ(m_started, std::vector<std::string>{"banner"});
    EXPECT_TRUE(m_queue.isHolding(interstitial()));
    EXPECT_FALSE(m_queue.isHolding(banner()));

    m_queue.pageCommitted(banner());
    EXPECT_EQ(m_started, (std::vector<std::string>{"banner", "interstitial", "other interstitial"}));
    EXPECT_FALSE(m_queue.isHolding(interstitial()));

    load(interstitial(), "next interstitial");
    load(banner(), "refreshed banner");
    EXPECT_EQ(m_started.back(), "refreshed banner");
    EXPECT_EQ(m_started.size(), 5u);
}

// A load in flight that ends without a commit (failed, stopped, cut off, or its page went away)
// lets only the next waiting one start: the process has still committed nothing. A page's newer
// load takes the place of its waiting one; a page that stops or goes away takes its waiting load
// with it; the page in flight may load again at once.
TEST_F(LaunchingProcessLoadQueueTest, ALoadThatEndsWithoutACommitLetsTheNextOneAloneStart)
{
    load(banner(), "banner");
    load(banner(), "banner again");
    load(interstitial(), "interstitial");
    load(otherInterstitial(), "other interstitial");
    load(interstitial(), "newer interstitial");
    EXPECT_EQ(m_started, (std::vector<std::string>{"banner", "banner again"}));

    m_queue.pageLoadEnded(banner());
    EXPECT_EQ(m_started.back(), "newer interstitial");
    EXPECT_EQ(m_started.size(), 3u);

    load(banner(), "banner after its failure");
    m_queue.pageLoadEnded(otherInterstitial());
    m_queue.pageLoadEnded(interstitial());
    EXPECT_EQ(m_started.back(), "banner after its failure");
    EXPECT_FALSE(m_queue.isHolding(otherInterstitial()));

    m_queue.pageCommitted(banner());
    EXPECT_EQ(m_started.size(), 4u);
}

// Each page of an ended process hears of the end, one after another. The next process is launched
// as the first was: the page that was in flight is followed, at the next turn, by one waiting load
// alone, once all pages have heard.
TEST_F(LaunchingProcessLoadQueueTest, AfterTheProcessEndsTheNextLaunchIsQueuedAgain)
{
    load(banner(), "banner");
    m_queue.pageCommitted(banner());
    m_queue.processEnded(banner());
    load(banner(), "banner in the new process");
    load(interstitial(), "interstitial");
    EXPECT_EQ(m_started.back(), "banner in the new process");

    m_queue.processEnded(interstitial());
    m_queue.processEnded(banner());
    load(otherInterstitial(), "other interstitial");
    EXPECT_EQ(m_started.back(), "banner in the new process");
    drainMainLoop();
    EXPECT_EQ(m_started.back(), "interstitial");
    EXPECT_TRUE(m_queue.isHolding(otherInterstitial()));

    m_queue.pageCommitted(interstitial());
    EXPECT_EQ(m_started.back(), "other interstitial");
    EXPECT_EQ(m_started.size(), 4u);
}

} // namespace
} // namespace platform
