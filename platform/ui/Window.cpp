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
            if (onControl && discrete && !dynamic_cast<Control*>(view))
                continue;
            found.push_back(recognizer);
        }
    }
    return found;
}

bool labelMatches(View& view, const std::string& label)
{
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
    if (view.isHidden() || view.alpha() < 0.01)
        return nullptr;
    auto subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (View* found = findLabelled(**it, label))
            return found;
    }
    return labelMatches(view, label) ? &view : nullptr;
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
    View::layoutSubviews();
    if (m_rootViewController && m_rootViewController->isViewLoaded()) {
        View& root = m_rootViewController->view();
        if (root.superview() == this && root.translatesAutoresizingMaskIntoConstraints())
            root.setFrame(bounds());
    }
}

void Window::didInvalidateTree()
{
    if (m_invalidated)
        m_invalidated();
}

void Window::sendTouch(TouchPhase phase, const Point& location, double timestamp)
{
    MAIN_THREAD_ONLY();
    if (phase == TouchPhase::Began) {
        // A new touch while one is in flight cancels the old one first.
        if (m_touch)
            sendTouch(TouchPhase::Cancelled, m_touch->locationInWindow(), timestamp);
        layoutIfNeeded();
        View* hitView = hitTest(location);
        if (!hitView)
            return;
        m_touch = std::make_unique<Touch>(hitView, location, timestamp);
        m_touchRecognizers = recognizersForTouch(hitView);
        m_touchDeliveredToView = true;
        for (auto& recognizer : m_touchRecognizers) {
            recognizer->reset();
            recognizer->touchBegan(*m_touch);
        }
        hitView->touchesBegan({m_touch.get()});
        return;
    }
    if (!m_touch)
        return;
    m_touch->update(phase, location, timestamp);
    Touch& touch = *m_touch;
    for (auto& recognizer : m_touchRecognizers) {
        if (recognizer->state() == GestureRecognizerState::Failed ||
            recognizer->state() == GestureRecognizerState::Cancelled)
            continue;
        switch (phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            recognizer->touchMoved(touch);
            break;
        case TouchPhase::Ended:
            recognizer->touchEnded(touch);
            break;
        default:
            recognizer->touchCancelled(touch);
            break;
        }
        // The first recogniser to act wins the touch unless it shares.
        if (recognizer->isActive() && !recognizer->recognizesSimultaneously()) {
            for (auto& other : m_touchRecognizers) {
                if (other != recognizer && !other->recognizesSimultaneously())
                    other->fail();
            }
        }
    }
    bool takenByRecognizer =
        std::any_of(m_touchRecognizers.begin(), m_touchRecognizers.end(), [](auto& recognizer) {
            return recognizer->isActive() && recognizer->cancelsTouchesInView();
        });
    View* view = touch.view();
    if (view && m_touchDeliveredToView) {
        if (takenByRecognizer) {
            m_touchDeliveredToView = false;
            view->touchesCancelled({&touch});
        } else if (phase == TouchPhase::Moved || phase == TouchPhase::Stationary) {
            view->touchesMoved({&touch});
        } else if (phase == TouchPhase::Ended) {
            view->touchesEnded({&touch});
        } else {
            view->touchesCancelled({&touch});
        }
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        m_touchRecognizers.clear();
        m_touch.reset();
    }
}

void Window::insertText(const std::string& text)
{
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
    layoutIfNeeded();
    return findLabelled(*this, label);
}

} // namespace platform
