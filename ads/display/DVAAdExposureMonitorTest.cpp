/*
 * Tests the exposure monitor in a shown 320 by 480 window that holds a 320 by 50 ad view at its
 * bottom edge, with a manual clock driving the sampling. Covers creation needing both inputs,
 * waiting for the bridge until the constants arrive, exposure following visibility, finishing for
 * good, and nothing being sampled while the bridge stays off.
 */
#include "ads/display/DVAAdExposureMonitor.h"

#include "ads/core/DVASDKCoreConstants.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/telemetry/DVAAnalyticsTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ads {
namespace {

using namespace std::chrono_literals;
using platform::Rect;

// A shown window with a banner-sized ad view in it.
class DVAAdExposureMonitorTest : public testing::Test {
protected:
    DVAAdExposureMonitorTest()
    {
        m_ad = &m_window.addSubview(std::make_unique<platform::View>(Rect(0, 430, 320, 50)));
        m_window.setVisible(true);
    }
    ~DVAAdExposureMonitorTest() override
    {
        // Clears the analytics bridge and runs main-thread work still queued, such as the
        // constants hop, so neither carries into the next test.
        DVAAnalytics::resetForTesting();
        platform::drainMainLoop();
    }

    void sampleFor(std::chrono::milliseconds duration)
    {
        // Advances the clock in 100 ms steps, so 2 s is twenty steps.
        for (auto elapsed = 0ms; elapsed < duration; elapsed += 100ms)
            m_clock.advance(100ms);
    }

    static void deliverConstants()
    {
        platform::NotificationCenter::defaultCenter().post(kDVASDKCoreDidUpdateConstantsNotification);
    }

    DVAScopedSettings m_settings;
    platform::ScopedManualClock m_clock;
    platform::Window m_window{Rect(0, 0, 320, 480)};
    platform::View* m_ad;
};

TEST_F(DVAAdExposureMonitorTest, AMonitorNeedsAViewAndAnAdUnit)
{
    EXPECT_EQ(DVAAdExposureMonitor::create(nullptr, "unit"), nullptr);
    EXPECT_EQ(DVAAdExposureMonitor::create(m_ad, std::nullopt), nullptr);
}

TEST_F(DVAAdExposureMonitorTest, ExposureFollowsVisibilityOnceTheBridgeExists)
{
    auto monitor = DVAAdExposureMonitor::create(m_ad, "unit");
    monitor->startMonitoring();
    // There is no bridge yet, so the start returns early and nothing is recorded.
    sampleFor(2s);

    // The constants switch the bridge on; the waiting monitor starts then.
    DVARecordingAnalyticsLibrary library;
    auto& exposures = library.record().exposures;
    deliverConstants();
    sampleFor(2s);
    EXPECT_EQ(exposures, std::vector<std::string>{"begin unit"});

    m_ad->setHidden(true);
    sampleFor(2s);
    m_ad->setHidden(false);
    sampleFor(2s);
    EXPECT_EQ(exposures, (std::vector<std::string>{"begin unit", "end unit", "begin unit"}));

    monitor->finishMonitoring();
    EXPECT_EQ(exposures.back(), "end unit");
    // Finished for good: neither the constants nor a start bring it back.
    deliverConstants();
    monitor->startMonitoring();
    sampleFor(2s);
    // The four are begin, end, begin and the end from finishing; nothing comes after them.
    EXPECT_EQ(exposures.size(), 4u);
}

TEST_F(DVAAdExposureMonitorTest, WithoutTheBridgeNothingIsSampled)
{
    DVARecordingAnalyticsLibrary library;
    // The setting is off when the constants arrive, and no exposure is recorded.
    DVASetSettingsObject("dvas:sai:enabled", false);
    auto monitor = DVAAdExposureMonitor::create(m_ad, "unit");
    monitor->startMonitoring();
    deliverConstants();
    sampleFor(2s);
    monitor->finishMonitoring();
    EXPECT_TRUE(library.record().exposures.empty());
}

} // namespace
} // namespace ads
