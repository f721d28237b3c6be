#pragma once

// The ad view's other debug gesture, chosen by the setting "dvas:wiggle_debug_gesture:enable": one
// finger moved right, left, right, left, each of the first three legs at least kMinimumLegDistance
// points and no step more than kMaximumVerticalStep points up or down; recognised when the finger
// lifts on the fourth leg. Main thread only.

#include "platform/ui/GestureRecognizer.h"

#include <cstdint>
#include <vector>

namespace platform {
class Touch;
}

namespace ads {

class DVAWiggleGestureRecognizer final : public platform::GestureRecognizer {
public:
    static constexpr double kMinimumLegDistance = 15.0;
    static constexpr double kMaximumVerticalStep = 5.0;

    // 0 to 4: the number of horizontal legs begun.
    int64_t gestureState() const { return m_gestureState; }
    double distanceMoved() const { return m_distanceMoved; }

    static bool isMovementInYAxisWithCurrentPointPreviousPoint(const platform::Point& current,
                                                               const platform::Point& previous);

    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;
    void reset() override;

private:
    // One horizontal step: `right` when it goes right (or stays), with its length.
    void step(bool right, double distance);

    int64_t m_gestureState{0};
    double m_distanceMoved{0};
};

} // namespace ads
