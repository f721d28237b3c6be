/*
 * Gives each controller a lazily loaded root view, a tree of parent and child controllers, modal
 * presentation and dismissal, an appearance state machine and top and bottom layout guides. A
 * presentation is recorded on the outermost container, as m_presented there and m_presenting on
 * the presented controller. presentViewController places the presented view in the presenter's
 * window and begins both appearance transitions; finishPresentation ends them once the animation
 * is done. Dismissal reverses this through finishDismissal and endBeingDismissed, and the
 * controller that left dies on a later run-loop turn. Animation completions hold WeakPtrs, so
 * either side may be destroyed mid-animation.
 */
#include "platform/ui/ViewController.h"

#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SlideMenuController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace platform {

namespace {
// Presentation and dismissal use the same duration, so a dismissal replays the arrival backwards
// at the same pace.
constexpr double modalTransitionDuration = 0.3;

// Puts a modal view where its transition begins when it arrives and ends when it leaves: just
// below the screen, or clear. The view's own alpha is what it fades to.
void moveOut(View& view, ModalTransitionStyle style)
{
    // Fading leaves the transform alone and sliding leaves alpha alone, so each style restores
    // only what it changed.
    if (style == ModalTransitionStyle::CrossDissolve) {
        view.setAlpha(0);
        return;
    }
    // The view moves down by its own height: a view 600 tall moves 600 down, putting its top at
    // the lower edge of a window of that height.
    view.setTransform(AffineTransform::translation(0, view.bounds().height()));
}

// Where a modal view stands while shown.
void moveIn(View& view, ModalTransitionStyle style, double alpha)
{
    if (style == ModalTransitionStyle::CrossDissolve) {
        view.setAlpha(alpha);
        return;
    }
    view.setTransform(AffineTransform::identity());
}

// A dismissal's own completion, then those of the dismissals that joined it.
void runCompletions(const ViewController::Completion& first,
                    const std::vector<ViewController::Completion>& joined)
{
    // The dismissal's own completion may be empty. Joined completions are stored only when
    // non-empty, so they are called without a check.
    if (first)
        first();
    for (const auto& waiting : joined)
        waiting();
}

// With no other item, the constraint holds the attribute at the constant (a fixed width or
// height). Otherwise the attribute equals the same attribute of the other item plus the constant.
std::shared_ptr<LayoutConstraint> pin(LayoutItem& item, LayoutAttribute attribute, LayoutItem* other,
                                      double constant)
{
    // A guide pinned to its own view by one attribute is always a valid constraint.
    return MUST(other ? LayoutConstraint::create(item, attribute, LayoutRelation::Equal, other, attribute,
                                                 1.0, constant)
                      : LayoutConstraint::createConstant(item, attribute, LayoutRelation::Equal, constant));
}
} // namespace

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // What this controller presents goes first, then the children, while the view still exists. A
    // presented controller that someone else keeps alive is presented by no one from now on.
    if (m_presented && m_presented->m_presenting == this)
        m_presented->m_presenting = nullptr;
    m_presented.reset();
    m_children.clear();
}

View& ViewController::view()
{
    loadViewIfNeeded();
    return *m_view.get();
}

void ViewController::loadViewIfNeeded()
{
    MAIN_THREAD_ONLY();
    // m_loading stops a loadView that calls view() from starting a second load inside itself.
    if (m_view || m_loading)
        return;
    m_loading = true;
    loadView();
    // An override that sets no view still leaves the controller with the default plain view.
    if (!m_view)
        ViewController::loadView();
    m_loading = false;
    // viewDidLoad runs after the flag is cleared, so it may use view() freely.
    viewDidLoad();
}

void ViewController::setView(std::unique_ptr<View> view)
{
    // The guides and the height constraint belonged to the old root view. Clearing them makes the
    // guide getters build new ones on the new view, and makes updateLayoutGuides skip the top
    // height until then.
    m_topLayoutGuide = nullptr;
    m_bottomLayoutGuide = nullptr;
    m_topGuideHeight.reset();
    m_view.reset(std::move(view));
}

void ViewController::loadView()
{
    if (m_viewLoader) {
        // The loader is taken out and cleared before it runs, so it runs at most once. A
        // moved-from std::function is not guaranteed empty, which is why it is set to null
        // explicitly.
        auto loader = std::move(m_viewLoader);
        m_viewLoader = nullptr;
        loader(*this);
        if (m_view)
            return;
    }
    // The fallback, used when there is no loader or the loader set no view: a screen-sized view
    // that stretches with its superview.
    auto view = std::make_unique<View>(Screen::main().bounds());
    view->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    setView(std::move(view));
}

void ViewController::setTitle(std::string title)
{
    // The title is copied into the navigation item before it is moved into m_title.
    m_navigationItem.setTitle(title);
    m_title = std::move(title);
}

std::vector<ViewController*> ViewController::childViewControllers() const
{
    std::vector<ViewController*> children;
    // These are raw pointers to owned children; they stay valid only while this controller keeps
    // those children.
    for (auto& child : m_children)
        children.push_back(child.get());
    return children;
}

void ViewController::viewWillTransitionToSize(const Size& size)
{
    MAIN_THREAD_ONLY();
    for (auto& child : m_children)
        child->viewWillTransitionToSize(size);
    // Held across the call: a controller may leave the screen when it hears of the new size.
    if (auto presented = m_presented)
        presented->viewWillTransitionToSize(size);
}

ViewController& ViewController::addChildViewController(std::unique_ptr<ViewController> child)
{
    ViewController& added = *child;
    // willMove hears the new parent before m_parent changes. The guides are updated afterwards
    // because the top guide's height depends on the parent.
    added.willMoveToParentViewController(this);
    added.m_parent = this;
    m_children.push_back(std::move(child));
    added.updateLayoutGuides();
    return added;
}

std::unique_ptr<ViewController> ViewController::removeFromParentViewController()
{
    // With no parent, or when the parent does not hold this controller, nothing changes and null
    // is returned.
    if (!m_parent)
        return nullptr;
    auto& siblings = m_parent->m_children;
    auto found =
        std::find_if(siblings.begin(), siblings.end(), [this](auto& child) { return child.get() == this; });
    if (found == siblings.end())
        return nullptr;
    // Ownership passes to the caller; dropping the result destroys this controller.
    std::unique_ptr<ViewController> self = std::move(*found);
    siblings.erase(found);
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
    return self;
}

NavigationController* ViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller finds the one around it, not
    // itself.
    for (ViewController* controller = m_parent; controller; controller = controller->m_parent) {
        if (auto* navigation = dynamic_cast<NavigationController*>(controller))
            return navigation;
    }
    return nullptr;
}

SlideMenuController* ViewController::slideMenuController() const
{
    const ViewController* controller = this;
    while (controller) {
        if (auto* container = dynamic_cast<SlideMenuController*>(const_cast<ViewController*>(controller)))
            return container;
        // The parent is preferred; only a controller without one, such as a presented root, climbs
        // to its presenter.
        controller = controller->m_parent ? controller->m_parent : controller->m_presenting;
    }
    return nullptr;
}

void ViewController::openLeft()
{
    if (auto* container = slideMenuController())
        container->openLeft();
}

void ViewController::closeLeft()
{
    if (auto* container = slideMenuController())
        container->closeLeft();
}

ViewController& ViewController::presentationRoot()
{
    ViewController* root = this;
    while (root->m_parent)
        root = root->m_parent;
    return *root;
}

ViewController* ViewController::presentedViewController() const
{
    // Presentations are stored on the outermost container, so a child finds its container's
    // presented controller by climbing.
    for (const ViewController* controller = this; controller; controller = controller->m_parent) {
        if (controller->m_presented)
            return controller->m_presented.get();
    }
    return nullptr;
}

ViewController* ViewController::presentingViewController() const
{
    // m_presenting is set on the presented controller itself; its children reach it through their
    // parents.
    for (const ViewController* controller = this; controller; controller = controller->m_parent) {
        if (controller->m_presenting)
            return controller->m_presenting;
    }
    return nullptr;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           Completion completion)
{
    MAIN_THREAD_ONLY();
    // A null controller is ignored, and the completion does not run.
    if (!controller)
        return;
    ViewController& presenter = presentationRoot();
    if (presenter.m_presented) {
        std::fprintf(stderr, "Attempt to present %s on %s which is already presenting\n",
                     std::string(controller->className()).c_str(),
                     std::string(presenter.className()).c_str());
        return;
    }
    ViewController& presented = *controller;
    // The presenter shares ownership. The back pointer is raw and is cleared by endBeingDismissed
    // or by the presenter's destructor.
    presenter.m_presented = std::move(controller);
    presented.m_presenting = &presenter;
    presented.m_beingPresented = true;
    presented.loadViewIfNeeded();

    // Only a full-screen presentation makes the presenter disappear; with OverFullScreen the
    // presenter stays appeared.
    bool coversPresenter = presented.m_modalPresentationStyle == ModalPresentationStyle::FullScreen;
    // Only an appeared presenter begins to disappear. finishPresentation ends that transition only
    // while it is still Disappearing.
    if (coversPresenter && presenter.isAppeared())
        presenter.beginAppearanceTransition(false, animated);
    // The presented view is drawn below the window's native widgets: the covered screen's go in the
    // presentation's first frame, not once it has slid over them.
    if (coversPresenter && presenter.isViewLoaded())
        presenter.view().setNativeContentHidden(true);
    // Without a loaded presenter view that is in a window, the presented view is not placed.
    if (View* window = presenter.isViewLoaded() ? presenter.view().window() : nullptr)
        presented.placeViewIn(*window, window->bounds());
    presented.beginAppearanceTransition(true, animated);

    // The pointer is weak, so a controller destroyed before the animation ends finishes nothing.
    auto weakPresented = WeakPtr<ViewController>(presented);
    auto finish = [weakPresented, animated, completion = std::move(completion)](bool) mutable {
        if (auto* target = weakPresented.get())
            target->finishPresentation(animated, std::move(completion));
    };
    // Without animation, the presentation finishes before this call returns.
    if (!animated) {
        finish(true);
        return;
    }
    View& presentedView = presented.view();
    ModalTransitionStyle style = presented.m_modalTransitionStyle;
    // Alpha is read before moveOut zeroes it, so moveIn fades back to it, for example to 0.8
    // rather than 1.
    double alpha = presentedView.alpha();
    // The start position is set without animation; the animated block then moves the view to where
    // it shows.
    Animation::performWithoutAnimation([&] { moveOut(presentedView, style); });
    Animation::animate(
        modalTransitionDuration, [&] { moveIn(presentedView, style, alpha); }, std::move(finish));
}

void ViewController::finishPresentation(bool animated, Completion completion)
{
    m_beingPresented = false;
    ViewController* presenter = m_presenting;
    bool coversPresenter = m_modalPresentationStyle == ModalPresentationStyle::FullScreen;
    // The presenter's transition is ended only if presentViewController began it. Its view is then
    // hidden until placeViewIn or a dismissal shows it.
    if (presenter && coversPresenter && presenter->m_appearance == Appearance::Disappearing) {
        presenter->endAppearanceTransition();
        if (presenter->isViewLoaded())
            presenter->view().setHidden(true);
    }
    // A dismissal asked for during the animation ends the appearance when it is done.
    if (!m_beingDismissed)
        endAppearanceTransition();
    (void)animated;
    if (completion)
        completion();
}

void ViewController::dismissViewControllerAnimated(bool animated, Completion completion)
{
    MAIN_THREAD_ONLY();
    ViewController* presenter = nullptr;
    // If this controller or one of its containers presents something, that is dismissed from the
    // outermost container. Otherwise this controller was presented, and its presenter dismisses
    // it.
    if (presentedViewController()) {
        presenter = &presentationRoot();
    } else if (ViewController* presenting = presentingViewController()) {
        presenter = presenting;
    }
    if (!presenter || !presenter->m_presented) {
        // Callers wait for the completion to go on; it comes on a later turn, as after a dismissal.
        if (completion)
            RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), std::move(completion));
        return;
    }
    // A second dismissal while one is running joins it: its completion waits on the leaving
    // controller and runs after the first one's.
    if (presenter->m_presented->m_beingDismissed) {
        if (completion)
            presenter->m_presented->m_dismissalCompletions.push_back(std::move(completion));
        return;
    }
    // Whatever the dismissed controller presents leaves with it.
    ViewController& presented = *presenter->m_presented;
    // This is set first so that finishPresentation, if the arrival is still animating, leaves the
    // appearance to this dismissal.
    presented.m_beingDismissed = true;
    bool coversPresenter = presented.m_modalPresentationStyle == ModalPresentationStyle::FullScreen;
    // If the arrival has not finished, the Appearing state turns into Disappearing here.
    presented.beginAppearanceTransition(false, animated);
    // The covered screen's native content (its pages) lies over the window's drawing, the leaving
    // screen's included: it shows again once that has gone.
    if (coversPresenter && presenter->isViewLoaded()) {
        presenter->view().setHidden(false);
        presenter->beginAppearanceTransition(true, animated);
    }
    View& presentedView = presented.view();
    ModalTransitionStyle style = presented.m_modalTransitionStyle;
    double alpha = presentedView.alpha();
    auto weakPresenter = WeakPtr<ViewController>(presenter);
    auto weakPresented = WeakPtr<ViewController>(presented);
    auto finish = [weakPresenter, weakPresented, style, alpha, animated,
                   completion = std::move(completion)](bool) mutable {
        // The view leaves the screen; it stands in place again for whoever shows it next (one that
        // went with its window is not made again).
        auto* leaving = weakPresented.get();
        if (View* view = leaving ? leaving->viewIfLoaded() : nullptr; view && animated)
            Animation::performWithoutAnimation([&] { moveIn(*view, style, alpha); });
        if (auto* controller = weakPresenter.get()) {
            controller->finishDismissal(animated, std::move(completion));
            return;
        }
        // The presenter went during the animation; the controller that outlived it still leaves.
        if (leaving)
            runCompletions(completion, leaving->endBeingDismissed());
    };
    // Without animation, moveOut never runs, so the finish has no position to restore.
    if (!animated) {
        finish(true);
        return;
    }
    Animation::animate(
        modalTransitionDuration, [&] { moveOut(presentedView, style); }, std::move(finish));
}

void ViewController::finishDismissal(bool, Completion completion)
{
    if (!m_presented)
        return;
    // m_presented is moved out first, so the presenter presents nothing while callbacks and
    // completions run, and those may present again.
    std::shared_ptr<ViewController> presented = std::move(m_presented);
    if (presented->m_modalPresentationStyle == ModalPresentationStyle::FullScreen && isViewLoaded())
        view().setNativeContentHidden(false);
    auto joined = presented->endBeingDismissed();
    // This ends the appearance begun in dismissViewControllerAnimated; it does nothing when none
    // was begun, as with OverFullScreen.
    if (m_appearance == Appearance::Appearing)
        endAppearanceTransition();
    // The dismissed controller may be the one whose code asked for the dismissal and is still on
    // the stack; it dies on the loop's next turn.
    destroyLater(std::move(presented));
    // Completions run while the pending task still keeps the dismissed controller alive.
    runCompletions(completion, joined);
}

std::vector<ViewController::Completion> ViewController::endBeingDismissed()
{
    // The dismissal's disappearance ends before the view is taken back from the window.
    endAppearanceTransition();
    takeViewBack();
    m_presenting = nullptr;
    m_beingDismissed = false;
    // The list is emptied as it is returned, so each joined completion runs once.
    return std::exchange(m_dismissalCompletions, {});
}

void ViewController::destroyLater(std::shared_ptr<ViewController> doomed)
{
    if (!doomed)
        return;
    // The empty task holds a copy of the pointer. The controller dies when the run loop drops that
    // task, unless another owner remains.
    RunLoop::main().performAfterDelay(std::chrono::milliseconds(0), [doomed] {});
}

std::vector<ViewController*> ViewController::childViewControllersForAppearance() const
{
    std::vector<ViewController*> shown;
    for (auto& child : m_children) {
        // isViewLoaded is checked first so that asking does not load a child's view. A child whose
        // view has no superview hears nothing.
        if (child->isViewLoaded() && child->view().superview())
            shown.push_back(child.get());
    }
    return shown;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    Appearance target = isAppearing ? Appearance::Appearing : Appearance::Disappearing;
    // Requests for a state already reached or already under way are ignored. A transition in
    // progress may reverse, for example from Appearing to Disappearing.
    if (m_appearance == target)
        return;
    if (isAppearing && m_appearance == Appearance::Appeared)
        return;
    if (!isAppearing && m_appearance == Appearance::Disappeared)
        return;
    m_appearance = target;
    // Stored for the matching viewDid call, which endAppearanceTransition makes without an
    // animated argument.
    m_appearanceAnimated = animated;
    if (isAppearing) {
        loadViewIfNeeded();
        // The view is loaded and the guide heights are current before viewWillAppear runs.
        updateLayoutGuides();
        viewWillAppear(animated);
    } else {
        viewWillDisappear(animated);
    }
    // Only the children shown now begin a transition. endAppearanceTransition visits every child,
    // but those not in a transition stay as they are.
    for (ViewController* child : childViewControllersForAppearance())
        child->beginAppearanceTransition(isAppearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        // Outside a transition nothing is sent, and the children are not visited.
        return;
    }
    for (auto& child : m_children)
        child->endAppearanceTransition();
}

void ViewController::placeViewIn(View& superview, const Rect& frame)
{
    loadViewIfNeeded();
    m_view.placeIn(superview);
    m_view.get()->setFrame(frame);
    // The view is shown again in case it was hidden while covered by a full-screen presentation.
    m_view.get()->setHidden(false);
}

void ViewController::takeViewBack()
{
    m_view.takeBack();
}

LayoutGuide& ViewController::topLayoutGuide()
{
    // One guide is built per root view; setView clears the pointer so that a new root view gets
    // its own guide.
    if (!m_topLayoutGuide) {
        View& root = view();
        auto& guide = root.addLayoutGuide(std::make_unique<LayoutGuide>("topLayoutGuide"));
        m_topLayoutGuide = &guide;
        // The height constraint is kept so updateLayoutGuides can change it later. It starts at 0,
        // and the update below sets the real height.
        m_topGuideHeight = pin(guide, LayoutAttribute::Height, nullptr, 0);
        // Top and left follow the root view, and width is held at the constant 0.
        for (auto& constraint :
             {pin(guide, LayoutAttribute::Top, &root, 0), pin(guide, LayoutAttribute::Left, &root, 0),
              pin(guide, LayoutAttribute::Width, nullptr, 0), m_topGuideHeight})
            MUST(root.addConstraint(constraint));
        updateLayoutGuides();
    }
    return *m_topLayoutGuide;
}

LayoutGuide& ViewController::bottomLayoutGuide()
{
    if (!m_bottomLayoutGuide) {
        View& root = view();
        auto& guide = root.addLayoutGuide(std::make_unique<LayoutGuide>("bottomLayoutGuide"));
        m_bottomLayoutGuide = &guide;
        // The bottom guide is pinned to the root's bottom with zero height and is never updated
        // afterwards.
        for (auto& constraint :
             {pin(guide, LayoutAttribute::Bottom, &root, 0), pin(guide, LayoutAttribute::Left, &root, 0),
              pin(guide, LayoutAttribute::Width, nullptr, 0),
              pin(guide, LayoutAttribute::Height, nullptr, 0)})
            MUST(root.addConstraint(constraint));
    }
    return *m_bottomLayoutGuide;
}

void ViewController::updateLayoutGuides()
{
    if (m_topGuideHeight) {
        // Only the direct parent counts, so a grandchild of a navigation controller gets the
        // status strip's height.
        bool belowBar = dynamic_cast<NavigationController*>(m_parent) != nullptr;
        // For example, a status bar frame 20 tall gives a guide 20 tall, while a navigation
        // controller's child gets 0.
        double length = belowBar ? 0 : Application::shared().statusBarFrame().height();
        // The constant is written only when it changes, so repeated calls leave the layout alone.
        if (m_topGuideHeight->constant() != length)
            MUST(m_topGuideHeight->setConstant(length));
    }
    // Children are visited even when this controller has no top guide.
    for (auto& child : m_children)
        child->updateLayoutGuides();
}

} // namespace platform
