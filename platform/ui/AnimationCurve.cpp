/*
 * Maps a fraction of an animation's time to its share of the way from start to end value.
 * fromOptions reads the four curve bits that start at bit 16 of the options and picks a kind,
 * while spring() clamps its inputs and stores them. valueAt pins anything at or below 0, and NaN,
 * to 0, and anything at or above 1 to exactly 1. For the Bézier kinds it finds the curve parameter
 * whose x equals the fraction and returns that point's y. For springs it evaluates the closed-form
 * damped response at fraction × duration seconds.
 */
#include "platform/ui/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The timing curves are cubic Béziers from (0, 0) to (1, 1) with these inner control points.
struct Bezier {
    double x1, y1, x2, y2;
};

constexpr Bezier EaseInOut{0.42, 0, 0.58, 1};
constexpr Bezier EaseIn{0.42, 0, 1, 1};
constexpr Bezier EaseOut{0, 0, 0.58, 1};

double bezierCoordinate(double first, double second, double parameter)
{
    double rest = 1 - parameter;
    return 3 * rest * rest * parameter * first + 3 * rest * parameter * parameter * second +
           parameter * parameter * parameter;
}

// The derivative of bezierCoordinate with respect to the parameter, which Newton's step below
// divides by.
double bezierSlope(double first, double second, double parameter)
{
    double rest = 1 - parameter;
    return 3 * rest * rest * first + 6 * rest * parameter * (second - first) +
           3 * parameter * parameter * (1 - second);
}

// Finds the curve's parameter whose x is the time fraction (Newton's steps, bisection when the
// slope is too flat for them), then answers that point's y.
double solveBezier(const Bezier& curve, double fraction)
{
    // The fraction itself is the first guess, already close for curves near the diagonal; for
    // Linear-like shapes it is exact.
    double parameter = fraction;
    for (int step = 0; step < 8; ++step) {
        double error = bezierCoordinate(curve.x1, curve.x2, parameter) - fraction;
        if (std::abs(error) < 1e-7)
            return bezierCoordinate(curve.y1, curve.y2, parameter);
        double slope = bezierSlope(curve.x1, curve.x2, parameter);
        // A near-zero slope would throw the next guess far outside 0…1. Bisection also takes over
        // when eight steps do not converge.
        if (std::abs(slope) < 1e-6)
            break;
        parameter -= error / slope;
    }
    // Bisection relies on x growing with the parameter, which holds for all three curves because
    // their x slopes are never negative.
    double low = 0, high = 1;
    parameter = fraction;
    for (int step = 0; step < 40; ++step) {
        double x = bezierCoordinate(curve.x1, curve.x2, parameter);
        if (std::abs(x - fraction) < 1e-7)
            break;
        (x < fraction ? low : high) = parameter;
        parameter = (low + high) / 2;
    }
    return bezierCoordinate(curve.y1, curve.y2, parameter);
}

// Underdamped springs are tuned so their swing has shrunk to a thousandth by the end of the
// duration; critically damped ones so what is left of the way is a thousandth.
constexpr double EnvelopeDecay = 6.907755; // ln(1000)
constexpr double CriticalDecay = 9.233;    // e^-x (1 + x) = 0.001
// The frequency below divides by the ratio, so a zero or negative ratio must never reach
// springValue.
constexpr double MinimumDampingRatio = 0.05;
constexpr double MaximumVelocity = 1000;

// Closed-form spring displacement at a given time. The critical formula starts at 0 with slope
// velocity. The underdamped frequency makes the envelope e^(−decay·t) reach 0.001 at t = duration.
// For ratio 0.3 and 0.5 s, frequency = 6.9078/0.15 ≈ 46.05, decay ≈ 13.82 and damped ≈ 43.93.
// sineShare makes the starting slope equal velocity.
double springValue(double dampingRatio, double velocity, double duration, double seconds)
{
    if (dampingRatio >= 1) {
        double frequency = CriticalDecay / duration;
        return 1 - std::exp(-frequency * seconds) * (1 + (frequency - velocity) * seconds);
    }
    double frequency = EnvelopeDecay / (dampingRatio * duration);
    double decay = dampingRatio * frequency;
    double damped = frequency * std::sqrt(1 - dampingRatio * dampingRatio);
    double sineShare = (decay - velocity) / damped;
    return 1 -
           std::exp(-decay * seconds) * (std::cos(damped * seconds) + sineShare * std::sin(damped * seconds));
}

} // namespace

AnimationCurve AnimationCurve::fromOptions(AnimationOptions options)
{
    AnimationCurve curve;
    // Only the four curve bits count. CurveEaseOut (2 << 16) gives 2, while 7 << 16 gives 7 and
    // eases in and out. Transition bits at 20 and up are masked away: 5 << 20 shifted by 16 is 80,
    // and 80 & 0xF is 0.
    switch ((static_cast<unsigned>(options) >> 16) & 0xF) {
    case 1:
        curve.m_kind = Kind::EaseIn;
        break;
    case 2:
        curve.m_kind = Kind::EaseOut;
        break;
    case 3:
        curve.m_kind = Kind::Linear;
        break;
    default:
        curve.m_kind = Kind::EaseInOut;
        break;
    }
    return curve;
}

AnimationCurve AnimationCurve::spring(double dampingRatio, double initialVelocity, double durationSeconds)
{
    AnimationCurve curve;
    curve.m_kind = Kind::Spring;
    // A non-finite ratio becomes 1, a spring with no bounce; ratios below 0.05, including 0 and
    // negatives, are raised to it.
    curve.m_dampingRatio = std::isfinite(dampingRatio) ? std::max(dampingRatio, MinimumDampingRatio) : 1.0;
    curve.m_initialVelocity =
        std::isfinite(initialVelocity) ? std::clamp(initialVelocity, -MaximumVelocity, MaximumVelocity) : 0.0;
    // A non-finite or negative duration becomes 0, which valueAt treats as jumping straight to the
    // end.
    curve.m_durationSeconds = std::isfinite(durationSeconds) ? std::max(durationSeconds, 0.0) : 0.0;
    return curve;
}

double AnimationCurve::valueAt(double fraction) const
{
    // Written as !(fraction > 0) so that NaN also lands on 0.
    if (!(fraction > 0))
        return 0;
    if (fraction >= 1)
        return 1;
    switch (m_kind) {
    case Kind::Linear:
        return fraction;
    case Kind::EaseIn:
        return solveBezier(EaseIn, fraction);
    case Kind::EaseOut:
        return solveBezier(EaseOut, fraction);
    case Kind::Spring:
        // A zero-length spring has no time to move, and springValue would divide by zero.
        if (m_durationSeconds <= 0)
            return 1;
        return springValue(m_dampingRatio, m_initialVelocity, m_durationSeconds,
                           fraction * m_durationSeconds);
    // EaseInOut leaves the switch and is solved below, the same path any other kind would take.
    case Kind::EaseInOut:
        break;
    }
    return solveBezier(EaseInOut, fraction);
}

} // namespace platform
