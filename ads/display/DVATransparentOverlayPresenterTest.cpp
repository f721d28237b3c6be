/*
 * Tests the transparent overlay presenter through a DVAViewController that uses it. The fixture
 * gives the controller the environment's slot and the shared presenter. Each test presents from
 * the environment's root, lets the animations settle, and gives the screen back. The checks cover
 * where the pivot and controller views sit, that no modal presentation takes place, the recorded
 * lifecycle order, which controller further presentations go to, and closing when the slot's view
 * leaves its window.
 */
#include "ads/display/DVATransparentOverlayPresenter.h"

#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVAIntermission.h"
#include "ads/display/DVAViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVATransparentOverlayPresenterTest : public testing::Test {
protected:
    DVATransparentOverlayPresenterTest()
    {
        // Wired before any test presents, so presentFromViewController goes through this presenter
        // and the overlay belongs to the environment's slot.
        m_controller->setSlot(m_environment.slot);
        m_controller->setPresenter(m_presenter);
    }

    // The window the overlay must join: the root controller's view's window. The first test
    // asserts it is not null before relying on it.
    platform::View* window() { return m_environment.root().view().window(); }

    DVAFullScreenTestEnvironment m_environment;
    std::shared_ptr<DVATransparentOverlayPresenter> m_presenter{
        std::make_shared<DVATransparentOverlayPresenter>()};
    std::shared_ptr<DVAViewController> m_controller{std::make_shared<DVAViewController>()};
};

TEST_F(DVATransparentOverlayPresenterTest, TheOverlaySlidesIntoTheWindowAndFadesOut)
{
    ASSERT_NE(window(), nullptr);
    bool presented = false;
    m_controller->presentFromViewController(&m_environment.root(), [&] { presented = true; });
    // Kept across the dismissal so the check afterwards can see that the pivot left the window.
    auto* pivot = m_presenter->pivotView();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->superview(), window());
    EXPECT_EQ(m_controller->view().superview(), m_presenter->cropView());
    EXPECT_EQ(m_controller->presentingViewController(), nullptr) << "no modal presentation";
    // Both will-present entries are recorded as soon as presentation starts, in this order, before
    // the slide-in has run.
    EXPECT_EQ(m_environment.recorder.log, (std::vector<std::string>{"posted will-present", "will-present"}));
    EXPECT_FALSE(presented) << "it slides in first";
    // Runs the slide-in to its end, which is when the presentation completion is called.
    m_environment.settle();
    EXPECT_TRUE(presented);
    // Told as a presented controller is, so a full-screen ad configures its view.
    EXPECT_TRUE(m_controller->isAppeared());
    // The crop view is the application frame: the screen below the status bar.
    EXPECT_EQ(m_presenter->cropView()->convertRectToView(m_presenter->cropView()->bounds(), nullptr),
              platform::Screen::main().applicationFrame());

    bool dismissed = false;
    m_controller->relinquishScreenWithCompletion([&] { dismissed = true; });
    m_environment.settle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(pivot->superview(), nullptr);
    EXPECT_EQ(m_controller->view().superview(), nullptr);
    EXPECT_FALSE(m_controller->isAppeared());
    // By the end of dismissal the log holds the whole session's sequence, so the did- and
    // will-dismiss steps came after the presentation steps.
    EXPECT_EQ(m_environment.recorder.log, kDVAWholeFullScreenSession);
}

TEST_F(DVATransparentOverlayPresenterTest, FurtherPresentationsGoToTheTopOfTheWindow)
{
    auto sheet = std::make_shared<platform::ViewController>();
    // Presented without animation so the sheet is already topmost in the window when the overlay
    // is shown.
    m_environment.root().presentViewController(sheet, false);
    m_controller->presentFromViewController(&m_environment.root(), {});
    m_environment.settle();
    // presentationViewController walks to the topmost presented controller, here the sheet rather
    // than the root.
    EXPECT_EQ(m_presenter->presentationViewController(), sheet.get());
    m_controller->relinquishScreenWithCompletion({});
    m_environment.settle();
}

TEST_F(DVATransparentOverlayPresenterTest, TheOverlayClosesWhenItsSlotLeavesTheWindow)
{
    m_controller->presentFromViewController(&m_environment.root(), {});
    m_environment.settle();
    // Posted with the environment as its object rather than this controller's slot, so the overlay
    // must stay up.
    platform::NotificationCenter::defaultCenter().post(kDVASlotDidLeaveWindowNotification, &m_environment);
    EXPECT_NE(m_controller->intermission(), nullptr) << "another slot left";
    // The slot's owner view leaving its window is what makes the controller relinquish the screen.
    m_environment.slot->ownerViewDidMoveToWindow(nullptr);
    m_environment.settle();
    EXPECT_EQ(m_controller->intermission(), nullptr);
    EXPECT_EQ(m_environment.recorder.log, kDVAWholeFullScreenSession);
}

} // namespace
} // namespace ads
