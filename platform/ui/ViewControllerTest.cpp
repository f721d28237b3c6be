/*
 * Tests that drive view controllers through loading, pushing, popping, modal presentation and
 * dismissal, window resizing, navigation bars, layout guides and a slide menu, then compare the
 * life-cycle callbacks each controller logged, in order. Every controller made by the fixture
 * writes into one shared journal, so a single vector shows the interleaving across controllers.
 * Animations advance only when a test calls clock.advance or Animation::finishAllForTesting, and
 * queued main-loop work runs only on drainMainLoop, so each step between "will" and "did"
 * callbacks can be checked. Each test must first call show(), which installs a root in a fresh
 * window and clears the journal.
 */
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SlideMenuController.h"
#include "platform/ui/TestPrinters.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Writes every life-cycle callback into a shared journal as "name:event".
class JournalController : public ViewController {
public:
    // Keeps a reference to the journal rather than a copy, so the journal must outlive the
    // controller; the fixture declares journal before m_window to meet this.
    JournalController(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal)
    {
    }
    void viewDidLoad() override { m_journal.push_back(m_name + ":load"); }
    void viewWillAppear(bool) override { m_journal.push_back(m_name + ":willAppear"); }
    void viewDidAppear(bool) override { m_journal.push_back(m_name + ":didAppear"); }
    void viewWillDisappear(bool) override { m_journal.push_back(m_name + ":willDisappear"); }
    void viewDidDisappear(bool) override { m_journal.push_back(m_name + ":didDisappear"); }
    // Casts each dimension to int before printing, so a 500.0 by 400.0 size is logged as
    // "name:size 500x400" without decimals.
    void viewWillTransitionToSize(const Size& size) override
    {
        m_journal.push_back(m_name + ":size " + std::to_string(static_cast<int>(size.width)) + "x" +
                            std::to_string(static_cast<int>(size.height)));
        // Calls the base implementation after logging, so whatever ViewController itself does on a
        // size change still runs.
        ViewController::viewWillTransitionToSize(size);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

// Resets shared application state around each test and owns the window, so state such as a hidden
// status bar cannot leak from one test into the next.
class ViewControllerTest : public testing::Test {
protected:
    void SetUp() override { Application::shared().resetForTesting(); }
    // TearDown is also called by hand between cases of one test, so every step must tolerate a
    // window that is already gone.
    void TearDown() override
    {
        // Finishing animations first lets pending transitions and their completions end while the
        // window and its controllers still exist.
        Animation::finishAllForTesting();
        m_window.reset();
        // Runs any main-loop work queued before or while the window was destroyed, so it cannot
        // run after the application reset.
        drainMainLoop();
        Application::shared().resetForTesting();
    }

    // Shows the controller as the root of a visible window and forgets what that logged.
    template<typename T> T& show(std::unique_ptr<T> controller)
    {
        // The reference is taken before the move because the window owns the controller
        // afterwards; it stays valid only while m_window holds that window.
        T& shown = *controller;
        // Replacing m_window destroys the window from any earlier show() call, together with its
        // controllers, so references returned by that call must not be used afterwards.
        m_window = std::make_unique<Window>();
        m_window->setRootViewController(std::move(controller));
        m_window->makeKeyAndVisible();
        // Clearing here drops the load and appearance entries caused by showing the root, so each
        // test's expectations start from an empty journal.
        journal.clear();
        return shown;
    }

    // Each controller made here writes into the fixture's journal under the given name.
    std::unique_ptr<JournalController> make(const std::string& name)
    {
        return std::make_unique<JournalController>(name, journal);
    }

    // Declared before m_window, so it is destroyed after the window and any controller the window
    // still holds.
    std::vector<std::string> journal;
    ScopedManualClock clock;
    // Held by unique_ptr so that show() can replace it and tests can destroy it on purpose to drop
    // the presenter mid-transition.
    std::unique_ptr<Window> m_window;
};

using Journal = std::vector<std::string>;

TEST_F(ViewControllerTest, ViewLoadsLazilyAndOnce)
{
    auto controller = make("a");
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_TRUE(journal.empty());
    // The first view() call creates the view and runs viewDidLoad; the second returns the same
    // object and logs nothing more.
    View& view = controller->view();
    EXPECT_EQ(&controller->view(), &view);
    EXPECT_EQ(journal, Journal({"a:load"}));
}

TEST_F(ViewControllerTest, PushAndPopCallAppearanceInThePlatformOrder)
{
    auto& navigation = show(std::make_unique<NavigationController>(make("root")));
    navigation.pushViewController(make("detail"), true);
    // An animated push sends both "will" callbacks at once and holds the "did" callbacks until the
    // animation ends.
    EXPECT_EQ(journal, Journal({"detail:load", "root:willDisappear", "detail:willAppear"}));
    // 400 ms is past the 350 ms push duration checked in the animated-transition test, so the push
    // has finished here.
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_EQ(journal, Journal({"detail:load", "root:willDisappear", "detail:willAppear", "root:didDisappear",
                                "detail:didAppear"}));
    EXPECT_EQ(navigation.viewControllers().size(), 2u);
    EXPECT_FALSE(navigation.navigationBar().backButton().isHidden());

    journal.clear();
    // The stack shrinks to one as soon as the pop is asked for, before its animation has ended.
    ViewController* popped = navigation.popViewControllerAnimated(true);
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(navigation.viewControllers().size(), 1u);
    Animation::finishAllForTesting();
    EXPECT_EQ(journal,
              Journal({"detail:willDisappear", "root:willAppear", "detail:didDisappear", "root:didAppear"}));
    // With only the root left, pop refuses and answers null.
    EXPECT_EQ(navigation.popViewControllerAnimated(true), nullptr) << "the root stays";
}

TEST_F(ViewControllerTest, ModalPresentationAndDismissalRunCallbacksAndCompletions)
{
    auto& root = show(make("root"));
    int presented = 0;
    // The completion is counted so the test can tell when it runs and that it runs only once.
    root.presentViewController(make("modal"), true, [&] { ++presented; });
    ASSERT_NE(root.presentedViewController(), nullptr);
    EXPECT_EQ(root.presentedViewController()->presentingViewController(), &root);
    EXPECT_EQ(presented, 0) << "the completion waits for the animation";
    Animation::finishAllForTesting();
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(journal, Journal({"modal:load", "root:willDisappear", "modal:willAppear", "root:didDisappear",
                                "modal:didAppear"}));

    // Presenting again while presenting is refused.
    root.presentViewController(make("second"), false, [&] { ++presented; });
    // The count stays at 1: the refused request does not run its completion here.
    EXPECT_EQ(presented, 1);

    journal.clear();
    int dismissed = 0;
    // Asked of the presented controller, the dismissal goes to its presenter.
    root.presentedViewController()->dismissViewControllerAnimated(false, [&] { ++dismissed; });
    // An unanimated dismissal runs its completion before the call returns.
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(root.presentedViewController(), nullptr);
    EXPECT_EQ(journal,
              Journal({"modal:willDisappear", "root:willAppear", "modal:didDisappear", "root:didAppear"}));
}

TEST_F(ViewControllerTest, ANewWindowSizeReachesEveryShownControllerBeforeTheWindowLaysOut)
{
    auto& root = show(make("root"));
    root.addChildViewController(make("child"));
    root.presentViewController(make("modal"), false);
    // Settles the layout pending from showing, adding and presenting before the journal is
    // cleared, so only the resize is logged afterwards.
    m_window->layoutIfNeeded();
    journal.clear();

    m_window->setFrame({0, 0, 500, 400});
    m_window->layoutIfNeeded();
    // The order is the root, then its child, then the presented controller.
    EXPECT_EQ(journal, Journal({"root:size 500x400", "child:size 500x400", "modal:size 500x400"}));
    journal.clear();
    // Only the origin changes, so no controller is told of a new size.
    m_window->setFrame({20, 20, 500, 400});
    m_window->layoutIfNeeded();
    EXPECT_EQ(journal, Journal{}) << "a window that moves keeps its size";
}

TEST_F(ViewControllerTest, EveryDismissalCompletionRunsEvenWithNothingToDismiss)
{
    auto& root = show(make("root"));
    Journal done;
    // With nothing presented, the completion is still deferred to the main loop and not run
    // inline.
    root.dismissViewControllerAnimated(true, [&] { done.push_back("nothing presented"); });
    EXPECT_TRUE(done.empty()) << "the completion comes on a later turn, as after a real dismissal";
    drainMainLoop();
    EXPECT_EQ(done, Journal({"nothing presented"}));

    done.clear();
    root.presentViewController(make("modal"), false);
    root.dismissViewControllerAnimated(true, [&] { done.push_back("first"); });
    root.dismissViewControllerAnimated(true, [&] { done.push_back("asked while leaving"); });
    // Draining the loop is not enough here: both completions are tied to the running dismissal
    // animation, and they then run in the order they were asked for.
    drainMainLoop();
    EXPECT_TRUE(done.empty()) << "both wait for the dismissal under way";
    Animation::finishAllForTesting();
    EXPECT_EQ(done, Journal({"first", "asked while leaving"}));
    EXPECT_EQ(root.presentedViewController(), nullptr);
}

// A presented controller someone else keeps alive (as a full-screen ad keeps itself) outlives a
// presenter that goes mid-animation: it finishes the transition alone, runs each completion once and
// is left presented by no one.
TEST_F(ViewControllerTest, AControllerThatOutlivesItsPresenterFinishesTheTransitionAlone)
{
    for (bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "presenter goes while dismissing" : "presenter goes while presenting");
        auto& root = show(make("root"));
        // A shared_ptr keeps the modal alive after the window and its root are destroyed, standing
        // in for the outside owner the test describes.
        auto modal = std::shared_ptr<JournalController>(make("modal"));
        Journal done;
        if (leaving) {
            // Presenting without animation leaves the dismissal as the only running transition.
            root.presentViewController(modal, false);
            journal.clear();
            modal->dismissViewControllerAnimated(true, [&] { done.push_back("dismissed"); });
            modal->dismissViewControllerAnimated(true, [&] { done.push_back("asked while leaving"); });
        } else {
            root.presentViewController(modal, true, [&] { done.push_back("presented"); });
            journal.clear();
        }
        // 100 ms in, the 300 ms modal animation is under way when the presenter is destroyed.
        clock.advance(std::chrono::milliseconds(100));
        m_window.reset();
        // 400 ms more carries the orphaned transition well past its end.
        clock.advance(std::chrono::milliseconds(400));

        EXPECT_EQ(done, leaving ? Journal({"dismissed", "asked while leaving"}) : Journal({"presented"}));
        // When dismissing, root:willAppear was logged before the root was destroyed and no
        // root:didAppear follows; when presenting, the journal was cleared after modal:willAppear,
        // so only modal:didAppear remains.
        EXPECT_EQ(journal, leaving ? Journal({"modal:willDisappear", "root:willAppear", "modal:didDisappear"})
                                   : Journal({"modal:didAppear"}));
        EXPECT_EQ(modal->presentingViewController(), nullptr);
        EXPECT_FALSE(modal->isBeingPresented());
        EXPECT_FALSE(modal->isBeingDismissed());

        // With no presenter left, a dismissal has nothing to do but its completion.
        done.clear();
        // Asked again with no presenter, the dismissal runs only its completion, on a later
        // main-loop turn.
        modal->dismissViewControllerAnimated(true, [&] { done.push_back("nothing left"); });
        drainMainLoop();
        EXPECT_EQ(done, Journal({"nothing left"}));
    }
}

// Dismissed while still arriving, a controller hears that it has gone only when the dismissal's
// animation is over; the presentation's completion still runs when its own animation ends.
TEST_F(ViewControllerTest, ADismissalDuringThePresentationEndsTheAppearanceWhenItIsDone)
{
    auto& root = show(make("root"));
    Journal done;
    root.presentViewController(make("modal"), true, [&] { done.push_back("presented"); });
    // At 100 ms the 300 ms presentation is a third of the way in.
    clock.advance(std::chrono::milliseconds(100));
    journal.clear();
    // The dismissal starts at 100 ms, so its 300 ms animation ends at 400 ms.
    root.dismissViewControllerAnimated(true, [&] { done.push_back("dismissed"); });
    // At 350 ms the presentation's animation, done at 300 ms, has run its completion, but the
    // dismissal has not, and no modal:didAppear was logged.
    clock.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(done, Journal({"presented"}));
    EXPECT_EQ(journal, Journal({"modal:willDisappear", "root:willAppear"}));
    // At 550 ms the dismissal has also ended and the full disappearing sequence is in the journal.
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(done, Journal({"presented", "dismissed"}));
    EXPECT_EQ(journal,
              Journal({"modal:willDisappear", "root:willAppear", "modal:didDisappear", "root:didAppear"}));
    EXPECT_EQ(root.presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, ModalOverAPushedScreenReturnsToIt)
{
    auto& navigation = show(std::make_unique<NavigationController>(make("root")));
    navigation.pushViewController(make("detail"), false);
    auto* detail = navigation.topViewController();
    journal.clear();
    // A child presents from its outermost container.
    detail->presentViewController(make("ad"), false);
    EXPECT_EQ(navigation.presentedViewController(), detail->presentedViewController());
    EXPECT_EQ(journal, Journal({"ad:load", "detail:willDisappear", "ad:willAppear", "detail:didDisappear",
                                "ad:didAppear"}));
    journal.clear();
    detail->presentedViewController()->dismissViewControllerAnimated(false);
    EXPECT_EQ(journal,
              Journal({"ad:willDisappear", "detail:willAppear", "ad:didDisappear", "detail:didAppear"}));
}

// Native widgets (web views) lie over the window's drawing, so a presentation that covers a screen,
// drawn there, would have the screen's widgets over it while it slides in or out: they go as it starts,
// and come back once it has left. A presentation over the full screen leaves its presenter in sight.
TEST_F(ViewControllerTest, AFullScreenPresentationHidesTheCoveredScreensNativeContentFromItsStart)
{
    // hiddenWhileShown is the expected native-content state from the start of the presentation
    // until its dismissal has ended.
    struct Case {
        const char* name;
        ModalPresentationStyle style;
        bool animated;
        bool hiddenWhileShown;
    };
    const Case cases[] = {
        {"full screen, animated", ModalPresentationStyle::FullScreen, true, true},
        {"full screen, at once", ModalPresentationStyle::FullScreen, false, true},
        {"over full screen", ModalPresentationStyle::OverFullScreen, true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto& navigation = show(std::make_unique<NavigationController>(make("root")));
        // The navigation controller's view is the one whose native content is expected to be
        // hidden.
        auto* covered = &navigation.view();
        auto modal = make("modal");
        modal->setModalPresentationStyle(test.style);
        // Presented from the top child, which hands the presentation to its outermost container.
        navigation.topViewController()->presentViewController(std::move(modal), test.animated);
        EXPECT_EQ(covered->isNativeContentHidden(), test.hiddenWhileShown) << "as the presentation starts";
        Animation::finishAllForTesting();
        EXPECT_EQ(covered->isNativeContentHidden(), test.hiddenWhileShown) << "once it is in place";
        navigation.dismissViewControllerAnimated(true);
        EXPECT_EQ(covered->isNativeContentHidden(), test.hiddenWhileShown) << "while it slides out";
        Animation::finishAllForTesting();
        // Both finishing the animations and draining the main loop happen before the last check,
        // so restoring the native content may be done in either.
        drainMainLoop();
        EXPECT_FALSE(covered->isNativeContentHidden()) << "once it has gone";
    }
}

// Where a view is drawn: the offset its transform moves it by, and how opaque it is.
struct Drawn {
    double x{0};
    double y{0};
    double alpha{1};
    // The defaulted comparison is exact on doubles, so the expected halfway values must come out
    // exactly.
    bool operator==(const Drawn&) const = default;
};

// Lets gtest print a Drawn value in a failure message.
void PrintTo(const Drawn& drawn, std::ostream* stream)
{
    *stream << "(" << drawn.x << ", " << drawn.y << ", alpha " << drawn.alpha << ")";
}

// Reads only the translation and alpha of the layer values; scale or rotation in the transform is
// not compared.
Drawn drawnAt(const LayerPresentation& values)
{
    return {values.transform.tx, values.transform.ty, values.alpha};
}

TEST_F(ViewControllerTest, AnimatedTransitionsMoveTheScreensAndLeaveThemAtRest)
{
    // Each case starts a transition and gives the start and end drawing of the arriving and
    // leaving views; either view may be null when it is not checked.
    struct Case {
        const char* name;
        // Starts the transition from a shown screen; answers the views that move, arriving first.
        std::function<std::pair<View*, View*>()> start;
        int durationMilliseconds;
        Drawn arrivingFrom, arrivingTo, leavingFrom, leavingTo;
    };
    // Offsets are given in screen units, so the expectations follow the main screen's size.
    double width = Screen::main().bounds().width();
    double height = Screen::main().bounds().height();
    // Presentation cases check only the arriving modal view; the presenter is not checked.
    auto present = [this](ModalTransitionStyle style) -> std::pair<View*, View*> {
        auto& root = show(make("root"));
        auto modal = make("modal");
        modal->setModalTransitionStyle(style);
        root.presentViewController(std::move(modal), true);
        return {&root.presentedViewController()->view(), nullptr};
    };
    // Presents at once and then dismisses with animation, so only the leaving modal moves.
    auto dismiss = [this](ModalTransitionStyle style) -> std::pair<View*, View*> {
        auto& root = show(make("root"));
        auto modal = make("modal");
        modal->setModalTransitionStyle(style);
        root.presentViewController(std::move(modal), false);
        View* leaving = &root.presentedViewController()->view();
        root.dismissViewControllerAnimated(true);
        return {nullptr, leaving};
    };
    const Case cases[] = {
        {"push",
         [this]() -> std::pair<View*, View*> {
             auto& navigation = show(std::make_unique<NavigationController>(make("root")));
             View* root = &navigation.topViewController()->view();
             navigation.pushViewController(make("detail"), true);
             // A push moves the new screen in from one screen width to the right and the old one
             // to a third of a width to the left.
             return {&navigation.topViewController()->view(), root};
         },
         350,
         {width, 0, 1},
         {},
         {},
         {-width / 3, 0, 1}},
        {"pop",
         [this]() -> std::pair<View*, View*> {
             auto& navigation = show(std::make_unique<NavigationController>(make("root")));
             navigation.pushViewController(make("detail"), false);
             View* detail = &navigation.topViewController()->view();
             navigation.popViewControllerAnimated(true);
             // A pop reverses the push: the revealed screen comes back from a third of a width
             // left and the popped one leaves to the right.
             return {&navigation.topViewController()->view(), detail};
         },
         350,
         {-width / 3, 0, 1},
         {},
         {},
         {width, 0, 1}},
        {"present sliding up",
         [&] { return present(ModalTransitionStyle::CoverVertical); },
         300,
         {0, height, 1},
         {},
         {},
         {}},
        {"present fading in",
         [&] { return present(ModalTransitionStyle::CrossDissolve); },
         300,
         {0, 0, 0},
         {},
         {},
         {}},
        {"dismiss sliding down",
         [&] { return dismiss(ModalTransitionStyle::CoverVertical); },
         300,
         {},
         {},
         {},
         {0, height, 1}},
        {"dismiss fading out",
         [&] { return dismiss(ModalTransitionStyle::CrossDissolve); },
         300,
         {},
         {},
         {},
         {0, 0, 0}},
    };
    // The midpoint of each field; with a width of 375, a push's arriving x is 187.5 halfway and
    // its leaving x is -62.5.
    auto between = [](const Drawn& from, const Drawn& to) {
        return Drawn{(from.x + to.x) / 2, (from.y + to.y) / 2, (from.alpha + to.alpha) / 2};
    };
    for (const Case& transition : cases) {
        SCOPED_TRACE(transition.name);
        auto [arriving, leaving] = transition.start();
        // Held weakly because the leaving view may be destroyed when its transition ends, as a
        // dismissed modal's view can be.
        WeakPtr<View> leavingAfterwards(leaving);
        // The init-captures copy the pointers out of the structured binding into the lambda.
        auto expectDrawn = [arriving = arriving, leaving = leaving](const Drawn& arrivingAt,
                                                                    const Drawn& leavingAt) {
            if (arriving) {
                EXPECT_EQ(drawnAt(arriving->layer().presentation()), arrivingAt);
            }
            if (leaving) {
                EXPECT_EQ(drawnAt(leaving->layer().presentation()), leavingAt);
            }
        };
        expectDrawn(transition.arrivingFrom, transition.leavingFrom);
        // The default curve eases in and out symmetrically, so half the time is half the way.
        clock.advance(std::chrono::milliseconds(transition.durationMilliseconds / 2));
        expectDrawn(between(transition.arrivingFrom, transition.arrivingTo),
                    between(transition.leavingFrom, transition.leavingTo));
        // Advancing by the remainder rather than a second half keeps the total exact even for an
        // odd duration.
        clock.advance(
            std::chrono::milliseconds(transition.durationMilliseconds - transition.durationMilliseconds / 2));
        // Done, whatever left (and is still alive) is off the screen and stands in place again,
        // ready to be shown next.
        if (arriving) {
            EXPECT_EQ(drawnAt(arriving->layer().presentation()), transition.arrivingTo);
            EXPECT_NE(arriving->window(), nullptr);
        }
        // A leaving view still alive must be out of the window and drawn at rest, so it can be
        // shown again.
        if (View* left = leavingAfterwards.get()) {
            EXPECT_EQ(left->window(), nullptr);
            EXPECT_EQ(drawnAt(left->layer().presentation()), Drawn{});
        }
        // Each case calls show() and starts animations, so the fixture is torn down and set up
        // again before the next case.
        TearDown();
        SetUp();
    }
}

TEST_F(ViewControllerTest, UnanimatedOrInterruptedTransitionsLeaveTheShownScreenInPlace)
{
    auto& navigation = show(std::make_unique<NavigationController>(make("root")));
    View& root = navigation.topViewController()->view();
    navigation.pushViewController(make("detail"), false);
    // An unanimated push adds no animation to the arriving view's layer.
    EXPECT_FALSE(navigation.topViewController()->view().layer().hasAnimations())
        << "nothing moves without animation";
    navigation.popViewControllerAnimated(false);

    // Back to the root while it is still sliding away: it comes back and stays on screen, at rest.
    for (bool animatedReturn : {false, true}) {
        SCOPED_TRACE(animatedReturn ? "animated return" : "unanimated return");
        navigation.pushViewController(make("detail"), true);
        clock.advance(std::chrono::milliseconds(100));
        // The pop comes 100 ms into the 350 ms push, while the root is still sliding away.
        navigation.popViewControllerAnimated(animatedReturn);
        clock.advance(std::chrono::milliseconds(400));
        Animation::finishAllForTesting();
        EXPECT_EQ(navigation.viewControllers().size(), 1u);
        EXPECT_EQ(root.window(), m_window.get());
        // Both the model values and the drawn presentation must be back at rest, so no offset
        // stays in either.
        EXPECT_EQ(drawnAt(root.layer().modelValues()), Drawn{});
        EXPECT_EQ(drawnAt(root.layer().presentation()), Drawn{});
    }
}

TEST_F(ViewControllerTest, ParentChainNavigationItemAndLayoutGuides)
{
    auto& navigation = show(std::make_unique<NavigationController>(make("root")));
    ViewController& root = *navigation.topViewController();
    EXPECT_EQ(root.parentViewController(), &navigation);
    EXPECT_EQ(root.navigationController(), &navigation);
    root.setTitle("Tonal Phrases");
    EXPECT_EQ(root.navigationItem().title(), "Tonal Phrases");
    // The title reaches the bar's label only after a layout pass.
    navigation.view().layoutIfNeeded();
    EXPECT_EQ(navigation.navigationBar().titleLabel().text(), "Tonal Phrases");
    // The content starts below the status strip and the bar.
    EXPECT_EQ(root.view().convertRectToView(root.view().bounds(), &navigation.view()),
              Rect(0, 64, 375, 667 - 64));

    // A navigation child's top guide is empty; a window's root guide ends below the status strip.
    root.topLayoutGuide();
    root.view().layoutIfNeeded();
    EXPECT_EQ(root.topLayoutGuide().layoutFrame().height(), 0);
    auto plain = make("plain");
    // This replaces the window, so the navigation controller and root from above are destroyed and
    // their references must not be used after this line.
    auto& shown = show(std::move(plain));
    shown.topLayoutGuide();
    shown.bottomLayoutGuide();
    shown.view().layoutIfNeeded();
    // A window's root guide covers the 20-point status strip.
    EXPECT_EQ(shown.topLayoutGuide().layoutFrame().height(), 20);
    // The hidden status bar is shared application state; SetUp and TearDown reset it so it does
    // not carry into other tests.
    Application::shared().setStatusBarHidden(true);
    shown.view().layoutIfNeeded();
    EXPECT_EQ(shown.topLayoutGuide().layoutFrame().height(), 0);
    // The bottom guide ends at the view's own bottom edge.
    EXPECT_EQ(shown.bottomLayoutGuide().layoutFrame().maxY(), shown.view().bounds().height());
}

TEST_F(ViewControllerTest, CustomBarButtonViewsAreLentToTheBar)
{
    auto& navigation = show(std::make_unique<NavigationController>(make("root")));
    ViewController& root = *navigation.topViewController();
    auto button = std::make_unique<Button>(Rect{0, 0, 40, 40});
    Button* raw = button.get();
    // The item takes ownership of the button; raw is kept only to look at the button afterwards.
    root.navigationItem().setRightBarButtonItem(std::make_unique<BarButtonItem>(std::move(button)));
    navigation.view().layoutIfNeeded();
    EXPECT_EQ(raw->superview(), &navigation.navigationBar());
    // The button sits 8 points from the bar's right edge at x 327 on a 375 width, and 2 points
    // below the 20-point status strip.
    EXPECT_EQ(raw->frame(), Rect(375 - 8 - 40, 20 + 2, 40, 40));

    // Pushing takes the item's view back; popping lends it again.
    navigation.pushViewController(make("detail"), false);
    // The test goes on using raw, so the button survives being taken out of the bar.
    EXPECT_EQ(raw->superview(), nullptr);
    navigation.popViewControllerAnimated(false);
    EXPECT_EQ(raw->superview(), &navigation.navigationBar());
}

TEST_F(ViewControllerTest, SlideMenuReadsOptionsOnceAndOpensFromAnyInnerController)
{
    // The options are static and set before the container is made; changing them after
    // construction has no effect on it.
    SlideMenuOptions::leftViewWidth = 250;
    SlideMenuOptions::contentViewScale = 1.0;
    SlideMenuOptions::hideStatusBar = false;
    auto navigation = std::make_unique<NavigationController>(make("home"));
    ViewController* home = navigation->topViewController();
    auto& container = show(std::make_unique<SlideMenuController>(std::move(navigation), make("menu")));
    SlideMenuOptions::leftViewWidth = 330;
    EXPECT_EQ(container.leftViewWidth(), 250) << "options are read when the container is made";

    // Opening from the navigation child inside the container reaches the container.
    home->openLeft();
    m_window->layoutIfNeeded();
    EXPECT_TRUE(container.isLeftOpen());
    Animation::finishAllForTesting();
    EXPECT_EQ(journal, Journal({"menu:willAppear", "menu:didAppear"}));
    // The open menu spans the 250-point width set above and the full 667-point height.
    EXPECT_EQ(container.leftContainerView()->frame(), Rect(0, 0, 250, 667));
    EXPECT_EQ(home->view().frame().width(), 375) << "a content scale of 1 keeps the main view's size";
    EXPECT_FALSE(Application::shared().isStatusBarHidden());

    // A tap on the dimmed main view closes the menu.
    journal.clear();
    // x 300 is past the 250-point menu, on the dimmed main view; 0.05 s between touches makes a
    // tap.
    m_window->sendTouch(TouchPhase::Began, {300, 300}, 1.0);
    m_window->sendTouch(TouchPhase::Ended, {300, 300}, 1.05);
    EXPECT_FALSE(container.isLeftOpen());
    Animation::finishAllForTesting();
    EXPECT_EQ(journal, Journal({"menu:willDisappear", "menu:didDisappear"}));
    // A right edge at 0 means the menu is fully off the left of the screen.
    EXPECT_EQ(container.leftContainerView()->frame().maxX(), 0);

    // The menu controller closes itself the same way.
    container.leftViewController()->openLeft();
    // Opening and then closing from the menu controller at once leaves the menu closed.
    container.leftViewController()->closeLeft();
    EXPECT_FALSE(container.isLeftOpen());
}

TEST_F(ViewControllerTest, SlideMenuFollowsAPanFromTheLeftEdge)
{
    SlideMenuOptions::leftViewWidth = 250;
    auto& container = show(std::make_unique<SlideMenuController>(make("main"), make("menu")));
    // A drag in the middle of the screen leaves the menu closed.
    m_window->sendTouch(TouchPhase::Began, {150, 300}, 1.0);
    m_window->sendTouch(TouchPhase::Moved, {300, 300}, 1.5);
    m_window->sendTouch(TouchPhase::Ended, {300, 300}, 1.6);
    Animation::finishAllForTesting();
    EXPECT_FALSE(container.isLeftOpen());

    // From the edge, past half the menu's width, it opens.
    m_window->sendTouch(TouchPhase::Began, {5, 300}, 2.0);
    m_window->sendTouch(TouchPhase::Moved, {60, 300}, 2.5);
    m_window->sendTouch(TouchPhase::Moved, {200, 300}, 3.0);
    // The finger moved 195 points from its start, so the menu's left edge is at -250 + 195 = -55.
    EXPECT_EQ(container.leftContainerView()->frame().x(), -250 + 195) << "the menu follows the finger";
    // 195 points is past half the 250-point width, so releasing here opens the menu.
    m_window->sendTouch(TouchPhase::Ended, {200, 300}, 3.5);
    Animation::finishAllForTesting();
    EXPECT_TRUE(container.isLeftOpen());
    EXPECT_EQ(container.leftContainerView()->frame().x(), 0);
}

// Native content (an ad's web view) lies above every drawn view but those drawn above it: the menu
// and its dimming are, from the moment the menu starts to show until it has slid away.
TEST_F(ViewControllerTest, TheShownSlideMenuAndItsDimmingCoverNativeContent)
{
    auto& container = show(std::make_unique<SlideMenuController>(make("main"), make("menu")));
    // Checks that the menu and the dimming view always agree before answering for both.
    auto covers = [&] {
        EXPECT_EQ(container.leftContainerView()->drawsAboveNativeContent(),
                  container.opacityView()->drawsAboveNativeContent());
        return container.leftContainerView()->drawsAboveNativeContent();
    };
    EXPECT_FALSE(covers()) << "closed, the menu leaves native content alone";

    container.openLeft();
    EXPECT_TRUE(covers()) << "as it starts to slide in";
    Animation::finishAllForTesting();
    EXPECT_TRUE(covers());

    container.closeLeft();
    EXPECT_TRUE(covers()) << "while it slides out";
    Animation::finishAllForTesting();
    EXPECT_FALSE(covers());

    // A pan from the edge shows the menu as soon as it comes out.
    m_window->sendTouch(TouchPhase::Began, {5, 300}, 2.0);
    m_window->sendTouch(TouchPhase::Moved, {40, 300}, 2.5);
    // At 55 points the menu is partly out, so it covers native content already.
    m_window->sendTouch(TouchPhase::Moved, {60, 300}, 3.0);
    EXPECT_TRUE(covers());
    // 55 points is under half the menu's width, so releasing closes it again.
    m_window->sendTouch(TouchPhase::Ended, {60, 300}, 4.0);
    Animation::finishAllForTesting();
    EXPECT_FALSE(container.isLeftOpen());
    EXPECT_FALSE(covers());
}

TEST_F(ViewControllerTest, ChangingTheMainControllerReplacesIt)
{
    auto& container = show(std::make_unique<SlideMenuController>(make("first"), make("menu")));
    container.openLeft();
    Animation::finishAllForTesting();
    journal.clear();
    // Replacing the main controller while the menu is open: the old one goes, the new one loads
    // and appears, and then the menu closes.
    container.changeMainViewController(make("second"), true);
    Animation::finishAllForTesting();
    EXPECT_EQ(journal,
              Journal({"first:willDisappear", "first:didDisappear", "second:load", "second:willAppear",
                       "second:didAppear", "menu:willDisappear", "menu:didDisappear"}));
    EXPECT_FALSE(container.isLeftOpen());
}

} // namespace
} // namespace platform
