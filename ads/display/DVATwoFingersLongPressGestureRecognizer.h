#pragma once

// The ad view's debug gesture: two fingers that come down together (or the second within the
// maximum press interval of the first) and stay still, each step moving less than the axis
// threshold, for the minimum press duration. Recognised when that duration has passed, by its timer
// or when the fingers lift after it. The settings "dvas:minimum_press_duration:enable" (3 s),
// "dvas:maximum_press_interval:enable" (1 s) and "dvas:maximum_axis_threshold:enable" (5 points) are
// read as whole numbers when used. Main thread only; its timers hold it weakly.

#include "platform/runloop/Timer.h"
#include "platform/ui/GestureRecognizer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class Touch;
}

namespace ads {

class DVATwoFingersLongPressGestureRecognizer final : public platform::GestureRecognizer {
public:
    ~DVATwoFingersLongPressGestureRecognizer() override;

    // 0 no finger, 1 one finger down, 2 two fingers down.
    int64_t gestureState() const { return m_gestureState; }
    double startTimestamp() const { return m_startTimestamp; }
    double endTimestamp() const { return m_endTimestamp; }

    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;
    void invalidateDebugGestureTimers();
    void reset() override;

private:
    bool hasFailed() const { return state() == platform::GestureRecognizerState::Failed; }
    bool isPossible() const { return state() == platform::GestureRecognizerState::Possible; }
    bool movedTooFar(const platform::Touch& touch) const;

    int64_t m_gestureState{0};
    double m_startTimestamp{0};
    double m_endTimestamp{0};
    std::shared_ptr<platform::Timer> m_debugGestureTimer;
    std::shared_ptr<platform::Timer> m_numberOfTouchesTimer;
};

} // namespace ads
