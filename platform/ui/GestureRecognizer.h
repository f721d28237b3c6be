// Gesture recognisers: watch the touches that land in their view (or its subviews) and turn them
// into a tap, a pan or a swipe, reported to their actions. A view keeps its recognisers (added with
// addGestureRecognizer); the window feeds them the touches of each event before the touched view
// sees them, and once one recognises with cancelsTouchesInView the view gets touchesCancelled.
// Actions hold their targets weakly. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Touch;
class View;

enum class GestureRecognizerState {
    Possible,
    Began,
    Changed,
    Ended,
    Cancelled,
    Failed,
    Recognized = Ended,
};

class GestureRecognizer : public Weakable {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    using Touches = std::vector<const Touch*>;

    virtual ~GestureRecognizer() = default;

    void addTarget(Weakable& target, Action);
    GestureRecognizerState state() const { return m_state; }
    View* view() const { return m_view.get(); }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    // Other recognisers may recognise while this one does (the delegate question, answered once).
    bool recognizesSimultaneously() const { return m_simultaneous; }
    void setRecognizesSimultaneously(bool simultaneous) { m_simultaneous = simultaneous; }
    // The question for one pair: may this recogniser go on recognising while `other` acts on the
    // same touches (or `other` while this one acts)? Either one saying yes lets both go on. Unset,
    // the answer is recognizesSimultaneously().
    void setShouldRecognizeSimultaneouslyWith(std::function<bool(GestureRecognizer& other)> answer)
    {
        m_shouldRecognizeSimultaneouslyWith = std::move(answer);
    }
    bool recognizesSimultaneouslyWith(GestureRecognizer& other) const
    {
        return m_shouldRecognizeSimultaneouslyWith ? m_shouldRecognizeSimultaneouslyWith(other)
                                                   : m_simultaneous;
    }
    // Asked before the recogniser leaves Possible; false makes it fail.
    void setShouldBegin(std::function<bool(GestureRecognizer&)> shouldBegin)
    {
        m_shouldBegin = std::move(shouldBegin);
    }

    // Where the touch is now, in the view's coordinates (null: the window's).
    Point locationInView(const View*) const;

    // The window drives these with the touches of one event that belong to the recogniser's gesture
    // (fingers that came down together arrive together). The defaults follow one finger, the first
    // of the gesture, through the single-touch methods below; a recogniser that counts fingers
    // overrides these instead.
    virtual void touchesBegan(const Touches&);
    virtual void touchesMoved(const Touches&);
    virtual void touchesEnded(const Touches&);
    virtual void touchesCancelled(const Touches&);
    virtual void touchBegan(const Touch&);
    virtual void touchMoved(const Touch&) {}
    virtual void touchEnded(const Touch&) {}
    virtual void touchCancelled(const Touch&);
    // Another recogniser took the touch.
    void fail();
    // Back to Possible for the next touch.
    virtual void reset();
    bool isActive() const;

protected:
    // Moves to a state and runs the actions when it is one they hear about.
    void setState(GestureRecognizerState);
    // Where the touch went down, in the window.
    const Point& beganLocation() const { return m_beganLocation; }
    // The finger the single-touch methods follow, when it is among the touches.
    const Touch* followedTouch(const Touches&) const;

private:
    friend void addGestureRecognizer(View&, std::shared_ptr<GestureRecognizer>);

    struct TargetAction {
        WeakPtr<Weakable> target;
        Action action;
    };

    GestureRecognizerState m_state{GestureRecognizerState::Possible};
    WeakPtr<View> m_view;
    std::vector<TargetAction> m_actions;
    const Touch* m_touch{nullptr};
    Point m_beganLocation;
    std::function<bool(GestureRecognizer&)> m_shouldBegin;
    std::function<bool(GestureRecognizer&)> m_shouldRecognizeSimultaneouslyWith;
    bool m_enabled{true};
    bool m_cancelsTouchesInView{true};
    bool m_simultaneous{false};
};

// A touch that goes down and up without moving more than a few points.
class TapGestureRecognizer : public GestureRecognizer {
public:
    void touchMoved(const Touch&) override;
    void touchEnded(const Touch&) override;
};

// A touch that moves: Began once it has moved a few points, Changed as it moves, Ended when lifted.
class PanGestureRecognizer : public GestureRecognizer {
public:
    void touchBegan(const Touch&) override;
    void touchMoved(const Touch&) override;
    void touchEnded(const Touch&) override;
    void touchCancelled(const Touch&) override;
    void reset() override;

    // Movement since the gesture began (or since setTranslation), in the view's coordinates.
    Point translationInView(const View*) const;
    void setTranslation(const Point&, const View*);
    // Points per second over the last movement.
    Point velocityInView(const View*) const;

private:
    Point m_start;
    Point m_last;
    double m_lastTimestamp{0};
    Point m_velocity;
};

enum class SwipeGestureRecognizerDirection : unsigned {
    Right = 1 << 0,
    Left = 1 << 1,
    Up = 1 << 2,
    Down = 1 << 3,
};

// A quick stroke in one of the allowed directions, recognised when the touch lifts.
class SwipeGestureRecognizer : public GestureRecognizer {
public:
    unsigned direction() const { return m_direction; }
    void setDirection(SwipeGestureRecognizerDirection direction)
    {
        m_direction = static_cast<unsigned>(direction);
    }
    void setDirectionMask(unsigned mask) { m_direction = mask; }

    void touchEnded(const Touch&) override;

private:
    unsigned m_direction{static_cast<unsigned>(SwipeGestureRecognizerDirection::Right)};
};

void addGestureRecognizer(View&, std::shared_ptr<GestureRecognizer>);
void removeGestureRecognizer(View&, GestureRecognizer&);
std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers(const View&);

} // namespace platform
