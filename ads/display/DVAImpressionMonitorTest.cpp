/*
 * Tests the impression monitor in a shown window whose ad view begins below the bottom edge. A
 * manual clock drives the sampling, and a recording delegate counts the impressions.
 */
#include "ads/display/DVAImpressionMonitor.h"

#include "ads/core/DVASDKCoreController.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ads {
namespace {

using namespace std::chrono_literals;
using platform::Rect;
using platform::View;

// Counts impressions; each case resets the count to zero.
class RecordingImpressionDelegate final : public platform::Weakable, public DVAImpressionMonitoringDelegate {
public:
    void impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&) override { ++impressions; }
    int impressions{0};
};

// A shown 320 x 480 window with a 320 x 50 ad that starts below its bottom edge, out of sight.
class DVAImpressionMonitorTest : public testing::Test {
protected:
    DVAImpressionMonitorTest()
    {
        // The ad's top is at 500 in a window 480 tall, so it starts fully out of sight.
        m_ad = &m_window.addSubview(std::make_unique<View>(Rect(0, 500, 320, 50)));
        m_window.setVisible(true);
    }
    // Drains the main loop so work still queued by a test runs before the fixture's window and
    // views go away.
    ~DVAImpressionMonitorTest() override { platform::drainMainLoop(); }

    std::unique_ptr<DVAImpressionMonitor> makeMonitor(int64_t definition)
    {
        auto monitor = std::make_unique<DVAImpressionMonitor>(*m_ad, definition);
        monitor->setDelegate(&m_delegate);
        return monitor;
    }
    // Moving the top to 430 puts the 50-high ad flush with the bottom edge, since 430 + 50 = 480.
    void showAd() { m_ad->setFrame(Rect(0, 430, 320, 50)); }

    // Time moves only through advance, so each sample happens at a known instant.
    platform::ScopedManualClock m_clock;
    platform::Window m_window{Rect(0, 0, 320, 480)};
    View* m_ad;
    RecordingImpressionDelegate m_delegate;
};

TEST_F(DVAImpressionMonitorTest, TheImpressionDefinitionSaysWhenTheAdCountsAsSeen)
{
    struct Case {
        const char* name;
        int64_t definition;
        bool shownAtStart;
        int impressionsAtStart;
        bool samplingAfterStart;
        int impressionsOnceShown;
    };
    // Example, "visible, shown later": hidden at start gives 0 impressions and sampling. After
    // 1200 ms still 0. Once shown and 2 s later, 1 impression and sampling has stopped. Definition
    // 0 counts even though the ad is out of sight. Definitions 2 and -1 never count, even when the
    // ad is shown.
    const Case cases[] = {
        {"loaded, out of sight", 0, false, 1, false, 1}, {"visible, already shown", 1, true, 1, false, 1},
        {"visible, shown later", 1, false, 0, true, 1},  {"unknown definition 2", 2, true, 0, false, 0},
        {"negative definition", -1, true, 0, false, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_delegate.impressions = 0;
        // Each case begins with the ad back out of sight, whatever the previous case did.
        m_ad->setFrame(Rect(0, 500, 320, 50));
        if (testCase.shownAtStart)
            showAd();
        auto monitor = makeMonitor(testCase.definition);
        monitor->startMonitoring();
        EXPECT_EQ(m_delegate.impressions, testCase.impressionsAtStart);
        EXPECT_EQ(monitor->isSampling(), testCase.samplingAfterStart);

        m_clock.advance(1200ms);
        EXPECT_EQ(m_delegate.impressions, testCase.impressionsAtStart) << "nothing changed on screen";
        showAd();
        m_clock.advance(2s);
        // A case that has already counted must not count again once the ad shows.
        EXPECT_EQ(m_delegate.impressions, testCase.impressionsOnceShown) << "at most once per start";
        EXPECT_FALSE(monitor->isSampling());
    }
}

TEST_F(DVAImpressionMonitorTest, SamplesAtTheIntervalTheCorePageSet)
{
    // Registrations made in this test are undone when it ends, so the 1.5 s interval does not leak
    // into other tests.
    DVAScopedRegistrations registrations;
    auto pageURL = platform::URL::parse("https://ads.example/page.html").releaseValue();
    auto controller = DVASDKCoreController::create({.pageURL = pageURL});
    controller->setViewabilitySamplingInterval(1.5);
    DVARegisterSDKCoreController(controller);

    auto monitor = makeMonitor(DVAImpressionMonitor::kImpressionDefinitionVisible);
    monitor->startMonitoring();
    showAd();
    // The ad shows straight after start, yet nothing counts at 1499 ms. The first sample comes at
    // exactly 1500 ms after startMonitoring.
    m_clock.advance(1499ms);
    EXPECT_EQ(m_delegate.impressions, 0);
    m_clock.advance(1ms);
    EXPECT_EQ(m_delegate.impressions, 1);
}

TEST_F(DVAImpressionMonitorTest, AViewThatGoesEndsMonitoringWithoutAnImpression)
{
    auto monitor = makeMonitor(DVAImpressionMonitor::kImpressionDefinitionVisible);
    monitor->startMonitoring();
    // The removed view can no longer be watched, so sampling ends with no impression.
    m_ad->removeFromSuperview();
    m_clock.advance(400ms);
    EXPECT_FALSE(monitor->isSampling());
    EXPECT_EQ(m_delegate.impressions, 0);

    // Started again with its view gone, it has nothing to watch.
    monitor->startMonitoring();
    EXPECT_FALSE(monitor->isSampling());
    EXPECT_EQ(m_delegate.impressions, 0);
}

TEST_F(DVAImpressionMonitorTest, ADelegateThatGoesEndsMonitoring)
{
    auto delegate = std::make_unique<RecordingImpressionDelegate>();
    DVAImpressionMonitor monitor(*m_ad, DVAImpressionMonitor::kImpressionDefinitionVisible);
    monitor.setDelegate(delegate.get());
    monitor.startMonitoring();
    // The delegate is freed while sampling. The next refresh finds it gone and stops.
    delegate.reset();
    m_clock.advance(400ms);
    EXPECT_FALSE(monitor.isSampling());
}

TEST_F(DVAImpressionMonitorTest, ADelegateMayLetTheMonitorGoOnItsImpression)
{
    // Destroys the monitor inside the impression callback. This checks that the monitor does
    // nothing after telling its delegate.
    class DroppingDelegate final : public platform::Weakable, public DVAImpressionMonitoringDelegate {
    public:
        void impressionMonitorDidMonitorImpression(DVAImpressionMonitoring&) override { monitor.reset(); }
        std::unique_ptr<DVAImpressionMonitoring> monitor;
    } delegate;
    delegate.monitor = std::make_unique<DVAImpressionMonitor>(*m_ad, 1);
    delegate.monitor->setDelegate(&delegate);
    delegate.monitor->startMonitoring();
    showAd();
    m_clock.advance(400ms);
    EXPECT_EQ(delegate.monitor, nullptr);
}

TEST_F(DVAImpressionMonitorTest, TheDisplayLibraryRegistersTheSlotsMakers)
{
    DVAScopedRegistrations registrations;
    registerDisplay();
    auto maker = DVARegisteredSlotDisplayMaker();
    ASSERT_TRUE(maker);
    // The registered maker's viewability monitor watches the view it was given.
    auto viewabilityMonitor = maker->makeViewabilityMonitor(*m_ad, "banner_mb", std::nullopt);
    EXPECT_EQ(viewabilityMonitor->monitoredView(), m_ad);

    // The ad is shown before start, so the maker's impression monitor counts synchronously inside
    // startMonitoring.
    showAd();
    auto monitor = maker->makeImpressionMonitor(*m_ad, DVAImpressionMonitor::kImpressionDefinitionVisible);
    monitor->setDelegate(&m_delegate);
    monitor->startMonitoring();
    EXPECT_EQ(m_delegate.impressions, 1);
}

} // namespace
} // namespace ads
