// How an animation's progress runs over its time: one of the four timing curves (ease in and out,
// ease in, ease out, linear) or a damped spring. A plain value, kept by each running animation and
// read by the renderer every frame; any thread may use one.
#pragma once

#include "platform/ui/Animation.h"

namespace platform {

class AnimationCurve {
public:
    // Ease in and out.
    AnimationCurve() = default;
    // The curve named by the options' curve bits. Values that name none of the four curves ease
    // in and out, the default.
    static AnimationCurve fromOptions(AnimationOptions);
    // A spring that settles within the duration: a damping ratio of 1 (or more) comes to rest
    // without overshooting, smaller ratios bounce (kept at 0.05 or more so a spring always settles).
    // The initial velocity is in whole distances per second, as the animation API takes it.
    static AnimationCurve spring(double dampingRatio, double initialVelocity, double durationSeconds);

    // The share of the way from the start to the end value at a fraction (0…1) of the animation's
    // time: 0 at the start and exactly 1 at the end; a spring may pass 1 in between.
    double valueAt(double fraction) const;

private:
    enum class Kind { EaseInOut, EaseIn, EaseOut, Linear, Spring };

    Kind m_kind{Kind::EaseInOut};
    double m_dampingRatio{1};
    double m_initialVelocity{0};
    double m_durationSeconds{0};
};

} // namespace platform
