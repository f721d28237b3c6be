/*
 * Keeps a stack of child controllers and shows the last one's view inside a clipped content view
 * below a NavigationBar. Push and pop change the child list first, then run transition. Transition
 * refreshes the bar, forwards appearance calls when on screen and places the arriving view. It
 * then either finishes at once or slides both views with prepareSlide and finishes in the
 * animation's completion. A popped controller belongs to that transition until it finishes. The
 * root NavigationView calls layoutBarAndContent on every layout pass, and the bar and content view
 * stay null until loadView runs.
 */
#include "platform/ui/NavigationController.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {
// Seconds each push or pop slide lasts.
constexpr double pushDuration = 0.35;
}

// The navigation controller's root view: lays out the bar and the top controller's view whenever
// its size changes.
class NavigationView : public View {
public:
    NavigationView(NavigationController& owner, const Rect& frame) : View(frame), m_owner(owner) {}
    void layoutSubviews() override
    {
        View::layoutSubviews();
        if (m_owner)
            m_owner->layoutBarAndContent();
    }

private:
    // Held weakly, so a layout pass after the controller is gone only lays out the view itself.
    WeakPtr<NavigationController> m_owner;
};

NavigationController::NavigationController() = default;

// Pushed before any view exists, so updateBar finds no bar and transition takes its early return
// for an unloaded view.
NavigationController::NavigationController(std::unique_ptr<ViewController> root)
{
    if (root)
        pushViewController(std::move(root), false);
}

void NavigationController::loadView()
{
    auto root = std::make_unique<NavigationView>(*this, Screen::main().bounds());
    root->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    root->setBackgroundColor(Color::whiteColor());
    // The content view is added before the bar, so the bar stays above the pages; clipping keeps a
    // sliding page from showing outside the content area.
    m_content = &root->addSubview(std::make_unique<View>());
    m_content->setClipsToBounds(true);
    m_bar = &root->addSubview(std::make_unique<NavigationBar>());
    setView(std::move(root));
    // A controller pushed before the view loaded gets its view placed only now.
    if (ViewController* top = topViewController())
        top->placeViewIn(*m_content, m_content->bounds());
    updateBar();
}

NavigationBar& NavigationController::navigationBar()
{
    // Loads the view if needed, so m_bar is set by the time it is dereferenced.
    view();
    return *m_bar;
}

ViewController* NavigationController::topViewController() const
{
    auto children = childViewControllers();
    return children.empty() ? nullptr : children.back();
}

ViewController* NavigationController::visibleViewController() const
{
    // A presented controller, when there is one, wins over the top of the stack.
    if (ViewController* presented = presentedViewController())
        return presented;
    return topViewController();
}

// Only the top controller gets appearance calls forwarded; the ones beneath it are off screen.
std::vector<ViewController*> NavigationController::childViewControllersForAppearance() const
{
    ViewController* top = topViewController();
    if (!top)
        return {};
    return {top};
}

Rect NavigationController::contentFrame() const
{
    // Before the view loads, the screen's bounds are used instead.
    Rect bounds = viewIfLoaded() ? viewIfLoaded()->bounds() : Screen::main().bounds();
    if (m_barHidden)
        return bounds;
    double barBottom = Application::shared().statusBarFrame().height() + NavigationBar::barHeight;
    // Example: with a 20-point status bar in 320×480 bounds, the bar ends at 64 and the content
    // gets {0, 64, 320, 416}; bounds shorter than the bar give a height of zero.
    return {0, barBottom, bounds.width(), std::max(0.0, bounds.height() - barBottom)};
}

void NavigationController::layoutBarAndContent()
{
    // Does nothing until loadView has created both the bar and the content view.
    if (!m_bar || !m_content)
        return;
    double statusHeight = Application::shared().statusBarFrame().height();
    m_bar->setTopInset(statusHeight);
    // The bar's frame reaches up under the status strip, and its top inset tells it how far, so
    // its 44 points of items sit below the strip.
    m_bar->setFrame({0, 0, view().bounds().width(), statusHeight + NavigationBar::barHeight});
    m_bar->setHidden(m_barHidden);
    m_content->setFrame(contentFrame());
    for (View* child : m_content->subviews()) {
        // Only views placed by frame are stretched to the content bounds; views under constraints
        // are left to them.
        if (child->translatesAutoresizingMaskIntoConstraints())
            child->setFrame(m_content->bounds());
    }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    // Setting the same visibility again does nothing.
    if (m_barHidden == hidden)
        return;
    m_barHidden = hidden;
    // Before the view loads only the flag is kept; the first layout pass picks it up.
    if (isViewLoaded()) {
        layoutBarAndContent();
        view().setNeedsLayout();
    }
}

void NavigationController::updateBar()
{
    if (!m_bar)
        return;
    auto children = childViewControllers();
    ViewController* top = children.empty() ? nullptr : children.back();
    WeakPtr<NavigationController> weakThis(this);
    // The back button is asked for only when something lies beneath the top. The action holds the
    // controller weakly, so a tap after it is gone does nothing.
    m_bar->showItem(top ? &top->navigationItem() : nullptr, children.size() > 1, [weakThis] {
        if (auto* navigation = weakThis.get())
            navigation->popViewControllerAnimated(true);
    });
}

void NavigationController::pushViewController(std::unique_ptr<ViewController> controller, bool animated)
{
    MAIN_THREAD_ONLY();
    if (!controller)
        return;
    // Read before the new child is added, since afterwards the top is the new controller.
    ViewController* leaving = topViewController();
    ViewController& arriving = addChildViewController(std::move(controller));
    transition(leaving, arriving, animated, nullptr);
    arriving.didMoveToParentViewController(this);
}

ViewController* NavigationController::popViewControllerAnimated(bool animated)
{
    MAIN_THREAD_ONLY();
    auto children = childViewControllers();
    // With only the root, or nothing, left there is nothing to pop.
    if (children.size() < 2)
        return nullptr;
    ViewController* leaving = children.back();
    leaving->willMoveToParentViewController(nullptr);
    // Ownership of the popped controller moves into the transition, so the returned pointer stays
    // valid until the transition's finish hands it to destroyLater.
    std::unique_ptr<ViewController> popped = leaving->removeFromParentViewController();
    transition(leaving, *children[children.size() - 2], animated, std::move(popped));
    return leaving;
}

void NavigationController::popToRootViewControllerAnimated(bool animated)
{
    // Drops each controller just below the top and keeps the top, so the final pop slides straight
    // from the current screen to the root. For A B C D, C and then B go, leaving A D, and D pops
    // back to A.
    while (childViewControllers().size() > 2) {
        auto children = childViewControllers();
        ViewController* dropped = children[children.size() - 2];
        dropped->willMoveToParentViewController(nullptr);
        // The dropped controllers were not showing and are destroyed later rather than inside the
        // loop.
        destroyLater(dropped->removeFromParentViewController());
    }
    popViewControllerAnimated(animated);
}

void NavigationController::transition(ViewController* leaving, ViewController& arriving, bool animated,
                                      std::unique_ptr<ViewController> popped)
{
    // The bar is updated first, whether or not the view is loaded.
    updateBar();
    // Without a view nothing is on screen: the leaving controller takes its view back and a popped
    // one is destroyed later.
    if (!isViewLoaded()) {
        if (leaving)
            leaving->takeViewBack();
        destroyLater(std::move(popped));
        return;
    }
    bool onScreen = isAppeared();
    bool backward = popped != nullptr;
    // Loads the arriving view before it is placed or its appearance begins.
    arriving.view();
    // Appearance calls go out only while this controller is itself on screen, and the leaving side
    // is told first.
    if (onScreen && leaving)
        leaving->beginAppearanceTransition(false, animated);
    arriving.placeViewIn(*m_content, m_content->bounds());
    // Going back, the screen that leaves slides off over the one it uncovers.
    if (backward && leaving && leaving->isViewLoaded() && leaving->view().superview() == m_content)
        m_content->bringSubviewToFront(leaving->view());
    if (onScreen)
        arriving.beginAppearanceTransition(true, animated);

    WeakPtr<NavigationController> weakThis(this);
    WeakPtr<ViewController> weakLeaving(leaving);
    WeakPtr<ViewController> weakArriving(&arriving);
    // The completion holds the controllers weakly and keeps only the popped one alive until it
    // runs, so a controller removed in the meantime is skipped.
    auto finish = [weakThis, weakLeaving, weakArriving,
                   popped = std::shared_ptr<ViewController>(std::move(popped))](bool) mutable {
        if (auto* controller = weakLeaving.get()) {
            controller->endAppearanceTransition();
            // The leaving view goes back to its controller unless it is showing again (the
            // arriving one, or the top of the stack after a later pop).
            NavigationController* navigation = weakThis.get();
            bool showing = controller == weakArriving.get() ||
                           (navigation && controller == navigation->topViewController());
            if (!showing) {
                controller->takeViewBack();
                // The transform is reset without animation, so the view comes back unshifted the
                // next time it is placed.
                if (controller->isViewLoaded())
                    Animation::performWithoutAnimation(
                        [controller] { controller->view().setTransform(AffineTransform::identity()); });
            }
        }
        if (auto* controller = weakArriving.get())
            controller->endAppearanceTransition();
        destroyLater(std::move(popped));
    };
    if (!animated) {
        // Also puts back a view that an interrupted slide left displaced.
        Animation::performWithoutAnimation(
            [&arriving] { arriving.view().setTransform(AffineTransform::identity()); });
        // Finishes at once, so the appearance calls end before this returns.
        finish(true);
        return;
    }
    // prepareSlide sets the starting positions right here, and its block is handed straight to the
    // animation, as its header requires.
    Animation::animate(
        pushDuration,
        prepareSlide(leaving, arriving, backward ? SlideDirection::Back : SlideDirection::Forward),
        std::move(finish));
}

Animation::Block NavigationController::prepareSlide(ViewController* leaving, ViewController& arriving,
                                                    SlideDirection direction)
{
    // The arriving screen comes in over the full width; the one under it moves only a third, as
    // if it lay deeper.
    // The content area may not have been laid out yet; its width is known all the same.
    double width = contentFrame().width();
    bool forward = direction == SlideDirection::Forward;
    View* arrivingView = &arriving.view();
    // No leaving view moves when there is no leaving controller, when its view was never loaded,
    // or when it is the arriving controller itself.
    View* leavingView = leaving && leaving != &arriving ? leaving->viewIfLoaded() : nullptr;
    Animation::performWithoutAnimation(
        [&] { arrivingView->setTransform(AffineTransform::translation(forward ? width : -width / 3, 0)); });
    return [arrivingView, leavingView, width, forward] {
        arrivingView->setTransform(AffineTransform::identity());
        // The leaving view ends a third to the left going forward (-100 for 300) or a full width
        // to the right going back (300).
        if (leavingView)
            leavingView->setTransform(AffineTransform::translation(forward ? -width / 3 : width, 0));
    };
}

} // namespace platform
