/*
 * Tests the full-screen base controller inside an environment whose recorder logs session events,
 * so each test can compare that log with kDVAWholeFullScreenSession. The relay presenter below
 * keeps its completions until a test calls them, which lets tests check readiness and forwarding
 * without a real transition. Tests drop their own references and follow controllers through weak
 * pointers, to show that a presented controller keeps itself alive and lets itself go once
 * dismissed.
 */
#include "ads/display/DVAViewController.h"

#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVAIntermission.h"
#include "ads/foundation/DVALogger.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using Log = std::vector<std::string>;

// Shows nothing itself: presents and dismisses through a controller the test names, and finishes
// when the test says.
class RelayPresenter final : public DVAOverlayPresenting {
public:
    // Keeps the completion instead of running it, so the test decides when the presentation
    // finishes.
    void presentFromViewController(platform::ViewController&, Completion completion) override
    {
        pendingPresentation = std::move(completion);
    }
    platform::ViewController* presentationViewController() override { return presentation; }
    void dismissWithCompletionHandler(Completion handler) override { pendingDismissal = std::move(handler); }
    void setNeedsUpdateOrientation() override {}
    DVAViewController* presentedViewController() const override { return presented; }
    void setPresentedViewController(DVAViewController* controller) override { presented = controller; }
    // A test sets ready to false to see the controller refuse to present.
    bool isReadyToPresent() override { return ready; }

    platform::ViewController* presentation{nullptr};
    DVAViewController* presented{nullptr};
    bool ready{true};
    Completion pendingPresentation;
    Completion pendingDismissal;
};

class DVAViewControllerTest : public testing::Test {
protected:
    // Shared creation is required, since the controller holds itself through weak_from_this.
    std::shared_ptr<DVAViewController> makeController()
    {
        auto controller = std::make_shared<DVAViewController>();
        controller->setSlot(m_environment.slot);
        return controller;
    }

    DVAFullScreenTestEnvironment m_environment;
    // A reference into the recorder's log, so tests read and clear the session events directly.
    Log& m_events{m_environment.recorder.log};
};

TEST_F(DVAViewControllerTest, APresentedControllerHoldsTheScreenAndItselfUntilItGivesThemBack)
{
    auto controller = makeController();
    std::weak_ptr<DVAViewController> weakController = controller;
    Log completions;
    controller->setDismissalCompletion([&] { completions.push_back("dismissal"); });
    controller->presentFromViewController(&m_environment.root(), [&] { completions.push_back("presented"); });
    // The test's only strong reference goes: from here the controller lives only by holding
    // itself.
    controller.reset();

    auto shown = weakController.lock();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->view().isUserInteractionEnabled()) << "no taps while it arrives";
    EXPECT_EQ(m_events, (Log{"posted will-present", "will-present"}));
    EXPECT_TRUE(platform::Application::shared().isStatusBarHidden());
    m_environment.settle();
    EXPECT_EQ(completions, Log{"presented"});
    // Once the presentation has settled, its completion has turned touches back on.
    EXPECT_TRUE(shown->view().isUserInteractionEnabled());
    EXPECT_EQ(m_environment.root().presentedViewController(), shown.get());

    shown->relinquishScreenWithCompletion([&] { completions.push_back("relinquished"); });
    // Dropped again, so only the controller's self-hold keeps it alive until its dismissal
    // finishes.
    shown.reset();
    m_environment.settle();
    // The dismissal completion runs inside finishDismissal, before the caller's completion, which
    // the presenter's handler runs after it.
    EXPECT_EQ(completions, (Log{"presented", "dismissal", "relinquished"}));
    EXPECT_EQ(m_events, kDVAWholeFullScreenSession);
    EXPECT_FALSE(platform::Application::shared().isStatusBarHidden());
    EXPECT_EQ(m_environment.slot->intermission(), nullptr);
    EXPECT_TRUE(weakController.expired()) << "nothing holds a dismissed controller";
}

// The controller the ad was shown from goes while the ad slides in or out: the ad, holding itself,
// still ends its session and lets itself go once it gives the screen back.
TEST_F(DVAViewControllerTest, APresenterThatGoesMidTransitionLeavesTheSessionWhole)
{
    // Runs twice: once with the presenting controller going while the ad arrives, once while it
    // leaves.
    for (bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "presenter goes while the ad leaves" : "presenter goes while the ad arrives");
        m_events.clear();
        // On screen, as the app's screen an ad covers.
        auto presenter = std::make_unique<platform::ViewController>();
        presenter->beginAppearanceTransition(true, false);
        presenter->endAppearanceTransition();
        auto controller = makeController();
        std::weak_ptr<DVAViewController> weakController = controller;
        Log completions;
        controller->setDismissalCompletion([&] { completions.push_back("dismissal"); });
        controller->presentFromViewController(presenter.get(), [&] { completions.push_back("presented"); });
        controller.reset();
        if (leaving) {
            m_environment.settle();
            weakController.lock()->relinquishScreenWithCompletion(
                [&] { completions.push_back("relinquished"); });
        }
        // The presenting controller is destroyed 100 ms into the transition, and 400 ms more pass
        // before the checks.
        m_environment.clock.advance(std::chrono::milliseconds(100));
        presenter.reset();
        m_environment.clock.advance(std::chrono::milliseconds(400));
        if (!leaving) {
            // The arriving ad still finished presenting although the controller it came from is
            // gone.
            EXPECT_EQ(completions, Log{"presented"});
            weakController.lock()->relinquishScreenWithCompletion(
                [&] { completions.push_back("relinquished"); });
        }
        m_environment.settle();
        // Both orders end with the same completions and the same whole session.
        EXPECT_EQ(completions, (Log{"presented", "dismissal", "relinquished"}));
        EXPECT_EQ(m_events, kDVAWholeFullScreenSession);
        EXPECT_EQ(m_environment.slot->intermission(), nullptr);
        EXPECT_TRUE(weakController.expired());
    }
}

TEST_F(DVAViewControllerTest, WithoutAControllerToPresentFromNothingHappens)
{
    Log lines;
    // Log lines are captured one by one; waitForLogging lets them all arrive before the writer is
    // reset and the lines are checked.
    DVALogger::sharedInstance().setLineWriter([&](const std::string& line) { lines.push_back(line); });
    auto controller = makeController();
    bool presented = false;
    controller->presentFromViewController(nullptr, [&] { presented = true; });
    m_environment.settle();
    DVALogger::sharedInstance().waitForLogging();
    DVALogger::sharedInstance().setLineWriter({});

    // The public message comes out with the logger's prefix added.
    EXPECT_EQ(lines, Log{"<Doruva> No UIViewController supplied to the ad. Cannot continue."});
    EXPECT_FALSE(presented);
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(controller->intermission(), nullptr);
}

TEST_F(DVAViewControllerTest, APresenterThatIsNotReadyShowsNothing)
{
    auto controller = makeController();
    auto presenter = std::make_shared<RelayPresenter>();
    presenter->ready = false;
    controller->setPresenter(presenter);
    // setPresenter names the controller to the presenter even when the presenter is not ready.
    EXPECT_EQ(presenter->presented, controller.get());
    controller->presentFromViewController(&m_environment.root(), {});
    EXPECT_TRUE(m_events.empty());
    // The presenter was never asked to present.
    EXPECT_EQ(presenter->pendingPresentation, nullptr);
}

TEST_F(DVAViewControllerTest, APlainPresentationJoinsAndLeavesTheSession)
{
    auto controller = makeController();
    // Presented by the platform directly, the controller joins the session in viewWillAppear.
    m_environment.root().presentViewController(controller, false);
    EXPECT_NE(controller->intermission(), nullptr);
    EXPECT_EQ(m_events, (Log{"posted will-present", "will-present"}));
    // The plain dismissal leaves the session through viewWillDisappear and viewDidDisappear.
    m_environment.root().dismissViewControllerAnimated(false);
    EXPECT_EQ(controller->intermission(), nullptr);
    EXPECT_EQ(m_events, kDVAWholeFullScreenSession);
}

TEST_F(DVAViewControllerTest, PresentationsGoThroughThePresentersPresentationController)
{
    struct Case {
        const char* name;
        bool presentationIsAnother;
        bool presentationIsItself;
    };
    const Case cases[] = {
        {"another controller", true, false},
        {"the controller itself", false, true},
        {"no presentation controller", false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto controller = makeController();
        auto presenter = std::make_shared<RelayPresenter>();
        controller->setPresenter(presenter);
        auto& other = m_environment.root();
        // The three cases: another controller, which receives the forwarded calls; the controller
        // itself, which must not be forwarded to; and none.
        presenter->presentation = testCase.presentationIsAnother  ? &other
                                  : testCase.presentationIsItself ? controller.get()
                                                                  : nullptr;
        // The controller is on screen, the way the transparent presenter shows it: outside the
        // platform's presentations.
        controller->presentFromViewController(&other, {});
        // Finishes the presentation by hand, since the relay only kept the completion.
        presenter->pendingPresentation();

        auto sheet = std::make_shared<platform::ViewController>();
        controller->presentViewController(sheet, false);
        platform::ViewController* expectedPresenter =
            testCase.presentationIsAnother ? &other : controller.get();
        EXPECT_EQ(sheet->presentingViewController(), expectedPresenter);
        bool dismissed = false;
        controller->dismissViewControllerAnimated(false, [&] { dismissed = true; });
        // Without animation the dismissal's completion has run before the call returns.
        EXPECT_TRUE(dismissed);
        EXPECT_EQ(expectedPresenter->presentedViewController(), nullptr);

        controller->relinquishScreenWithCompletion({});
        // Running the kept dismissal handler calls finishDismissal, which leaves the session.
        presenter->pendingDismissal();
        EXPECT_EQ(controller->intermission(), nullptr);
    }
}

TEST_F(DVAViewControllerTest, TheForegroundClosesTheControllerUnlessItShowsAnAlert)
{
    auto controller = makeController();
    controller->presentFromViewController(&m_environment.root(), {});
    m_environment.settle();
    EXPECT_TRUE(controller->shouldDismissOnApplicationEnteringForeground());
    controller->presentViewController(
        std::make_unique<platform::AlertController>("t", "m", platform::AlertControllerStyle::Alert), false);
    // An alert on top keeps the controller on screen when the app returns to the foreground.
    EXPECT_FALSE(controller->shouldDismissOnApplicationEnteringForeground());
    controller->dismissViewControllerAnimated(false);
    EXPECT_TRUE(controller->shouldDismissOnApplicationEnteringForeground());

    // With no alert left, the foreground notification makes the controller be dismissed; spinUntil
    // waits for that dismissal to begin.
    platform::NotificationCenter::defaultCenter().post(platform::ApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(platform::spinUntil([&] { return controller->isBeingDismissed(); }));
    m_environment.settle();
    EXPECT_EQ(controller->intermission(), nullptr);
    EXPECT_EQ(m_events, kDVAWholeFullScreenSession);
}

TEST_F(DVAViewControllerTest, AnEmptyOrientationMaskIsIgnored)
{
    auto controller = makeController();
    EXPECT_EQ(controller->supportedInterfaceOrientations(), platform::InterfaceOrientationMaskAll);
    controller->setSupportedOrientations(platform::InterfaceOrientationMaskLandscape);
    controller->setSupportedOrientations(0);
    // The zero mask left the landscape mask in place.
    EXPECT_EQ(controller->supportedInterfaceOrientations(), platform::InterfaceOrientationMaskLandscape);
}

TEST(DVAViewControllerDismissalTest, TheAdsStatisticsRecordWhenTheControllerWent)
{
    DVAFullScreenTestEnvironment environment;
    SlotFixture fixture;
    ASSERT_TRUE(fixture.deliverFetchedAd());
    fixture.finishRendering();
    auto statistics = fixture.m_slot->ad()->statistics();
    ASSERT_TRUE(statistics);
    // A click time of 5 is stored without notifying, ready for the dismissal to turn it into a
    // click pair.
    statistics->setObjectForKeyShouldNotifyDelegate(platform::Value(5), "tclickcurr", false);

    auto controller = std::make_shared<DVAViewController>();
    controller->setSlot(fixture.m_slot);
    controller->presentFromViewController(&environment.root(), {});
    environment.settle();
    EXPECT_FALSE(statistics->objectForKeyedSubscript("tlanding_page_load_dismiss")) << "still on screen";
    controller->relinquishScreenWithCompletion({});
    // The test's reference goes, so the dismissed controller is destroyed and its destructor
    // records the dismissal.
    controller.reset();
    environment.settle();

    auto dismissedAt = statistics->objectForKeyedSubscript("tlanding_page_load_dismiss");
    ASSERT_TRUE(dismissedAt);
    auto clicks = statistics->objectForKeyedSubscript("tclick");
    ASSERT_TRUE(clicks);
    // One click, from its time to the dismissal.
    const platform::Value click(platform::Array{platform::Value(5), *dismissedAt});
    // The dismissal time and the click pair's end are the same reading.
    EXPECT_EQ(*clicks, platform::Value(platform::Array{click})) << clicks->description();
}

} // namespace
} // namespace ads
