/*
 * Runs a container that keeps a main controller full-screen and slides a left menu over it.
 * Opening is driven by a single progress value from 0 to 1. applyProgress turns that value into
 * the menu's position, the dimming alpha and the main view's scale. setLeftOpen sets the logical
 * open state, starts the appearance transitions and animates progress to 0 or 1. A pan moves
 * progress directly and a tap on the dimming closes the menu. The root view calls back into
 * layoutContainers on every layout, and every path into layout and progress checks first that the
 * view and its three container views exist.
 */
#include "platform/ui/SlideMenuController.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"

#include <algorithm>

namespace platform {

// The container's root view: places the panes whenever its size changes.
class SlideMenuView : public View {
public:
    // The owner is held weakly, so a root view that outlives its controller skips the layout
    // callback.
    SlideMenuView(SlideMenuController& owner, const Rect& frame) : View(frame), m_owner(owner) {}
    void layoutSubviews() override
    {
        View::layoutSubviews();
        if (m_owner)
            m_owner->layoutContainers();
    }

private:
    WeakPtr<SlideMenuController> m_owner;
};

SlideMenuController::SlideMenuController(std::unique_ptr<ViewController> mainViewController,
                                         std::unique_ptr<ViewController> leftMenuViewController)
    : m_leftWidth(SlideMenuOptions::leftViewWidth), m_bezelWidth(SlideMenuOptions::leftBezelWidth),
      m_contentScale(SlideMenuOptions::contentViewScale), m_opacity(SlideMenuOptions::contentViewOpacity),
      m_hideStatusBar(SlideMenuOptions::hideStatusBar),
      m_simultaneous(SlideMenuOptions::simultaneousGestureRecognizers),
      m_panEnabled(SlideMenuOptions::panGesturesEnabled), m_tapEnabled(SlideMenuOptions::tapGesturesEnabled),
      m_duration(SlideMenuOptions::animationDuration)
{
    // Either controller may be null. The matching pointer then stays empty and every later use
    // skips it.
    if (mainViewController)
        m_main = &addChildViewController(std::move(mainViewController));
    if (leftMenuViewController)
        m_left = &addChildViewController(std::move(leftMenuViewController));
}

void SlideMenuController::loadView()
{
    auto root = std::make_unique<SlideMenuView>(*this, Screen::main().bounds());
    root->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    root->setBackgroundColor(Color::blackColor());
    // Subview order sets stacking: main container at the bottom, the dimming view above it, and
    // the menu container on top.
    auto& mainContainer = root->addSubview(std::make_unique<View>(root->bounds()));
    m_mainContainer = &mainContainer;
    auto& opacityView = root->addSubview(std::make_unique<View>(root->bounds()));
    opacityView.setBackgroundColor(Color::blackColor());
    opacityView.setAlpha(0);
    opacityView.setHidden(true);
    m_opacityView = &opacityView;
    // Left with no frame here; applyProgress positions it off-screen to the left when closed.
    auto& leftContainer = root->addSubview(std::make_unique<View>());
    m_leftContainer = &leftContainer;

    // Callbacks hold only a weak pointer and do nothing once the controller is gone.
    WeakPtr<SlideMenuController> weakThis(this);
    m_pan = std::make_shared<PanGestureRecognizer>();
    m_pan->setEnabled(m_panEnabled);
    m_pan->setRecognizesSimultaneously(m_simultaneous);
    // Closed, the menu is dragged out from the left edge only, so the main screen keeps its drags.
    m_pan->setShouldBegin([weakThis](GestureRecognizer& recognizer) {
        auto* container = weakThis.get();
        if (!container)
            return false;
        if (container->m_leftOpen)
            return true;
        auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
        Point start = pan.locationInView(container->viewIfLoaded());
        // Subtracting the translation so far gives the x where the touch started. A touch now at
        // 60 after a 50-point drag started at 10, which is inside the default 16-point bezel.
        start.x -= pan.translationInView(nullptr).x;
        return start.x <= container->m_bezelWidth;
    });
    m_pan->addTarget(*this, [weakThis](GestureRecognizer& recognizer) {
        if (auto* container = weakThis.get())
            container->handlePan(static_cast<PanGestureRecognizer&>(recognizer));
    });
    addGestureRecognizer(*root, m_pan);

    m_tap = std::make_shared<TapGestureRecognizer>();
    m_tap->setEnabled(m_tapEnabled);
    m_tap->addTarget(*this, [weakThis](GestureRecognizer&) {
        if (auto* container = weakThis.get())
            container->closeLeft();
    });
    addGestureRecognizer(opacityView, m_tap);

    // The root must be set before layoutContainers, which returns early while viewIfLoaded() is
    // null.
    setView(std::move(root));
    if (auto* main = m_main.get())
        main->placeViewIn(mainContainer, mainContainer.bounds());
    if (auto* left = m_left.get())
        left->placeViewIn(leftContainer, {0, 0, m_leftWidth, view().bounds().height()});
    layoutContainers();
}

// Only children on screen take part in appearance callbacks: the main controller always, the menu
// only while open.
std::vector<ViewController*> SlideMenuController::childViewControllersForAppearance() const
{
    std::vector<ViewController*> shown;
    if (m_main)
        shown.push_back(m_main.get());
    if (m_left && m_leftOpen)
        shown.push_back(m_left.get());
    return shown;
}

void SlideMenuController::layoutContainers()
{
    View* root = viewIfLoaded();
    if (!root || !m_mainContainer || !m_leftContainer || !m_opacityView)
        return;
    Rect bounds = root->bounds();
    // The scale is cleared so frames are set on the unscaled view. applyProgress restores the
    // scale at the end.
    m_mainContainer->setTransform(AffineTransform::identity());
    m_mainContainer->setFrame(bounds);
    m_opacityView->setFrame(bounds);
    for (View* child : m_mainContainer->subviews())
        child->setFrame(m_mainContainer->bounds());
    for (View* child : m_leftContainer->subviews())
        child->setFrame({0, 0, m_leftWidth, bounds.height()});
    applyProgress(m_progress);
}

void SlideMenuController::applyProgress(double progress)
{
    // Clamped and stored even without a view, so a later layout applies the same progress. A drag
    // past the menu width clamps to 1.
    m_progress = std::clamp(progress, 0.0, 1.0);
    View* root = viewIfLoaded();
    if (!root || !m_mainContainer || !m_leftContainer || !m_opacityView)
        return;
    // Out of the way only once closed: a closing menu still covers what it slides off.
    if (m_progress > 0)
        setCoversNativeContent(true);
    double height = root->bounds().height();
    // The menu's x is -width·(1 − progress). With width 270 at progress 0.5 it sits at -135, half
    // out.
    m_leftContainer->setFrame({-m_leftWidth + m_leftWidth * m_progress, 0, m_leftWidth, height});
    m_opacityView->setAlpha(m_opacity * m_progress);
    m_opacityView->setHidden(m_progress <= 0);
    // Shrinks linearly from 1 to contentScale. With the default 0.96, progress 0.5 gives 0.98.
    double scale = 1.0 - (1.0 - m_contentScale) * m_progress;
    m_mainContainer->setTransform(AffineTransform::scale(scale, scale));
}

void SlideMenuController::setCoversNativeContent(bool covers)
{
    // Nothing happens when the layer already matches, so the redraw request comes only on a real
    // change.
    if (!m_leftContainer || !m_opacityView || m_leftContainer->drawsAboveNativeContent() == covers)
        return;
    m_leftContainer->setDrawsAboveNativeContent(covers);
    m_opacityView->setDrawsAboveNativeContent(covers);
    m_leftContainer->setNeedsDisplay();
}

void SlideMenuController::openLeft()
{
    setLeftOpen(true, true);
}

void SlideMenuController::closeLeft()
{
    setLeftOpen(false, true);
}

void SlideMenuController::toggleLeft()
{
    setLeftOpen(!m_leftOpen, true);
}

void SlideMenuController::setLeftOpen(bool open, bool animated)
{
    MAIN_THREAD_ONLY();
    // Called so the view is loaded before its containers are moved.
    view();
    ViewController* left = m_left.get();
    // Transitions and the status bar change only when the state flips. The animation below still
    // runs, which settles a half-dragged menu to 0 or 1 when a pan ends.
    if (m_leftOpen != open) {
        m_leftOpen = open;
        if (left && isAppeared())
            left->beginAppearanceTransition(open, animated);
        if (m_hideStatusBar)
            Application::shared().setStatusBarHidden(open);
    }
    WeakPtr<SlideMenuController> weakThis(this);
    auto target = open ? 1.0 : 0.0;
    auto finish = [weakThis](bool) {
        auto* container = weakThis.get();
        if (!container)
            return;
        // Leaves the native-content layer only once fully closed. An open that cut this short
        // leaves progress above 0 and keeps the layer.
        if (container->m_progress <= 0)
            container->setCoversNativeContent(false);
        if (auto* menu = container->m_left.get())
            menu->endAppearanceTransition();
    };
    if (!animated) {
        applyProgress(target);
        finish(true);
        return;
    }
    // Duration scales with the distance left: from 0.25 to open, 0.75 × 0.4 gives 0.3 seconds.
    Animation::animate(
        m_duration * std::abs(target - m_progress), 0, AnimationOptions::CurveEaseOut,
        [this, target] { applyProgress(target); }, std::move(finish));
}

void SlideMenuController::handlePan(PanGestureRecognizer& pan)
{
    switch (pan.state()) {
    case GestureRecognizerState::Began:
        // Dragging is measured from the progress at touch-down, so an open menu dragged 135 points
        // left at width 270 reaches 0.5.
        m_panStartProgress = m_progress;
        break;
    case GestureRecognizerState::Changed:
        applyProgress(m_panStartProgress + pan.translationInView(nullptr).x / m_leftWidth);
        break;
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
        // A flick decides by its direction; a slow drag by how far the menu came out.
        double velocity = pan.velocityInView(nullptr).x;
        // A horizontal speed over 1000 decides by its sign. A slower release opens only when the
        // menu is at least half out.
        bool open = std::abs(velocity) > 1000 ? velocity > 0 : m_progress >= 0.5;
        setLeftOpen(open, true);
        break;
    }
    default:
        break;
    }
}

void SlideMenuController::changeMainViewController(std::unique_ptr<ViewController> controller, bool close)
{
    // A null controller is ignored and the current one stays.
    if (!controller)
        return;
    if (auto* old = m_main.get()) {
        bool onScreen = isAppeared();
        if (onScreen)
            old->beginAppearanceTransition(false, false);
        old->willMoveToParentViewController(nullptr);
        if (onScreen)
            old->endAppearanceTransition();
        // The removed controller is handed to destroyLater instead of being destroyed here.
        destroyLater(old->removeFromParentViewController());
    }
    ViewController& added = addChildViewController(std::move(controller));
    m_main = &added;
    // Without a loaded view nothing is placed here; loadView places whatever m_main points to when
    // it runs.
    if (isViewLoaded() && m_mainContainer) {
        added.placeViewIn(*m_mainContainer, m_mainContainer->bounds());
        if (isAppeared()) {
            added.beginAppearanceTransition(true, false);
            added.endAppearanceTransition();
        }
    }
    added.didMoveToParentViewController(this);
    if (close)
        closeLeft();
}

} // namespace platform
