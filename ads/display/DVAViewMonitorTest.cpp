/*
 * Tests DVAViewMonitor on a manual clock, so timer samples happen only when a test calls
 * m_clock.advance, and checks what the recording delegate saw and what the monitor stored. The
 * fixture builds a shown window with a strip and an ad in it, makes a monitor for the ad and gives
 * it the fixture's delegate. Each test then changes the view tree, the interval or the lifetime of
 * the delegate or monitor, and reads back samples, isMonitoring and the last visible rectangle.
 * The fixture's destructor resets the monitor before draining the main loop, so the drain runs
 * with no monitor left and before the window and delegate are destroyed.
 */
#include "ads/display/DVAViewMonitor.h"

#include "ads/foundation/DVAApplication.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>

namespace ads {
namespace {

using namespace std::chrono_literals;
using platform::Rect;
using platform::View;

// Weakable so the monitor can hold it weakly and notice when it goes; each refresh copies the
// monitor's last sample into samples, in order.
class RecordingViewMonitorDelegate final : public platform::Weakable, public DVAViewMonitorDelegate {
public:
    void viewMonitorDidRefresh(DVAViewMonitor& monitor) override
    {
        // Reads the monitor's getters during the callback, so each entry is the sample that
        // triggered this refresh.
        samples.push_back({monitor.monitoredViewVisibleBounds(), monitor.monitoredViewVisible()});
        // Runs after the copy, so a test can act from inside the callback and still find this
        // sample recorded.
        if (onRefresh)
            onRefresh();
    }
    struct Sample {
        Rect bounds;
        bool visible;
    };
    std::vector<Sample> samples;
    std::function<void()> onRefresh;
};

// A shown 320 x 480 window with a 320 x 50 ad at its bottom, inside a strip.
class DVAViewMonitorTest : public testing::Test {
public:
    DVAViewMonitorTest()
    {
        // The strip spans window y 400 to 480, so the ad at y 30 in it covers window y 430 to 480
        // and is wholly shown.
        m_strip = &m_window.addSubview(std::make_unique<View>(Rect(0, 400, 320, 80)));
        m_ad = &m_strip->addSubview(std::make_unique<View>(Rect(0, 30, 320, 50)));
        m_window.setVisible(true);
        m_monitor = DVAViewMonitor::create(m_ad);
        m_monitor->setDelegate(&m_delegate);
    }
    ~DVAViewMonitorTest() override
    {
        m_monitor.reset();
        platform::drainMainLoop();
    }

    // Time moves only through advance, so a test fixes exactly when each timer sample fires.
    platform::ScopedManualClock m_clock;
    platform::Window m_window{Rect(0, 0, 320, 480)};
    View* m_strip;
    View* m_ad;
    // Keeps a view taken out of the tree alive, so the detached case tests a live view with no
    // window rather than a destroyed one.
    std::unique_ptr<View> m_detached;
    RecordingViewMonitorDelegate m_delegate;
    std::unique_ptr<DVAViewMonitor> m_monitor;
};

TEST_F(DVAViewMonitorTest, ANullViewHasNoMonitor)
{
    EXPECT_EQ(DVAViewMonitor::create(nullptr), nullptr);
}

TEST_F(DVAViewMonitorTest, SamplesTheVisiblePartAtEachInterval)
{
    m_ad->setFrame(Rect(0, 50, 320, 50)); // half of it below the window's bottom edge
    m_monitor->startMonitoringWithSamplingInterval(0.4);
    // One millisecond short of the 0.4 s interval: no sample yet.
    m_clock.advance(399ms);
    EXPECT_TRUE(m_delegate.samples.empty());
    m_clock.advance(1ms);
    ASSERT_EQ(m_delegate.samples.size(), 1u);
    // The frame puts the ad at window y 450 to 500; the window ends at 480, so the visible part is
    // y 450 with height 30.
    EXPECT_EQ(m_delegate.samples[0].bounds, Rect(0, 450, 320, 30));
    EXPECT_TRUE(m_delegate.samples[0].visible);

    m_monitor->startMonitoringWithSamplingInterval(0.1); // already sampling: keeps its interval
    // One more sample in 400 ms shows the 0.4 s interval was kept; a 0.1 s interval would have
    // given four.
    m_clock.advance(400ms);
    EXPECT_EQ(m_delegate.samples.size(), 2u);

    m_monitor->stopMonitoring();
    // After stopping, no sample comes however far the clock moves.
    m_clock.advance(2s);
    EXPECT_EQ(m_delegate.samples.size(), 2u);
    EXPECT_FALSE(m_monitor->isMonitoring());
}

TEST_F(DVAViewMonitorTest, IntervalsThatAreNotPositiveNumbersSampleAtTheDefault)
{
    struct Case {
        const char* name;
        double interval;
        std::chrono::milliseconds firstSample;
    };
    // The test expects the default to come out at 400 ms here; infinity is treated like the
    // non-positive cases, and 0.001 is raised to the 0.1 s minimum.
    const Case cases[] = {
        {"zero", 0, 400ms},
        {"negative", -3, 400ms},
        {"not a number", std::nan(""), 400ms},
        {"infinite", std::numeric_limits<double>::infinity(), 400ms},
        {"below the minimum", 0.001, 100ms},
        {"as given", 2.5, 2500ms},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case builds its own monitor and delegate, destroyed at the end of its iteration, so
        // each case counts only its own timer's samples.
        auto monitor = DVAViewMonitor::create(m_ad);
        RecordingViewMonitorDelegate delegate;
        monitor->setDelegate(&delegate);
        monitor->startMonitoringWithSamplingInterval(testCase.interval);
        // Checks that no sample comes before the expected first one.
        m_clock.advance(testCase.firstSample - 1ms);
        EXPECT_TRUE(delegate.samples.empty()) << "a timer that spins samples early";
        m_clock.advance(1ms);
        EXPECT_EQ(delegate.samples.size(), 1u);
    }
}

TEST_F(DVAViewMonitorTest, ViewsThatCannotBeSeenAreNotVisible)
{
    struct Case {
        const char* name;
        std::function<void(DVAViewMonitorTest&)> arrange;
    };
    const Case cases[] = {
        {"hidden", [](DVAViewMonitorTest& test) { test.m_ad->setHidden(true); }},
        {"hidden ancestor", [](DVAViewMonitorTest& test) { test.m_strip->setHidden(true); }},
        {"window not shown", [](DVAViewMonitorTest& test) { test.m_window.setVisible(false); }},
        {"zero width", [](DVAViewMonitorTest& test) { test.m_ad->setFrame(Rect(10, 10, 0, 50)); }},
        {"zero height", [](DVAViewMonitorTest& test) { test.m_ad->setFrame(Rect(10, 10, 320, 0)); }},
        {"off the window", [](DVAViewMonitorTest& test) { test.m_ad->setFrame(Rect(0, 90, 320, 50)); }},
        {"detached", [](DVAViewMonitorTest& test) { test.m_detached = test.m_ad->removeFromSuperview(); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Restores the shown state before each case, since earlier cases leave their change in
        // place.
        m_ad->setHidden(false);
        m_strip->setHidden(false);
        m_window.setVisible(true);
        m_ad->setFrame(Rect(0, 30, 320, 50));
        m_monitor->sample();
        // ASSERT so a case whose baseline is already invisible stops there instead of passing for
        // the wrong reason.
        ASSERT_TRUE(m_monitor->monitoredViewVisible());

        // Off the window: y 90 in the strip is window y 490, below the window's bottom at 480.
        testCase.arrange(*this);
        m_monitor->sample();
        EXPECT_FALSE(m_monitor->monitoredViewVisible());
        // A view that shows nothing reports the zero rectangle, not a partial or non-finite one.
        EXPECT_EQ(m_monitor->monitoredViewVisibleBounds(), Rect());
        EXPECT_TRUE(m_monitor->monitoredViewVisibleBounds().isFinite());
    }
}

TEST_F(DVAViewMonitorTest, AViewThatGoesStopsSamplingAfterTellingTheDelegateOnce)
{
    // This manual sample is the delegate's first entry, taken while the ad is visible.
    m_monitor->sample();
    m_monitor->startMonitoringWithSamplingInterval(0.4);
    m_strip->removeFromSuperview(); // destroys the strip and the ad in it
    // At the first tick the monitor finds the ad destroyed: it tells the delegate once with a
    // zero, invisible sample, then stops and drops the view.
    m_clock.advance(400ms);
    ASSERT_EQ(m_delegate.samples.size(), 2u);
    EXPECT_FALSE(m_delegate.samples[1].visible);
    EXPECT_EQ(m_delegate.samples[1].bounds, Rect());
    EXPECT_FALSE(m_monitor->isMonitoring());
    EXPECT_EQ(m_monitor->monitoredView(), nullptr);
    // Two more seconds bring no sample, proving the timer is gone.
    m_clock.advance(2s);
    EXPECT_EQ(m_delegate.samples.size(), 2u);
}

TEST_F(DVAViewMonitorTest, ADelegateThatGoesStopsSampling)
{
    auto delegate = std::make_unique<RecordingViewMonitorDelegate>();
    m_monitor->setDelegate(delegate.get());
    m_monitor->startMonitoringWithSamplingInterval(0.4);
    // The delegate goes before the first tick; at that tick the monitor finds it gone and stops
    // sampling.
    delegate.reset();
    m_clock.advance(400ms);
    EXPECT_FALSE(m_monitor->isMonitoring());
}

TEST_F(DVAViewMonitorTest, ADelegateMayLetTheMonitorGoWhileItIsTold)
{
    // The delegate destroys the monitor inside its callback; the test expects that call to return
    // normally and no sample to follow.
    m_delegate.onRefresh = [this] { m_monitor.reset(); };
    m_monitor->startMonitoringWithSamplingInterval(0.4);
    m_clock.advance(400ms);
    EXPECT_EQ(m_monitor, nullptr);
    m_clock.advance(2s);
    EXPECT_EQ(m_delegate.samples.size(), 1u);
}

// Visibility here follows the application's state without a new sample: going to the background
// hides the stored sample and becoming active shows it again.
TEST_F(DVAViewMonitorTest, NothingIsVisibleWhileTheApplicationIsInTheBackground)
{
    m_monitor->sample();
    auto& application = DVAApplication::sharedInstance();
    application.appDidFinishLaunching();
    application.didEnterBackground();
    EXPECT_FALSE(m_monitor->monitoredViewVisible());
    application.didBecomeActive();
    EXPECT_TRUE(m_monitor->monitoredViewVisible()) << "the stored sample comes back";
}

} // namespace
} // namespace ads
