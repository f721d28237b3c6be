/*
 * Tests the modal overlay presenter through an ad controller that records what the presenter tells
 * it. The tests cover modal presentation and dismissal, a presentation the platform refuses,
 * status bar hiding by presentation style, and the forced orientation turn. makeController binds
 * each controller to the environment's slot and the shared presenter, which makes it the
 * presenter's presented controller.
 */
#include "ads/display/DVAModalOverlayPresenter.h"

#include "ads/display/DVAAdOrientationControlling.h"
#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVAIntermission.h"
#include "ads/display/DVAViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ads {
namespace {

// Reports its ad orientations from a settable mask, and records the orientation it was forced to
// and the one it was told it shows.
class AdController final : public DVAViewController, public DVAAdOrientationControlling {
public:
    unsigned adOrientations() const override { return orientations; }
    void setForcedAdOrientation(int64_t orientation) override { forcedOrientation = orientation; }
    double orientationUpdateAnimationDuration() const override { return 0.3; }
    void viewChangedToOrientation(platform::InterfaceOrientation orientation) override
    {
        shownIn = orientation;
    }

    unsigned orientations{0};
    // -1 differs from every forced value the tests expect, so an untouched controller is
    // detectable.
    int64_t forcedOrientation{-1};
    platform::InterfaceOrientation shownIn{platform::InterfaceOrientation::Unknown};
};

class DVAModalOverlayPresenterTest : public testing::Test {
protected:
    std::shared_ptr<AdController> makeController()
    {
        auto controller = std::make_shared<AdController>();
        controller->setSlot(m_environment.slot);
        controller->setPresenter(m_presenter);
        return controller;
    }

    DVAFullScreenTestEnvironment m_environment;
    std::shared_ptr<DVAModalOverlayPresenter> m_presenter{std::make_shared<DVAModalOverlayPresenter>()};
};

TEST_F(DVAModalOverlayPresenterTest, ItPresentsModallyAndDismissesWhatItStillShows)
{
    EXPECT_FALSE(m_presenter->isReadyToPresent());
    auto controller = makeController();
    // Ready as soon as a controller is bound, and the presentation controller is that controller
    // itself.
    EXPECT_TRUE(m_presenter->isReadyToPresent());
    EXPECT_EQ(m_presenter->presentationViewController(), controller.get());

    bool handled = false;
    // Dismissing a controller that is not on screen runs the handler synchronously.
    m_presenter->dismissWithCompletionHandler([&] { handled = true; });
    EXPECT_TRUE(handled) << "a controller not on screen is gone at once";

    controller->presentFromViewController(&m_environment.root(), {});
    m_environment.settle();
    EXPECT_EQ(controller->presentingViewController(), &m_environment.root());
    handled = false;
    m_presenter->dismissWithCompletionHandler([&] { handled = true; });
    // On screen, dismissal goes through the animated platform dismissal, so the handler waits
    // until the environment settles.
    EXPECT_FALSE(handled) << "the dismissal is animated";
    m_environment.settle();
    EXPECT_TRUE(handled);
    EXPECT_EQ(m_environment.root().presentedViewController(), nullptr);
}

TEST_F(DVAModalOverlayPresenterTest, ARefusedPresentationEndsTheSessionItStarted)
{
    // Root already presents another controller, so the ad controller's presentation is refused.
    m_environment.root().presentViewController(std::make_unique<platform::ViewController>(), false);
    auto controller = makeController();
    std::weak_ptr<AdController> weakController = controller;
    bool presented = false;
    controller->presentFromViewController(&m_environment.root(), [&] { presented = true; });
    // Dropping the test's reference leaves nothing else to own the refused controller; its expiry
    // and the full session log show it relinquished the screen it started to take.
    controller.reset();
    m_environment.settle();
    EXPECT_FALSE(presented);
    EXPECT_EQ(m_environment.recorder.log, kDVAWholeFullScreenSession);
    EXPECT_TRUE(weakController.expired());
}

TEST_F(DVAModalOverlayPresenterTest, OnlyAFullScreenPresentationHidesTheStatusBarAndTellsTheSession)
{
    auto& application = platform::Application::shared();
    for (auto style :
         {platform::ModalPresentationStyle::FullScreen, platform::ModalPresentationStyle::OverFullScreen}) {
        // OverFullScreen presents without touching the status bar, so each check expects it hidden
        // exactly for FullScreen.
        bool fullScreen = style == platform::ModalPresentationStyle::FullScreen;
        SCOPED_TRACE(fullScreen ? "full screen" : "over full screen");
        auto controller = makeController();
        controller->setModalPresentationStyle(style);
        controller->presentFromViewController(&m_environment.root(), {});
        m_environment.settle();
        EXPECT_EQ(application.isStatusBarHidden(), fullScreen);

        // Back from the background, the status bar hides again.
        application.setStatusBarHidden(false);
        // Posting the notification reaches the presenter's foreground observer, which hides the
        // bar again for full screen.
        platform::NotificationCenter::defaultCenter().post(
            platform::ApplicationWillEnterForegroundNotification);
        EXPECT_EQ(application.isStatusBarHidden(), fullScreen);

        controller->relinquishScreenWithCompletion({});
        m_environment.settle();
        // Put back only when the session heard of the change.
        EXPECT_FALSE(application.isStatusBarHidden());
        // The next style starts with the bar shown.
        application.setStatusBarHidden(false);
    }
}

TEST_F(DVAModalOverlayPresenterTest, AForcedOrientationTurnsTheViewTowardsTheAdsOrientations)
{
    using platform::InterfaceOrientation;
    struct Case {
        const char* name;
        InterfaceOrientation shown;
        unsigned adOrientations;
        int64_t forced;
        unsigned supported;
        int quarterTurns;
    };
    // Each case gives the shown orientation and the ad's mask, then the expected forced
    // orientation, supported mask and quarter turns, all as raw numbers compared with what the
    // presenter sets.
    const Case cases[] = {
        {"landscape ad on a portrait screen", InterfaceOrientation::Portrait, 24, 3, 2, 1},
        {"landscape ad upside down", InterfaceOrientation::PortraitUpsideDown, 8, 3, 4, 1},
        {"portrait ad on a portrait screen", InterfaceOrientation::Portrait, 2, 0, 2, 0},
        {"portrait ad, screen turned left", InterfaceOrientation::LandscapeLeft, 2, 1, 16, 1},
        {"portrait ad, screen turned right", InterfaceOrientation::LandscapeRight, 6, 1, 8, 3},
        {"an ad for every orientation", InterfaceOrientation::LandscapeRight, 30, 0, 30, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The presenter reads the status bar orientation as the current one.
        platform::Application::shared().setStatusBarOrientation(testCase.shown);
        auto controller = makeController();
        controller->orientations = testCase.adOrientations;
        // Called directly, so the controller need not be on screen.
        m_presenter->forceUpdateViewControllerOrientation(*controller);
        m_environment.settle();

        EXPECT_EQ(controller->forcedOrientation, testCase.forced);
        EXPECT_EQ(controller->supportedInterfaceOrientations(), testCase.supported);
        // The controller is told the same orientation it was forced to, even when no turn was
        // needed.
        EXPECT_EQ(static_cast<int64_t>(controller->shownIn), testCase.forced);
        auto transform = controller->view().transform();
        // atan2(b, a) recovers the transform's rotation angle, and dividing by pi/2 gives quarter
        // turns; adding 4 before the modulo maps -pi/2, that is -1, to 3.
        double turns = std::atan2(transform.b, transform.a) / (std::numbers::pi / 2);
        EXPECT_EQ((static_cast<int>(std::lround(turns)) + 4) % 4, testCase.quarterTurns);
    }
}

TEST_F(DVAModalOverlayPresenterTest, OnlyAnAdControllerOnScreenIsTurned)
{
    auto controller = makeController();
    controller->orientations = platform::InterfaceOrientationMaskLandscape;
    // Not yet presented, so setNeedsUpdateOrientation returns before touching the controller.
    m_presenter->setNeedsUpdateOrientation();
    EXPECT_EQ(controller->forcedOrientation, -1) << "not on screen";

    controller->presentFromViewController(&m_environment.root(), {});
    m_environment.settle();
    m_presenter->setNeedsUpdateOrientation();
    // On screen with a landscape-only ad, the presenter forces an orientation.
    EXPECT_EQ(controller->forcedOrientation, 3);
    // Ends the session so no presented controller is left behind.
    controller->relinquishScreenWithCompletion({});
    m_environment.settle();
}

} // namespace
} // namespace ads
