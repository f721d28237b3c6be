// A screen's controller: owns its root view (made lazily: loadView, then viewDidLoad, once), hears
// appear/disappear callbacks, holds its navigation item and its top and bottom layout guides, takes
// part in containment (parent, children) and presents other controllers modally.
//
// Appearance callbacks come in the platform's order: when one screen replaces another (push, pop,
// present, dismiss) the leaving one gets viewWillDisappear, the arriving one viewWillAppear, then,
// once the transition's animation is done, the leaving one viewDidDisappear and the arriving one
// viewDidAppear. Containers forward them to the children they show.
//
// An animated modal presentation slides the presented view up from the bottom edge or fades it in,
// as its transition style says; dismissal runs it backwards.
//
// Ownership: a parent owns its children, a window owns its root controller, a presenter keeps what it
// presents alive (sharing it with a controller that keeps itself alive while on screen, as full-screen
// ads do); everything else refers to a controller with WeakPtr. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StoryboardConnectable.h"
#include "platform/ui/ViewSlot.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class LayoutGuide;
class NavigationController;
class SlideMenuController;
class Storyboard;

enum class ModalPresentationStyle {
    FullScreen = 0,
    // The presenter stays visible and hears no appearance callbacks (alerts, share sheets).
    OverFullScreen = 5,
};

// How a modal screen arrives and leaves when animated: sliding up from the bottom edge and back
// down, or fading in and out over what it covers.
enum class ModalTransitionStyle {
    CoverVertical = 0,
    CrossDissolve = 2,
};

class ViewController : public Weakable, public StoryboardConnectable {
public:
    using Completion = std::function<void()>;

    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    virtual std::string_view className() const { return "ViewController"; }

    // The root view, loaded on first use.
    View& view();
    View* viewIfLoaded() const { return m_view.get(); }
    bool isViewLoaded() const { return static_cast<bool>(m_view); }
    // Sets the root view without loading (what loadView overrides and storyboards do).
    void setView(std::unique_ptr<View>);

    // Makes the root view: the default builds the storyboard scene's view, or else a plain view the
    // size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void didReceiveMemoryWarning() {}

    const std::string& title() const { return m_title; }
    // Also the navigation item's title, as the platform does.
    void setTitle(std::string);
    NavigationItem& navigationItem() { return m_navigationItem; }

    // Containment.
    ViewController* parentViewController() const { return m_parent; }
    std::vector<ViewController*> childViewControllers() const;
    // Takes the child; its view is not placed (the container places it).
    ViewController& addChildViewController(std::unique_ptr<ViewController>);
    // Detaches this controller from its parent and hands it back.
    std::unique_ptr<ViewController> removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController*) {}
    virtual void didMoveToParentViewController(ViewController*) {}

    // The window this controller shows in is about to take a new size (its bounds' size), before it
    // lays its views out at it. Size changes are not animated here, so no coordinator of a transition
    // animation comes with it. The default hands it on to the children and the presented controller;
    // an override calls up to it.
    virtual void viewWillTransitionToSize(const Size&);

    // The nearest navigation controller / slide-menu container up the parent chain (also through
    // the presenting chain for the slide menu, as a sheet shown over it still belongs to it).
    NavigationController* navigationController() const;
    SlideMenuController* slideMenuController() const;
    // The storyboard this controller was made from, if any.
    Storyboard* storyboard() const { return m_storyboard.get(); }

    // Opens or closes the left menu of the slide-menu container around this controller; nothing
    // when there is none.
    void openLeft();
    void closeLeft();

    // Modal presentation. The presenter is the outermost container of this controller; presenting
    // while it already presents something is refused with a log line (the completion does not run).
    // Virtual so that a controller shown by someone else can send its presentations there.
    virtual void presentViewController(std::shared_ptr<ViewController>, bool animated, Completion = {});
    // Dismisses what this controller presents, or, when it presents nothing, itself. The completion
    // always runs: after the dismissal, after the one already under way, or on the run loop's next
    // turn when nothing is presented.
    virtual void dismissViewControllerAnimated(bool animated, Completion = {});
    ViewController* presentedViewController() const;
    ViewController* presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_modalPresentationStyle = style; }
    ModalTransitionStyle modalTransitionStyle() const { return m_modalTransitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_modalTransitionStyle = style; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }

    // Guides at the top and bottom of the content: the top one ends below the status strip when the
    // view reaches under it; the bottom one is empty (there is no tab bar).
    LayoutGuide& topLayoutGuide();
    LayoutGuide& bottomLayoutGuide();

    // Appearance transitions, as containers drive them; they reach the visible children too.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    bool isAppeared() const { return m_appearance == Appearance::Appeared; }

    // Lends the root view to a container's view, at its frame, and takes it back.
    void placeViewIn(View& superview, const Rect& frame);
    void takeViewBack();

    // Set by the storyboard that makes the controller: the storyboard itself, and the loader that
    // builds the scene's view (with its outlets and actions) in place of loadView's plain view.
    void setStoryboard(std::shared_ptr<Storyboard> storyboard) { m_storyboard = std::move(storyboard); }
    void setViewLoader(std::function<void(ViewController&)> loader) { m_viewLoader = std::move(loader); }

protected:
    // Keeps a controller that left (popped, dismissed) alive until the run loop's next turn, since
    // the code that made it leave may still be running inside it.
    static void destroyLater(std::shared_ptr<ViewController>);

    // The children shown now, which hear this controller's appearance callbacks.
    virtual std::vector<ViewController*> childViewControllersForAppearance() const;

public:
    // The status strip's height or, for a navigation controller's child (which starts below the
    // bar), 0. Called by the application when the status bar shows or hides.
    void updateLayoutGuides();

private:
    friend class Window;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    void loadViewIfNeeded();
    ViewController& presentationRoot();
    void finishPresentation(bool animated, Completion);
    void finishDismissal(bool animated, Completion);
    // The leaving controller's part of a finished dismissal: it hears that it has gone and leaves its
    // presenter; answers the completions that waited for it.
    std::vector<Completion> endBeingDismissed();

    ViewSlot m_view;
    std::string m_title;
    NavigationItem m_navigationItem;
    ViewController* m_parent{nullptr};
    std::vector<std::unique_ptr<ViewController>> m_children;
    std::shared_ptr<ViewController> m_presented;
    // Completions of dismissals asked for while this controller was already leaving.
    std::vector<Completion> m_dismissalCompletions;
    ViewController* m_presenting{nullptr};
    ModalPresentationStyle m_modalPresentationStyle{ModalPresentationStyle::FullScreen};
    ModalTransitionStyle m_modalTransitionStyle{ModalTransitionStyle::CoverVertical};
    bool m_beingPresented{false};
    bool m_beingDismissed{false};
    bool m_loading{false};
    Appearance m_appearance{Appearance::Disappeared};
    bool m_appearanceAnimated{false};
    std::shared_ptr<Storyboard> m_storyboard;
    std::function<void(ViewController&)> m_viewLoader;
    LayoutGuide* m_topLayoutGuide{nullptr};
    LayoutGuide* m_bottomLayoutGuide{nullptr};
    std::shared_ptr<LayoutConstraint> m_topGuideHeight;
};

} // namespace platform
