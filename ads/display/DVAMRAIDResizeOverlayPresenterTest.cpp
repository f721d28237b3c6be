/*
 * Tests the MRAID resize overlay presenter in three parts: the frame-clamping function, which
 * resize properties it keeps or reports as errors, and where the resized ad lands on screen. A
 * shared fixture places a reference view in a full-screen test environment and makes the presenter
 * from it. It binds a view controller to that presenter and the environment's slot, and a
 * recording handler catches the MRAID messages the presenter sends.
 */
#include "ads/display/DVAMRAIDResizeOverlayPresenter.h"

#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/display/DVAFullScreenTestSupport.h"
#include "ads/display/DVAViewController.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using Position = DVAMRAIDResizeProperties::CustomClosePosition;

// Builds resize properties from a rectangle in aggregate order: width and height, then the x and y
// offsets, a top-right close button, and whether the ad may go off screen.
DVAMRAIDResizeProperties properties(platform::Rect frame, bool allowOffscreen = false)
{
    return {frame.size.width, frame.size.height,  frame.origin.x,
            frame.origin.y,   Position::TopRight, allowOffscreen};
}

class DVAMRAIDResizeOverlayPresenterTest : public testing::Test {
protected:
    // Sends the presenter's MRAID messages to the recording handler, and lets the controller
    // present through the presenter for the environment's slot.
    DVAMRAIDResizeOverlayPresenterTest()
    {
        m_presenter->setMRAIDEventHandler(m_handler);
        m_controller->setSlot(m_environment.slot);
        m_controller->setPresenter(m_presenter);
    }

    DVAFullScreenTestEnvironment m_environment;
    // Where the banner sits before it resizes.
    platform::View& m_reference{m_environment.root().view().addSubview(
        std::make_unique<platform::View>(platform::Rect(0, 100, 320, 50)))};
    std::shared_ptr<DVARecordingDMSGSlot<>> m_handler{std::make_shared<DVARecordingDMSGSlot<>>()};
    // Members initialise in declaration order, so the reference view already sits in the root view
    // when the presenter is made from it.
    std::shared_ptr<DVAMRAIDResizeOverlayPresenter> m_presenter{
        DVAMRAIDResizeOverlayPresenter::initWithReferenceView(&m_reference)};
    std::shared_ptr<DVAViewController> m_controller{std::make_shared<DVAViewController>()};
};

TEST_F(DVAMRAIDResizeOverlayPresenterTest, AFrameMovesTheLeastThatBringsItInside)
{
    const platform::Rect bounds(0, 0, 320, 480);
    struct Case {
        const char* name;
        platform::Rect frame;
        platform::Rect adjusted;
    };
    // In the "past the bottom right" case the right edge 350 is 30 past 320 and the bottom 520 is
    // 40 past 480, so the frame moves to (270, 430). The too-wide frame is only pinned to x 0,
    // since no shift can fit it.
    const Case cases[] = {
        {"inside", {10, 10, 100, 100}, {10, 10, 100, 100}},
        {"10 points to the left", {-10, 0, 320, 50}, {0, 0, 320, 50}},
        {"past the bottom right", {300, 470, 50, 50}, {270, 430, 50, 50}},
        {"wider than the bounds", {-10, 0, 400, 50}, {0, 0, 400, 50}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DVAMRAIDResizeOverlayPresenter::adjustedContentFrameInBounds(testCase.frame, bounds),
                  testCase.adjusted);
    }
    // Without a reference view there is no presenter.
    EXPECT_EQ(DVAMRAIDResizeOverlayPresenter::initWithReferenceView(nullptr), nullptr);
}

TEST_F(DVAMRAIDResizeOverlayPresenterTest, OnlyPropertiesThatFitTheScreenAreKept)
{
    EXPECT_FALSE(m_presenter->isReadyToPresent()) << "nothing to resize to";
    auto fitting = properties({0, 0, 320, 100});
    m_presenter->setResizeProperties(fitting);
    EXPECT_EQ(m_presenter->resizeProperties(), fitting);

    // Wider than any screen, and not allowed off it.
    m_presenter->setResizeProperties(properties({0, 0, 5000, 100}));
    // The rejected properties leave the fitting ones in place, and exactly one error message
    // reaches the handler.
    EXPECT_EQ(m_presenter->resizeProperties(), fitting);
    ASSERT_EQ(m_handler->calls.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks the message's prefix
    // whatever follows it.
    EXPECT_EQ(m_handler->calls[0].rfind("error setResizeProperties: Received invalid resize properties ", 0),
              0u)
        << m_handler->calls[0];

    // Off screen, but with the close button on it.
    auto offscreen = properties({-100, 0, 320, 100}, true);
    m_presenter->setResizeProperties(offscreen);
    EXPECT_EQ(m_presenter->resizeProperties(), offscreen);
    EXPECT_TRUE(m_presenter->isReadyToPresent());
}

TEST_F(DVAMRAIDResizeOverlayPresenterTest, TheResizedAdSitsAtItsOffsetFromWhereItWas)
{
    m_presenter->setResizeProperties(properties({0, -20, 320, 100}));
    m_controller->presentFromViewController(&m_environment.root(), {});
    m_environment.settle();
    auto& view = m_controller->view();
    // The reference view sits at y 100, so an offset of -20 puts the 100-point-tall ad at y 80 in
    // window coordinates.
    EXPECT_EQ(view.convertRectToView(view.bounds(), nullptr), platform::Rect(0, 80, 320, 100));
    EXPECT_TRUE(m_handler->calls.empty());
    m_controller->relinquishScreenWithCompletion({});
    m_environment.settle();
    // Relinquishing the screen ends the session with the whole recorded full-screen sequence.
    EXPECT_EQ(m_environment.recorder.log, kDVAWholeFullScreenSession);
}

} // namespace
} // namespace ads
