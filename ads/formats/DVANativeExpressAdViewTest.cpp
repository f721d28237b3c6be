/*
 * Tests the native express view's delayed failures with a manual clock and a recording delegate.
 * Each test loads, advances the clock to one millisecond before the delay and then to the delay
 * itself, drains the main loop at each step, and counts the failures recorded.
 */
#include "ads/formats/DVANativeExpressAdView.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVARequest.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace ads {
namespace {

using namespace std::chrono_literals;

class RecordingDelegate final : public platform::Weakable, public DVANativeExpressAdViewDelegate {
public:
    void nativeExpressAdViewDidFailToReceiveAdWithError(DVANativeExpressAdView&,
                                                        const platform::Error& error) override
    {
        failures.push_back(error);
    }
    std::vector<platform::Error> failures;
};

class DVANativeExpressAdViewTest : public testing::Test {
protected:
    // The delegate is set on the fixture's own view for every test.
    DVANativeExpressAdViewTest() { m_view.setDelegate(&m_delegate); }

    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    RecordingDelegate m_delegate;
    DVANativeExpressAdView m_view{DVAAdSize{{320, 50}, 0}};
};

TEST_F(DVANativeExpressAdViewTest, EachLoadFailsOnceWithTheFixedNoFillAfterFiveSeconds)
{
    m_view.loadRequest(DVARequest());
    m_view.loadRequest(DVARequest());
    // One millisecond short of the default five seconds, neither load has failed yet.
    m_clock.advance(4999ms);
    platform::drainMainLoop();
    EXPECT_TRUE(m_delegate.failures.empty());

    m_clock.advance(1ms);
    platform::drainMainLoop();
    // Both loads fail at the same moment, each exactly once.
    ASSERT_EQ(m_delegate.failures.size(), 2u);
    for (const auto& failure : m_delegate.failures) {
        EXPECT_EQ(failure.domain(), kDVAErrorDomain);
        EXPECT_EQ(failure.code(), kDVAErrorNoFill);
        EXPECT_EQ(failure.localizedDescription(), "Native express ads are deprecated ad do not serve ads.");
    }
}

TEST_F(DVANativeExpressAdViewTest, TheServersDelayIsReadAtEachLoadAndBadOnesEndTheLoadAtOnce)
{
    struct Case {
        const char* name;
        platform::Value delay;
        std::chrono::milliseconds failsAfter;
    };
    // Zero and negative delays fail at once, 1.5 s fails after 1500 ms, and 1e300 s is capped at
    // 24 hours.
    const Case cases[] = {
        {"zero", platform::Value(0.0), 0ms},
        {"one and a half seconds", platform::Value(1.5), 1500ms},
        {"negative", platform::Value(-3.0), 0ms},
        {"enormous, capped at a day", platform::Value(1e300), 24h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_delegate.failures.clear();
        m_settings.set("native_express_callback_delay", c.delay);
        m_view.loadRequest(DVARequest());
        // When there is a delay, the test first checks that nothing fails one millisecond early.
        if (c.failsAfter > 0ms) {
            m_clock.advance(c.failsAfter - 1ms);
            platform::drainMainLoop();
            EXPECT_TRUE(m_delegate.failures.empty());
            m_clock.advance(1ms);
        }
        // With zero delay, draining the loop alone delivers the failure.
        platform::drainMainLoop();
        EXPECT_EQ(m_delegate.failures.size(), 1u);
    }
}

TEST_F(DVANativeExpressAdViewTest, AViewGoneBeforeTheDelayTellsNobody)
{
    auto view = std::make_unique<DVANativeExpressAdView>(platform::Rect{0, 0, 300, 250});
    // The frame constructor turns the frame's 300x250 size into the ad size.
    EXPECT_EQ(view->adSize(), (DVAAdSize{{300, 250}, 0}));
    EXPECT_EQ(view->videoController(), nullptr);
    view->setDelegate(&m_delegate);
    view->loadRequest(DVARequest());
    // The view is destroyed before the delay ends, so the scheduled work finds its weak pointer
    // empty.
    view.reset();
    m_clock.advance(5s);
    platform::drainMainLoop();
    EXPECT_TRUE(m_delegate.failures.empty());
}

} // namespace
} // namespace ads
