/*
 * Places an MRAID-resized ad in a transparent overlay at the size and offset the creative asked
 * for, measured from its reference view. setResizeProperties keeps only properties that fit the
 * application frame, and isReadyToPresent checks the stored ones again before presenting.
 * Composing the views frames the presented controller's view with contentFrame. Each orientation
 * update re-frames it, checks again after a short delay, and closes the controller with an error
 * when the settled frame no longer fits. Every error goes to the weakly held event handler and is
 * dropped when that handler is gone.
 */
#include "ads/display/DVAMRAIDResizeOverlayPresenter.h"

#include "ads/display/DVAViewController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Screen.h"

#include <chrono>

namespace ads {
namespace {

// The wait after a frame change before looking again, while the crop view may still be turning.
constexpr std::chrono::milliseconds kRepositionDelay{100};

// Builds the text for error messages; the close position enum goes in as its integer value.
std::string describe(const DVAMRAIDResizeProperties& properties)
{
    platform::Dictionary description{
        {"width", properties.width},
        {"height", properties.height},
        {"offsetX", properties.offsetX},
        {"offsetY", properties.offsetY},
        {"customClosePosition", static_cast<int64_t>(properties.customClosePosition)},
        {"allowOffscreen", properties.allowOffscreen},
    };
    return platform::Value(description).description();
}

// Applies the properties' own offscreen flag and close-button position to a frame and bounds.
bool fits(const platform::Rect& frame, const platform::Rect& bounds,
          const DVAMRAIDResizeProperties& properties)
{
    return DVAMRAIDResizeProperties::isContentFrameValidForBoundsAllowOffscreenCloseButtonPosition(
        frame, bounds, properties.allowOffscreen, properties.customClosePosition);
}

} // namespace

std::shared_ptr<DVAMRAIDResizeOverlayPresenter>
DVAMRAIDResizeOverlayPresenter::initWithReferenceView(platform::View* referenceView)
{
    // A null reference view gives a null presenter; the PrivateTag keeps construction to this
    // factory and make_shared.
    if (!referenceView)
        return nullptr;
    return std::make_shared<DVAMRAIDResizeOverlayPresenter>(PrivateTag{}, *referenceView);
}

DVAMRAIDResizeOverlayPresenter::DVAMRAIDResizeOverlayPresenter(PrivateTag, platform::View& referenceView)
    : m_referenceView(referenceView)
{
}

platform::Rect
DVAMRAIDResizeOverlayPresenter::adjustedContentFrameInBounds(const platform::Rect& contentFrame,
                                                             const platform::Rect& bounds)
{
    // For each axis the low edge is checked first. A frame from 300 to 400 in bounds from 0 to 320
    // gets dx = -80 and ends at 220 to 320. A frame wider than the bounds gets only its low edge
    // aligned, so its high edge still overhangs.
    double dx = 0;
    if (contentFrame.minX() < bounds.minX())
        dx = bounds.minX() - contentFrame.minX();
    else if (contentFrame.maxX() > bounds.maxX())
        dx = bounds.maxX() - contentFrame.maxX();
    double dy = 0;
    if (contentFrame.minY() < bounds.minY())
        dy = bounds.minY() - contentFrame.minY();
    else if (contentFrame.maxY() > bounds.maxY())
        dy = bounds.maxY() - contentFrame.maxY();
    return contentFrame.offsetBy(dx, dy);
}

bool DVAMRAIDResizeOverlayPresenter::resizePropertiesAreValidRelativeToView(
    const DVAMRAIDResizeProperties& properties, const platform::View& view) const
{
    auto frame = properties.contentFrame();
    // A null view converts from screen coordinates, so the application frame is compared in the
    // view's own coordinates.
    auto bounds = view.convertRectFromView(platform::Screen::main().applicationFrame(), nullptr);
    if (fits(frame, bounds, properties))
        return true;
    // The moved frame is only a second chance when the ad may not leave the screen; an ad that may
    // go offscreen must fit as given.
    return !properties.allowOffscreen &&
           fits(adjustedContentFrameInBounds(frame, bounds), bounds, properties);
}

void DVAMRAIDResizeOverlayPresenter::setResizeProperties(const DVAMRAIDResizeProperties& properties)
{
    // A missing reference view or invalid properties reports an error and leaves the previously
    // stored properties in place.
    MAIN_THREAD_ONLY();
    auto* reference = m_referenceView.get();
    if (reference && resizePropertiesAreValidRelativeToView(properties, *reference)) {
        m_resizeProperties = properties;
        return;
    }
    reportError("Received invalid resize properties " + describe(properties), "setResizeProperties");
}

bool DVAMRAIDResizeOverlayPresenter::isReadyToPresent()
{
    // Without properties it is simply not ready and reports nothing. Stored properties are checked
    // again because the screen may have changed since they were set.
    if (!m_resizeProperties)
        return false;
    auto* reference = m_referenceView.get();
    if (!reference || !resizePropertiesAreValidRelativeToView(*m_resizeProperties, *reference)) {
        reportError("Tried to resize with invalid resize properties " + describe(*m_resizeProperties),
                    "resize");
        return false;
    }
    return DVATransparentOverlayPresenter::isReadyToPresent();
}

platform::Rect DVAMRAIDResizeOverlayPresenter::contentFrame() const
{
    auto* reference = m_referenceView.get();
    auto* crop = cropView();
    if (!m_resizeProperties || !reference || !crop)
        return {};
    // The frame is converted from the reference view into the crop view, then moved inside only
    // when it does not fit and the ad may not go offscreen.
    auto frame = reference->convertRectToView(m_resizeProperties->contentFrame(), crop);
    if (!m_resizeProperties->allowOffscreen && !fits(frame, crop->bounds(), *m_resizeProperties))
        frame = adjustedContentFrameInBounds(frame, crop->bounds());
    return frame;
}

void DVAMRAIDResizeOverlayPresenter::composeTransparentInterstitialViewsForPresentation()
{
    DVATransparentOverlayPresenter::composeTransparentInterstitialViewsForPresentation();
    // The ad keeps its own size when the crop view turns.
    if (auto* crop = cropView())
        crop->setAutoresizesSubviews(false);
    if (auto* presented = presentedViewController())
        presented->view().setFrame(contentFrame());
}

void DVAMRAIDResizeOverlayPresenter::updateTransparentInterstitialOrientation()
{
    DVATransparentOverlayPresenter::updateTransparentInterstitialOrientation();
    repositionContentIfNeeded();
}

void DVAMRAIDResizeOverlayPresenter::repositionContentIfNeeded()
{
    MAIN_THREAD_ONLY();
    auto* presented = presentedViewController();
    auto* crop = cropView();
    if (!presented || !crop || !m_resizeProperties)
        return;
    auto frame = contentFrame();
    auto& view = presented->view();
    // While the frame still changes, each pass sets it and schedules another look; only a frame
    // that held since the last pass is checked for fit.
    if (view.frame() != frame) {
        view.setFrame(frame);
        // The crop view may still be turning: look again once it has settled.
        platform::DispatchQueue::main().asyncAfter(
            kRepositionDelay, [weakSelf = platform::WeakPtr<DVAMRAIDResizeOverlayPresenter>(this)] {
                if (auto* self = weakSelf.get())
                    self->repositionContentIfNeeded();
            });
        return;
    }
    if (fits(frame, crop->bounds(), *m_resizeProperties))
        return;
    // The error and the close run on a later main-queue turn. The weak pointers skip either part
    // if the presenter or the controller is gone by then.
    platform::DispatchQueue::main().async([weakSelf = platform::WeakPtr<DVAMRAIDResizeOverlayPresenter>(this),
                                           weakController = platform::WeakPtr<DVAViewController>(presented)] {
        if (auto* self = weakSelf.get())
            self->reportError("Resize properties became invalid after device rotation.", "resize");
        if (auto* controller = weakController.get())
            controller->relinquishScreenWithCompletion({});
    });
}

void DVAMRAIDResizeOverlayPresenter::reportError(const std::string& message, const std::string& action) const
{
    // The handler is weak, so the error is dropped once the slot is gone.
    if (auto handler = m_MRAIDEventHandler.lock())
        handler->handleErrorAction(message, action);
}

} // namespace ads
