#include "ads/formats/DVAInterstitial.h"

#include "ads/formats/DVAStandInAdViewController.h"
#include "ads/formats/DVAStandInFill.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

using namespace ads;

namespace {

class RecordingDelegate : public platform::Weakable, public DVAInterstitialDelegate {
public:
    void interstitialDidReceiveAd(DVAInterstitial&) override { ++received; }
    void interstitialDidFailToReceiveAdWithError(DVAInterstitial&, const platform::Error&) override
    {
        ++failed;
    }
    void interstitialDidDismissScreen(DVAInterstitial&) override { ++dismissed; }
    int received{0};
    int failed{0};
    int dismissed{0};
};

class DVAInterstitialTest : public testing::Test {
protected:
    void TearDown() override { DVASetStandInFillOutcome(DVAStandInFill::Never); }

    platform::ScopedManualClock m_clock;
    platform::ViewController m_screen;
    RecordingDelegate m_delegate;
};

} // namespace

TEST_F(DVAInterstitialTest, IsNotReadyUntilAnAdArrives)
{
    DVAInterstitial interstitial("unit");
    interstitial.setDelegate(&m_delegate);
    interstitial.loadRequest(DVARequest());
    platform::drainMainLoop();
    EXPECT_FALSE(interstitial.isReady());
    testing::internal::CaptureStderr();
    interstitial.presentFromRootViewController(m_screen);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot present interstitial. It is not ready.\n");
    EXPECT_EQ(m_screen.presentedViewController(), nullptr);
}

TEST_F(DVAInterstitialTest, ShowsOnceAndIsSpentAfterItCloses)
{
    DVASetStandInFillOutcome(DVAStandInFill::Fill);
    DVAInterstitial interstitial("unit");
    interstitial.setDelegate(&m_delegate);
    interstitial.loadRequest(DVARequest());
    ASSERT_TRUE(platform::spinUntil([&] { return interstitial.isReady(); }));
    EXPECT_EQ(m_delegate.received, 1);

    interstitial.presentFromRootViewController(m_screen);
    m_clock.advance(std::chrono::seconds(1));
    platform::drainMainLoop();
    auto* adScreen = dynamic_cast<DVAStandInAdViewController*>(m_screen.presentedViewController());
    ASSERT_NE(adScreen, nullptr);
    EXPECT_FALSE(interstitial.isReady());
    adScreen->close();
    m_clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(platform::spinUntil([&] { return m_delegate.dismissed == 1; }));
    EXPECT_EQ(m_screen.presentedViewController(), nullptr);
    EXPECT_FALSE(interstitial.isReady());

    testing::internal::CaptureStderr();
    interstitial.presentFromRootViewController(m_screen);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Request Error: Will not send request because interstitial object has been used.\n");
    EXPECT_EQ(m_screen.presentedViewController(), nullptr);
}

TEST_F(DVAInterstitialTest, FailureLeavesItNotReady)
{
    DVASetStandInFillOutcome(DVAStandInFill::Fail);
    DVAInterstitial interstitial("unit");
    interstitial.setDelegate(&m_delegate);
    interstitial.loadRequest(DVARequest());
    ASSERT_TRUE(platform::spinUntil([&] { return m_delegate.failed == 1; }));
    EXPECT_FALSE(interstitial.isReady());
}
