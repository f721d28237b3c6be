// A window: the root of a view tree, shown by the application at its level (normal, status bar,
// alert; higher levels in front). It owns its root view controller and places that controller's
// view over its whole bounds. Touches from the window host arrive through sendTouches, which finds
// the touched view and lets its gesture recognisers see the touches first. Owned by whoever made it
// (the application delegate's `window`); the application lists visible windows weakly. When its size
// changes, its controllers hear it (viewWillTransitionToSize) before it lays its views out.
// Main thread only.
#pragma once

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class GestureRecognizer;
class ViewController;

using WindowLevel = double;
inline constexpr WindowLevel WindowLevelNormal = 0;
inline constexpr WindowLevel WindowLevelStatusBar = 1000;
inline constexpr WindowLevel WindowLevelAlert = 2000;

// One finger of a touch event from the host: which finger it is (the same while it stays down) and
// where it is in the window.
struct TouchPoint {
    int identifier{0};
    Point locationInWindow;
};

class Window : public View {
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    std::string_view className() const override { return "Window"; }
    bool isWindow() const override { return true; }

    ViewController* rootViewController() const { return m_rootViewController.get(); }
    // Takes the controller and shows its view over the window; the old root leaves (and is
    // destroyed). A visible window's root appears at once.
    void setRootViewController(std::unique_ptr<ViewController>);

    WindowLevel windowLevel() const { return m_level; }
    void setWindowLevel(WindowLevel);

    // Shows the window and makes it the application's key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // A window is visible while it is not hidden; showing and hiding registers it with the
    // application's window list.
    bool isVisible() const { return m_visible; }
    void setVisible(bool);

    // A touch sequence from the host: began, moved, ended or cancelled, at a point in the window.
    // The pointer's, one finger.
    void sendTouch(TouchPhase, const Point& locationInWindow, double timestamp);
    // The fingers of one event that came down, moved, lifted or were cancelled together. The first
    // finger down picks the recognisers that see the whole gesture (those of the view it touched and
    // its ancestors); each finger reaches the view it touched. A finger that comes down under the
    // identifier of one still down cancels the gesture in flight first.
    void sendTouches(TouchPhase, const std::vector<TouchPoint>&, double timestamp);

    // Typed text from the host goes to the window's first responder.
    void insertText(const std::string&) override;
    void deleteBackward() override;
    void insertNewline() override;

    // A wheel or touchpad scroll at a point: the innermost scroll view there moves by the amount.
    void sendScroll(const Point& locationInWindow, double dx, double dy);

    // Finds the front-most visible view whose accessibility label (or a button's title, or a
    // label's text) equals the text; for scripts and tests. A button is found whole, never a view
    // inside it.
    View* viewWithAccessibilityLabel(const std::string& label);

    // Asked when anything in the tree needs layout or display; the host schedules a frame, and draws
    // the window's picture again only when asked to redraw.
    void setInvalidationHandler(std::function<void(Invalidation)> handler)
    {
        m_invalidated = std::move(handler);
    }
    void didInvalidateTree(Invalidation) override;

    void layoutSubviews() override;

private:
    std::unique_ptr<ViewController> m_rootViewController;
    // The size the window last laid its views out at; its controllers hear of each new one first.
    std::optional<Size> m_laidOutSize;
    WindowLevel m_level{WindowLevelNormal};
    bool m_visible{false};
    std::function<void(Invalidation)> m_invalidated;

    struct TouchInFlight {
        int identifier;
        std::unique_ptr<Touch> touch;
        // Lifted or cancelled; kept until the gesture ends, since recognisers may still point at it.
        bool finished{false};
    };

    void beginTouches(const std::vector<TouchPoint>&, double timestamp);
    TouchInFlight* touchInFlight(int identifier);
    void cancelTouchesInFlight(double timestamp);
    void sendTouchesToRecognizers(TouchPhase, const std::vector<Touch*>&);
    void sendTouchesToViews(TouchPhase, const std::vector<Touch*>&);

    // The touches of the gesture in flight and who hears them.
    std::vector<TouchInFlight> m_touches;
    std::vector<std::shared_ptr<GestureRecognizer>> m_touchRecognizers;
    bool m_touchDeliveredToView{true};
};

} // namespace platform
