#include "platform/ui/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>

namespace platform {
namespace {

TEST(AnimationCurveTest, TimingCurvesFollowTheirShapes)
{
    struct Case {
        AnimationOptions options;
        double quarter, half, threeQuarters;
    };
    // The standard cubic timing curves, sampled independently.
    const Case cases[] = {
        {AnimationOptions::CurveEaseInOut, 0.1292, 0.5, 0.8708},
        {AnimationOptions::CurveEaseIn, 0.0935, 0.3154, 0.6219},
        {AnimationOptions::CurveEaseOut, 0.3781, 0.6846, 0.9065},
        {AnimationOptions::CurveLinear, 0.25, 0.5, 0.75},
        // Curve bits that name no public curve ease in and out, and other option bits are ignored.
        {static_cast<AnimationOptions>(7u << 16), 0.1292, 0.5, 0.8708},
        {AnimationOptions::CurveLinear | AnimationOptions::AllowUserInteraction, 0.25, 0.5, 0.75},
    };
    for (const Case& test : cases) {
        AnimationCurve curve = AnimationCurve::fromOptions(test.options);
        SCOPED_TRACE(static_cast<unsigned>(test.options));
        EXPECT_EQ(curve.valueAt(0), 0);
        EXPECT_NEAR(curve.valueAt(0.25), test.quarter, 1e-3);
        EXPECT_NEAR(curve.valueAt(0.5), test.half, 1e-3);
        EXPECT_NEAR(curve.valueAt(0.75), test.threeQuarters, 1e-3);
        EXPECT_EQ(curve.valueAt(1), 1);
        // Outside the animation's time the curve holds its ends.
        EXPECT_EQ(curve.valueAt(-3), 0);
        EXPECT_EQ(curve.valueAt(7), 1);
        EXPECT_EQ(curve.valueAt(std::numeric_limits<double>::quiet_NaN()), 0);
    }
}

TEST(AnimationCurveTest, SpringsBounceByTheirDampingAndSettleWithinTheDuration)
{
    auto sample = [](const AnimationCurve& curve) {
        double highest = 0;
        bool monotonic = true;
        double previous = 0;
        for (int step = 1; step <= 200; ++step) {
            double value = curve.valueAt(step / 200.0);
            highest = std::max(highest, value);
            monotonic = monotonic && value >= previous - 1e-12;
            previous = value;
        }
        return std::pair(highest, monotonic);
    };
    // Fully damped: no overshoot, and the last few percent of the time change almost nothing.
    AnimationCurve damped = AnimationCurve::spring(1, 0, 0.5);
    auto [dampedHighest, dampedMonotonic] = sample(damped);
    EXPECT_TRUE(dampedMonotonic);
    EXPECT_LE(dampedHighest, 1.0);
    EXPECT_GT(damped.valueAt(0.5), 0.9);
    EXPECT_NEAR(damped.valueAt(0.95), 1, 0.01);

    // Lightly damped: it passes the end and comes back.
    AnimationCurve bouncy = AnimationCurve::spring(0.3, 0, 0.5);
    auto [bouncyHighest, bouncyMonotonic] = sample(bouncy);
    EXPECT_FALSE(bouncyMonotonic);
    EXPECT_GT(bouncyHighest, 1.2);
    EXPECT_NEAR(bouncy.valueAt(0.97), 1, 0.01);

    // A push at the start (whole distances per second) makes it overshoot where it otherwise would not.
    EXPECT_GT(sample(AnimationCurve::spring(0.8, 15, 0.6)).first,
              sample(AnimationCurve::spring(0.8, 0, 0.6)).first + 0.03);

    // Nonsense values still give a curve from 0 to 1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (AnimationCurve odd : {AnimationCurve::spring(nan, nan, 0.3), AnimationCurve::spring(-2, 1e30, 0.3),
                               AnimationCurve::spring(0.5, 0, 0), AnimationCurve::spring(0, 0, 0.3)}) {
        EXPECT_EQ(odd.valueAt(0), 0);
        EXPECT_TRUE(std::isfinite(odd.valueAt(0.5)));
        EXPECT_EQ(odd.valueAt(1), 1);
    }
}

} // namespace
} // namespace platform
