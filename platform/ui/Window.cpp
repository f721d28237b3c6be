/*
 * Implements the top-level view: it owns the root view controller, reports key and visibility
 * changes to the Application, and routes input. Touches go through sendTouches, which tracks
 * fingers in flight in m_touches. Each event reaches the gesture recognisers chosen when the first
 * finger came down, then the touched views, until a recogniser takes the touches. Text goes to the
 * first responder, scrolling goes to the nearest enabled scroll view under the point, and label
 * lookup searches the view tree front to back.
 */
#include "platform/ui/Window.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <algorithm>

namespace platform {

namespace {

bool isInsideControl(View* view)
{
    for (; view; view = view->superview()) {
        if (dynamic_cast<Control*>(view))
            return true;
    }
    return false;
}

// Recognisers on the touched view and its ancestors, nearest first. A control keeps its own taps:
// taps and swipes further up do not see touches that start on a control.
std::vector<std::shared_ptr<GestureRecognizer>> recognizersForTouch(View* hitView)
{
    std::vector<std::shared_ptr<GestureRecognizer>> found;
    bool onControl = isInsideControl(hitView);
    for (View* view = hitView; view; view = view->superview()) {
        for (auto& recognizer : gestureRecognizers(*view)) {
            if (!recognizer->isEnabled())
                continue;
            bool discrete = dynamic_cast<TapGestureRecognizer*>(recognizer.get()) ||
                            dynamic_cast<SwipeGestureRecognizer*>(recognizer.get());
            // Only discrete recognisers are skipped. Other recognisers above the control, and
            // every recogniser on a Control itself, still receive the touch.
            if (onControl && discrete && !dynamic_cast<Control*>(view))
                continue;
            found.push_back(recognizer);
        }
    }
    return found;
}

bool labelMatches(View& view, const std::string& label)
{
    // A non-empty accessibility label decides on its own. A button's title or a label's text is
    // consulted only when that label is empty.
    if (!view.accessibilityLabel().empty())
        return view.accessibilityLabel() == label;
    if (auto* button = dynamic_cast<Button*>(&view))
        return button->currentTitle() == label;
    if (auto* text = dynamic_cast<Label*>(&view))
        return text->text() == label;
    return false;
}

View* findLabelled(View& view, const std::string& label)
{
    // A hidden or nearly transparent view is skipped along with its whole subtree.
    if (view.isHidden() || view.alpha() < 0.01)
        return nullptr;
    // A button is one element: its title is drawn by a label inside it, but the button is what a
    // person presses, and what it is called is its accessibility label when it has one.
    if (dynamic_cast<Button*>(&view))
        return labelMatches(view, label) ? &view : nullptr;
    auto subviews = view.subviews();
    // Subviews are searched last to first so the frontmost match wins. A view's own label is
    // checked only after its descendants have been searched.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (View* found = findLabelled(**it, label))
            return found;
    }
    return labelMatches(view, label) ? &view : nullptr;
}

// Views and recognisers hear a touch event by the same four calls, one per phase.
template<typename Receiver, typename Touches>
void sendTouchesInPhase(Receiver& receiver, TouchPhase phase, const Touches& touches)
{
    switch (phase) {
    case TouchPhase::Began:
        receiver.touchesBegan(touches);
        break;
    case TouchPhase::Moved:
    // Stationary touches are delivered as moves.
    case TouchPhase::Stationary:
        receiver.touchesMoved(touches);
        break;
    case TouchPhase::Ended:
        receiver.touchesEnded(touches);
        break;
    case TouchPhase::Cancelled:
        receiver.touchesCancelled(touches);
        break;
    }
}

} // namespace

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {}

Window::~Window()
{
    Application::shared().windowWillBeDestroyed(*this);
    m_rootViewController.reset();
}

void Window::setRootViewController(std::unique_ptr<ViewController> controller)
{
    MAIN_THREAD_ONLY();
    // The outgoing controller gets a disappearing transition only while the window is visible,
    // wrapped around taking its view back. The incoming controller gets the mirror transition
    // after its view is placed.
    if (m_rootViewController) {
        if (m_visible)
            m_rootViewController->beginAppearanceTransition(false, false);
        m_rootViewController->takeViewBack();
        if (m_visible)
            m_rootViewController->endAppearanceTransition();
    }
    m_rootViewController = std::move(controller);
    if (!m_rootViewController)
        return;
    m_rootViewController->placeViewIn(*this, bounds());
    m_rootViewController->view().setAutoresizingMask(AutoresizingMask::FlexibleWidth |
                                                     AutoresizingMask::FlexibleHeight);
    if (m_visible) {
        m_rootViewController->beginAppearanceTransition(true, false);
        m_rootViewController->endAppearanceTransition();
    }
    setNeedsLayout();
}

void Window::setWindowLevel(WindowLevel level)
{
    if (m_level == level)
        return;
    m_level = level;
    // A level change needs a redraw only while the window is shown.
    if (m_visible)
        Application::shared().windowsNeedDisplay();
}

void Window::makeKeyAndVisible()
{
    setVisible(true);
    makeKeyWindow();
}

void Window::makeKeyWindow()
{
    Application::shared().windowDidBecomeKey(*this);
}

bool Window::isKeyWindow() const
{
    return Application::shared().keyWindow() == this;
}

void Window::setVisible(bool visible)
{
    // Setting the current value again does nothing, so appearance transitions are never sent
    // twice.
    if (m_visible == visible)
        return;
    m_visible = visible;
    setHidden(!visible);
    Application::shared().windowDidChangeVisibility(*this, visible);
    if (!m_rootViewController)
        return;
    m_rootViewController->beginAppearanceTransition(visible, false);
    m_rootViewController->endAppearanceTransition();
}

void Window::layoutSubviews()
{
    Size size = bounds().size;
    // The first layout only records the size. A later layout at a different size tells the
    // controller before subviews are laid out.
    bool resized = m_laidOutSize && *m_laidOutSize != size;
    m_laidOutSize = size;
    if (resized && m_rootViewController)
        m_rootViewController->viewWillTransitionToSize(size);
    View::layoutSubviews();
    if (m_rootViewController && m_rootViewController->isViewLoaded()) {
        View& root = m_rootViewController->view();
        // The root view is stretched to the bounds only while it is still a direct subview driven
        // by its autoresizing mask. A root view placed by constraints is left to them.
        if (root.superview() == this && root.translatesAutoresizingMaskIntoConstraints())
            root.setFrame(bounds());
    }
}

void Window::didInvalidateTree(Invalidation invalidation)
{
    if (m_invalidated)
        m_invalidated(invalidation);
}

void Window::sendTouch(TouchPhase phase, const Point& location, double timestamp)
{
    // A single touch always uses identifier 0.
    sendTouches(phase, {{0, location}}, timestamp);
}

void Window::sendTouches(TouchPhase phase, const std::vector<TouchPoint>& points, double timestamp)
{
    MAIN_THREAD_ONLY();
    if (phase == TouchPhase::Began)
        return beginTouches(points, timestamp);
    bool lifting = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
    std::vector<Touch*> touches;
    for (const auto& point : points) {
        // Identifiers not currently down, because they never began or already lifted, are ignored.
        // If none remain, the whole event is dropped.
        auto* inFlight = touchInFlight(point.identifier);
        if (!inFlight)
            continue;
        inFlight->touch->update(phase, point.locationInWindow, timestamp);
        inFlight->finished = lifting;
        touches.push_back(inFlight->touch.get());
    }
    if (touches.empty())
        return;
    sendTouchesToRecognizers(phase, touches);
    sendTouchesToViews(phase, touches);
    // State is cleared only once every finger has lifted. For example, with two fingers down and
    // one lifted, both entries stay and the lifted one is marked finished.
    if (std::all_of(m_touches.begin(), m_touches.end(), [](auto& inFlight) { return inFlight.finished; })) {
        m_touchRecognizers.clear();
        m_touches.clear();
    }
}

void Window::beginTouches(const std::vector<TouchPoint>& points, double timestamp)
{
    // A finger cannot come down twice: the host lost its lift, so the old gesture goes first.
    if (std::any_of(points.begin(), points.end(),
                    [this](auto& point) { return touchInFlight(point.identifier); }))
        cancelTouchesInFlight(timestamp);
    // Layout runs first so hit testing sees current frames.
    layoutIfNeeded();
    std::vector<Touch*> began;
    for (const auto& point : points) {
        View* hitView = hitTest(point.locationInWindow);
        // A point that hits no view is not tracked, so its later phases are ignored.
        if (!hitView)
            continue;
        auto touch = std::make_unique<Touch>(hitView, point.locationInWindow, timestamp);
        began.push_back(touch.get());
        m_touches.push_back({point.identifier, std::move(touch)});
    }
    if (began.empty())
        return;
    // Recognisers are chosen only when these are the gesture's first fingers, from the view under
    // the first of them. A finger added later joins the existing recognisers and keeps their
    // state.
    if (began.size() == m_touches.size()) {
        m_touchRecognizers = recognizersForTouch(began.front()->view());
        m_touchDeliveredToView = true;
        for (auto& recognizer : m_touchRecognizers)
            recognizer->reset();
    }
    sendTouchesToRecognizers(TouchPhase::Began, began);
    sendTouchesToViews(TouchPhase::Began, began);
}

Window::TouchInFlight* Window::touchInFlight(int identifier)
{
    auto found = std::find_if(m_touches.begin(), m_touches.end(), [identifier](auto& inFlight) {
        return inFlight.identifier == identifier && !inFlight.finished;
    });
    return found == m_touches.end() ? nullptr : &*found;
}

// Sends a Cancelled phase for every unfinished finger at its last location. That marks them all
// finished, so sendTouches then clears the gesture.
void Window::cancelTouchesInFlight(double timestamp)
{
    std::vector<TouchPoint> points;
    for (auto& inFlight : m_touches) {
        if (!inFlight.finished)
            points.push_back({inFlight.identifier, inFlight.touch->locationInWindow()});
    }
    sendTouches(TouchPhase::Cancelled, points, timestamp);
}

void Window::sendTouchesToRecognizers(TouchPhase phase, const std::vector<Touch*>& touches)
{
    GestureRecognizer::Touches seen(touches.begin(), touches.end());
    for (auto& recognizer : m_touchRecognizers) {
        // A failed or cancelled recogniser hears nothing more during this gesture.
        if (recognizer->state() == GestureRecognizerState::Failed ||
            recognizer->state() == GestureRecognizerState::Cancelled)
            continue;
        sendTouchesInPhase(*recognizer, phase, seen);
        // The first recogniser to act wins the touches, but for those it shares them with.
        if (!recognizer->isActive())
            continue;
        // Each other recogniser that neither side allows alongside is failed, so the check above
        // skips it from then on.
        for (auto& other : m_touchRecognizers) {
            if (other != recognizer && !recognizer->recognizesSimultaneouslyWith(*other) &&
                !other->recognizesSimultaneouslyWith(*recognizer))
                other->fail();
        }
    }
}

void Window::sendTouchesToViews(TouchPhase phase, const std::vector<Touch*>& touches)
{
    // Once views lose the touches, they hear nothing more until the next gesture begins.
    if (!m_touchDeliveredToView)
        return;
    // A view hears a finger come down before it can lose it.
    bool takenByRecognizer =
        phase != TouchPhase::Began &&
        std::any_of(m_touchRecognizers.begin(), m_touchRecognizers.end(), [](auto& recognizer) {
            return recognizer->isActive() && recognizer->cancelsTouchesInView();
        });
    std::vector<Touch*> delivered = touches;
    if (takenByRecognizer) {
        // Every finger still down goes from the views with the ones of this event.
        m_touchDeliveredToView = false;
        // Views get one cancel covering this event's fingers and every other unfinished one. For
        // example, with two fingers down and one moving, both are cancelled together.
        phase = TouchPhase::Cancelled;
        for (auto& inFlight : m_touches) {
            if (!inFlight.finished &&
                std::find(delivered.begin(), delivered.end(), inFlight.touch.get()) == delivered.end())
                delivered.push_back(inFlight.touch.get());
        }
    }
    // Each view hears its own fingers in one call; a view an earlier call destroyed hears nothing.
    std::vector<std::pair<View*, std::vector<Touch*>>> byView;
    for (Touch* touch : delivered) {
        auto group = std::find_if(byView.begin(), byView.end(),
                                  [touch](auto& entry) { return entry.first == touch->view(); });
        if (group == byView.end())
            byView.push_back({touch->view(), {touch}});
        else
            group->second.push_back(touch);
    }
    for (auto& [view, viewTouches] : byView) {
        if (!view || viewTouches.front()->view() != view)
            continue;
        sendTouchesInPhase(*view, phase, viewTouches);
    }
}

void Window::insertText(const std::string& text)
{
    // Text goes nowhere when there is no responder, or when the window itself is first responder;
    // deleteBackward and insertNewline follow the same rule.
    if (View* responder = currentFirstResponder(); responder && responder != this)
        responder->insertText(text);
}

void Window::deleteBackward()
{
    if (View* responder = currentFirstResponder(); responder && responder != this)
        responder->deleteBackward();
}

void Window::insertNewline()
{
    if (View* responder = currentFirstResponder(); responder && responder != this)
        responder->insertNewline();
}

void Window::sendScroll(const Point& location, double dx, double dy)
{
    layoutIfNeeded();
    // Walks up from the hit view, so the innermost enabled scroll view takes the whole delta, and
    // disabled ones pass it to their ancestors. If none is found the scroll is dropped.
    for (View* view = hitTest(location); view; view = view->superview()) {
        auto* scroll = dynamic_cast<ScrollView*>(view);
        if (scroll && scroll->isScrollEnabled()) {
            scroll->scrollBy(dx, dy);
            return;
        }
    }
}

View* Window::viewWithAccessibilityLabel(const std::string& label)
{
    // Layout first, so the hidden and alpha checks see the current state.
    layoutIfNeeded();
    return findLabelled(*this, label);
}

} // namespace platform
