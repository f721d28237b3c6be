/*
 * Puts a popup over the app: a full-window view holding a mask view and a container view, with the
 * content view pinned inside the container. A popup that is in no view tree is owned by a
 * process-wide list, and it moves into the topmost normal-level window when shown and back into
 * the list when dismissed. Both showing and dismissal change the three state flags and run the
 * hooks at once, then do the work on the next main-queue turn through a weak pointer, so a popup
 * destroyed in between is skipped. Each entrance and exit picks its platform animation by type,
 * and the final completion of either updates the flags again.
 */
#include "toolkit/popup/SPPopupView.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>

namespace toolkit {

using platform::AffineTransform;
using platform::Animation;
using platform::AnimationOptions;
using platform::Point;
using platform::Rect;
using platform::View;

namespace {

// Used for the fades of the mask and the container, in and out.
constexpr unsigned curveLinear = 0x30000;
constexpr unsigned curveEaseIn = 0x10000;
constexpr unsigned curveEaseOut = 0x20000;
// Curve value 7 is none of the four public curves; it is handed to the platform unchanged.
constexpr unsigned curveSeven = 0x70000;
// Single-precision constants, widened.
constexpr double scale085 = static_cast<double>(0.85f);
// Shared by two cases: it is the starting scale of the bounce-in and the end scale of the plain
// bounce-out.
constexpr double scale01 = static_cast<double>(0.1f);
// The swell of the plain bounce-out's first stage.
constexpr double scale11 = static_cast<double>(1.1f);
// The end scale of the shrink-out, with 1.25 as its grow-out mirror.
constexpr double scale08 = static_cast<double>(0.8f);
// Spring damping for every bounce entrance; only the second spring value differs (15 centred, 10
// from a side).
constexpr double damping = static_cast<double>(0.8f);

// The popups no view tree holds: made and not shown yet, or dismissed.
std::vector<std::unique_ptr<SPPopupView>>& detachedPopups()
{
    // Function-local static, built on first use; popups still held at exit die with it during
    // static destruction.
    static std::vector<std::unique_ptr<SPPopupView>> popups;
    return popups;
}

SPPopupView& keepDetached(std::unique_ptr<SPPopupView> popup)
{
    // Taken before the move: moving the unique_ptr keeps the object where it is, and the vector's
    // growth moves only pointers, so the returned reference stays good.
    SPPopupView& kept = *popup;
    detachedPopups().push_back(std::move(popup));
    return kept;
}

std::unique_ptr<SPPopupView> takeDetached(SPPopupView& popup)
{
    auto& popups = detachedPopups();
    // A linear search by address; a popup that is in a view tree is not held here and gives null.
    auto found = std::find_if(popups.begin(), popups.end(), [&](auto& held) { return held.get() == &popup; });
    if (found == popups.end())
        return nullptr;
    // The caller owns the result, so dropping it destroys the popup at once.
    auto taken = std::move(*found);
    popups.erase(found);
    return taken;
}

double floorInSinglePrecision(double value)
{
    // Rounds to float before flooring, so a value just below an integer in double that rounds up
    // to it in float floors to that integer, not one below.
    return static_cast<double>(std::floor(static_cast<float>(value)));
}

} // namespace

SPPopupView& SPPopupView::popup()
{
    MAIN_THREAD_ONLY();
    // Sized to the main screen only for now; performShow resizes it to its window's bounds.
    return keepDetached(std::make_unique<SPPopupView>(platform::Screen::main().bounds()));
}

SPPopupView& SPPopupView::popupWithContentView(std::unique_ptr<View> contentView)
{
    MAIN_THREAD_ONLY();
    SPPopupView& made = popup();
    made.setContentView(std::move(contentView));
    return made;
}

SPPopupView& SPPopupView::popupWithContentView(View& lentContentView)
{
    MAIN_THREAD_ONLY();
    SPPopupView& made = popup();
    made.setContentView(lentContentView);
    return made;
}

SPPopupView& SPPopupView::popupWithContentViewShowTypeDismissTypeMaskTypeDismissOnBackgroundTouch(
    View& lentContentView, SPPopupViewShowType showType, SPPopupViewDismissType dismissType,
    SPPopupViewMaskType maskType, bool dismissOnBackgroundTouch)
{
    MAIN_THREAD_ONLY();
    return popupWithContentViewShowTypeDismissTypeMaskTypeDismissOnBackgroundTouchDismissOnContentTouch(
        lentContentView, showType, dismissType, maskType, dismissOnBackgroundTouch, false);
}

SPPopupView&
SPPopupView::popupWithContentViewShowTypeDismissTypeMaskTypeDismissOnBackgroundTouchDismissOnContentTouch(
    View& lentContentView, SPPopupViewShowType showType, SPPopupViewDismissType dismissType,
    SPPopupViewMaskType maskType, bool dismissOnBackgroundTouch, bool dismissOnContentTouch)
{
    MAIN_THREAD_ONLY();
    SPPopupView& made = popupWithContentView(lentContentView);
    made.setShowType(showType);
    made.setDismissType(dismissType);
    made.setMaskType(maskType);
    made.setShouldDismissOnBackgroundTouch(dismissOnBackgroundTouch);
    made.setShouldDismissOnContentTouch(dismissOnContentTouch);
    return made;
}

// For a popup held in the detached list, takeDetached's result is dropped here and the popup is
// destroyed, so the reference must not be used after this call; for one in a tree, only the flag
// is set and finishDismissal destroys it later.
void SPPopupView::releasePopup(SPPopupView& popup)
{
    MAIN_THREAD_ONLY();
    popup.m_released = true;
    // In a tree, the popup dies when its dismissal takes it out (or with its window).
    takeDetached(popup);
}

SPPopupView::SPPopupView(const Rect& frame) : View(frame)
{
    MAIN_THREAD_ONLY();
    setBackgroundColor(platform::Color::clearColor());
    // Invisible until performShow sets alpha 1.
    setAlpha(0);
    setUserInteractionEnabled(true);
    setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                        platform::AutoresizingMask::FlexibleHeight);
    setAutoresizesSubviews(true);

    auto background = std::make_unique<View>();
    background->setBackgroundColor(platform::Color::clearColor());
    // Not interactive, so a touch on the mask hits the popup itself; hitTest relies on that to
    // tell a mask touch from a content touch.
    background->setUserInteractionEnabled(false);
    background->setAutoresizingMask(platform::AutoresizingMask::FlexibleWidth |
                                    platform::AutoresizingMask::FlexibleHeight);
    background->setFrame(bounds());
    m_backgroundView = &addSubview(std::move(background));

    auto container = std::make_unique<View>();
    container->setBackgroundColor(platform::Color::clearColor());
    container->setUserInteractionEnabled(true);
    // The container's frame is set to the content's size by hand, so resizing it must not resize
    // the content a second time.
    container->setAutoresizesSubviews(false);
    m_containerView = &addSubview(std::move(container));

    platform::WeakPtr<SPPopupView> weakThis(this);
    // Keyed through a weak pointer, so a notification that arrives after the popup is gone does
    // nothing.
    m_statusBarObserver = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ApplicationDidChangeStatusBarFrameNotification, nullptr,
        [weakThis](const platform::Notification&) {
            if (auto* popup = weakThis.get())
                popup->updateForInterfaceOrientation();
        });
}

SPPopupView::~SPPopupView()
{
    // The pending auto-dismiss holds only a weak pointer, but cancelling keeps it from running at
    // all.
    m_delayedDismiss.cancel();
}

void SPPopupView::setContentView(std::unique_ptr<View> contentView)
{
    MAIN_THREAD_ONLY();
    // The weak pointer is taken before the slot takes ownership, because contentView is moved from
    // on the next line.
    m_contentView = platform::WeakPtr<View>(contentView.get());
    m_ownedContentView.reset(std::move(contentView));
}

void SPPopupView::setContentView(View& lent)
{
    MAIN_THREAD_ONLY();
    // With the slot empty, placeContentInContainer adds the lent view directly instead of placing
    // an owned one.
    m_ownedContentView.reset(nullptr);
    m_contentView = platform::WeakPtr<View>(&lent);
}

void SPPopupView::show()
{
    MAIN_THREAD_ONLY();
    showWithLayout({SPPopupViewHorizontalLayoutCenter, SPPopupViewVerticalLayoutCenter});
}

void SPPopupView::showWithLayout(const SPPopupViewLayout& layout)
{
    MAIN_THREAD_ONLY();
    showWithLayoutDuration(layout, 0);
}

void SPPopupView::showWithDuration(double seconds)
{
    MAIN_THREAD_ONLY();
    showWithLayoutDuration({SPPopupViewHorizontalLayoutCenter, SPPopupViewVerticalLayoutCenter}, seconds);
}

void SPPopupView::showWithLayoutDuration(const SPPopupViewLayout& layout, double seconds)
{
    MAIN_THREAD_ONLY();
    SPPopupShowParameters parameters;
    parameters.layout = layout;
    parameters.duration = seconds;
    showWithParameters(parameters);
}

void SPPopupView::showAtCenterInView(const Point& center, View* view)
{
    MAIN_THREAD_ONLY();
    showAtCenterInViewWithDuration(center, view, 0);
}

void SPPopupView::showAtCenterInViewWithDuration(const Point& center, View* view, double seconds)
{
    MAIN_THREAD_ONLY();
    SPPopupShowParameters parameters;
    parameters.center = center;
    parameters.duration = seconds;
    parameters.view = platform::WeakPtr<View>(view);
    showWithParameters(parameters);
}

// Every show overload ends here.
void SPPopupView::showWithParameters(const SPPopupShowParameters& parameters)
{
    MAIN_THREAD_ONLY();
    // A popup that is entering, shown or leaving ignores the call, so a double show does nothing.
    if (m_isBeingShown || m_isShowing || m_isBeingDismissed)
        return;
    m_isBeingShown = true;
    m_isShowing = false;
    m_isBeingDismissed = false;
    // The subclass hook runs before the caller's block, and both run at once, before anything is
    // on screen.
    willStartShowing();
    if (m_willStartShowingCompletion)
        m_willStartShowingCompletion();

    platform::WeakPtr<SPPopupView> weakThis(this);
    // The parameters are copied into the block, so the caller's struct need not outlive this call.
    platform::DispatchQueue::main().async([weakThis, parameters] {
        if (auto* popup = weakThis.get())
            popup->performShow(parameters);
    });
}

void SPPopupView::attachToNormalWindow()
{
    auto windows = platform::Application::shared().windows();
    // Walks the windows from last to first and uses the first normal-level one; with none, the
    // popup stays without a superview.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->windowLevel() != platform::WindowLevelNormal)
            continue;
        // Only a popup still held in the detached list is moved; either way the search ends at the
        // first normal window.
        if (auto owned = takeDetached(*this))
            (*it)->addSubview(std::move(owned));
        return;
    }
}

void SPPopupView::performShow(const SPPopupShowParameters& parameters)
{
    // Attaching comes first because updateForInterfaceOrientation sizes the popup to its window's
    // bounds, and gets an empty rect without one.
    if (!superview())
        attachToNormalWindow();
    updateForInterfaceOrientation();

    setHidden(false);
    setAlpha(1);
    m_backgroundView->setAlpha(0);
    // The dimmed colour is built from the current dimmedMaskAlpha on every show, so a change
    // between shows takes effect.
    m_backgroundView->setBackgroundColor(m_maskType == SPPopupViewMaskTypeDimmed
                                             ? platform::Color(0, 0, 0, m_dimmedMaskAlpha)
                                             : platform::Color::clearColor());
    // The mask fades in over 0.15 s unless the show type is None, in which case it appears at
    // once.
    if (m_showType != SPPopupViewShowTypeNone)
        animateView(0.15, curveLinear, std::nullopt, [this] { m_backgroundView->setAlpha(1); }, {});
    else
        m_backgroundView->setAlpha(1);

    double duration = parameters.duration.value_or(0);
    // The content must be placed before the final frame is computed, since the final frame's size
    // is the content's size.
    Rect finalFrame = finalContainerFrame(parameters, placeContentInContainer());
    platform::WeakPtr<SPPopupView> weakThis(this);
    // Everything below runs when the entrance ends; if the popup has died by then, the block does
    // nothing.
    displayWithShowTypeInContainerFrameCompltionBlock(m_showType, finalFrame, [weakThis, duration](bool) {
        auto* popup = weakThis.get();
        if (!popup)
            return;
        popup->m_isBeingShown = false;
        popup->m_isShowing = true;
        popup->m_isBeingDismissed = false;
        popup->didFinishShowing();
        if (popup->m_didFinishShowingCompletion)
            popup->m_didFinishShowingCompletion();
        // A duration of zero or less means no auto-dismiss.
        if (duration > 0) {
            // For example 2.5 s becomes 2500 ms; capping at 1e9 seconds keeps the milliseconds
            // well inside int64.
            auto delay =
                std::chrono::milliseconds(static_cast<int64_t>(std::llround(std::min(duration, 1e9) * 1000)));
            // Stored so that dismiss and the destructor can cancel it.
            popup->m_delayedDismiss = platform::RunLoop::main().performAfterDelay(delay, [weakThis] {
                if (auto* shown = weakThis.get())
                    shown->dismiss(true);
            });
        }
    });
}

Rect SPPopupView::placeContentInContainer()
{
    View* content = m_contentView.get();
    // With no content (or content that has died), the container keeps whatever frame it had.
    if (!content)
        return m_containerView->frame();
    if (content->superview() != m_containerView) {
        // An owned view not placed yet goes in through its slot; otherwise the view is added as a
        // lent subview, and a failure is only logged.
        if (m_ownedContentView && !m_ownedContentView.isPlaced())
            m_ownedContentView.placeIn(*m_containerView);
        else if (auto added = m_containerView->addSubview(*content); added.isError())
            std::cerr << "SPPopupView: the content view cannot be shown: "
                      << added.error().localizedDescription() << std::endl;
    }

    // Runs the content's layout first so that the size read next reflects its constraints.
    content->layoutIfNeeded();
    platform::Size size = content->frame().size;
    // The container keeps its origin and takes the content's size, e.g. content 300×200 gives a
    // 300×200 container; finalContainerFrame then moves it.
    Rect containerFrame(m_containerView->frame().origin, size);
    m_containerView->setFrame(containerFrame);
    content->setFrame(Rect(0, 0, size.width, size.height));

    // Clears the pins left by an earlier show, so showing the same popup again does not add a
    // second set.
    m_containerView->removeConstraints(m_containerView->constraints());
    // Pins the content to all four edges of the container.
    for (const char* format : {"V:|[contentView]|", "H:|[contentView]|"}) {
        auto made =
            platform::LayoutConstraint::constraintsWithVisualFormat(format, {}, {{"contentView", content}});
        if (made.isError() || m_containerView->addConstraints(made.value()).isError())
            std::cerr << "SPPopupView: cannot pin the content view to its container" << std::endl;
    }
    return containerFrame;
}

Rect SPPopupView::finalContainerFrame(const SPPopupShowParameters& parameters, const Rect& containerFrame)
{
    // Without a center, the layout places the container and the autoresizing mask is cleared, so
    // the frame stays fixed.
    if (!parameters.center) {
        // showAtCenterInView and a bare parameters struct leave the layout empty, and the struct's
        // default layout is used.
        SPPopupViewLayout layout = parameters.layout.value_or(SPPopupViewLayout{});
        Rect frame =
            getContainerFrameWithLayoutContainerFrameContainerAutoresizingMask(layout, containerFrame, 0);
        m_containerView->setAutoresizingMask(platform::AutoresizingMask::None);
        return frame;
    }
    Point center = *parameters.center;
    // The point is taken in the given view's coordinates; with no view, or one that has died, it
    // is already in the popup's.
    if (View* from = parameters.view.get())
        center = convertPointFromView(center, from);
    // Flexible margins on all sides keep the container near the same relative spot when the popup
    // is resized.
    m_containerView->setAutoresizingMask(
        platform::AutoresizingMask::FlexibleLeftMargin | platform::AutoresizingMask::FlexibleRightMargin |
        platform::AutoresizingMask::FlexibleTopMargin | platform::AutoresizingMask::FlexibleBottomMargin);
    // The container is centred on the point: center (200, 300) with a 100×50 container gives
    // origin (150, 275).
    return Rect(center.x - containerFrame.width() * 0.5, center.y - containerFrame.height() * 0.5,
                containerFrame.width(), containerFrame.height());
}

// The autoresizing-mask argument is not read here; finalContainerFrame passes 0.
Rect SPPopupView::getContainerFrameWithLayoutContainerFrameContainerAutoresizingMask(
    const SPPopupViewLayout& layout, const Rect& containerFrame, unsigned) const
{
    MAIN_THREAD_ONLY();
    Rect frame = containerFrame;
    double width = bounds().width();
    double height = bounds().height();
    // The container's size never changes here; only the origin moves, and a layout value not
    // listed keeps the incoming coordinate.
    double w = containerFrame.width();
    double h = containerFrame.height();
    switch (layout.horizontal) {
    case SPPopupViewHorizontalLayoutLeft:
        frame.origin.x = 0;
        break;
    case SPPopupViewHorizontalLayoutLeftOfCenter:
        // The center sits at one third of the width: width 375 and w 100 give 125 − 50 = 75.
        frame.origin.x = floorInSinglePrecision(width / 3.0 - w * 0.5);
        break;
    case SPPopupViewHorizontalLayoutCenter:
        // Width 375 and w 300 give 37.5, floored to 37.
        frame.origin.x = floorInSinglePrecision((width - w) * 0.5);
        break;
    case SPPopupViewHorizontalLayoutRightOfCenter:
        // The center sits at two thirds: width 375 and w 100 give 250 − 50 = 200.
        frame.origin.x = floorInSinglePrecision(width * 2.0 / 3.0 - w * 0.5);
        break;
    case SPPopupViewHorizontalLayoutRight:
        // Flush with the right edge, with no floor.
        frame.origin.x = width - w;
        break;
    default:
        break;
    }
    switch (layout.vertical) {
    case SPPopupViewVerticalLayoutTop:
        frame.origin.y = 0;
        break;
    case SPPopupViewVerticalLayoutAboveCenter:
        frame.origin.y = floorInSinglePrecision(height / 3.0 - h * 0.5);
        break;
    case SPPopupViewVerticalLayoutCenter:
        frame.origin.y = floorInSinglePrecision((height - h) * 0.5);
        break;
    case SPPopupViewVerticalLayoutBelowCenter:
        frame.origin.y = floorInSinglePrecision(height * 2.0 / 3.0 - h * 0.5);
        break;
    case SPPopupViewVerticalLayoutBottom:
        frame.origin.y = height - h;
        break;
    default:
        break;
    }
    return frame;
}

// The transform is cleared before the frame is set so the frame lands on the unscaled view; the
// transform then applies on top of it.
void SPPopupView::setContainer(double alpha, const AffineTransform& transform, const Rect& frame)
{
    m_containerView->setAlpha(alpha);
    m_containerView->setTransform(AffineTransform::identity());
    m_containerView->setFrame(frame);
    m_containerView->setTransform(transform);
}

void SPPopupView::displayWithShowTypeInContainerFrameCompltionBlock(SPPopupViewShowType type,
                                                                    const Rect& finalFrame,
                                                                    AnimationCompletion completion)
{
    MAIN_THREAD_ONLY();
    View& container = *m_containerView;
    double x = finalFrame.x(), y = finalFrame.y(), w = finalFrame.width(), h = finalFrame.height();
    double width = bounds().width(), height = bounds().height();
    // Copies finalFrame, since the animation block may run after this method returns.
    auto toFinal = [this, finalFrame] {
        m_containerView->setAlpha(1);
        m_containerView->setTransform(AffineTransform::identity());
        m_containerView->setFrame(finalFrame);
    };
    // A slide starts at full alpha and unscaled, with only the position changing.
    auto slideFrom = [&](const Rect& start) { setContainer(1, AffineTransform::identity(), start); };
    // Off the matching edge by the container's own size: a final frame (37, 233, 300, 200) sliding
    // from the top starts at (37, −200, 300, 200).
    auto slideStart = [&](SPPopupViewShowType slideType) {
        switch (slideType) {
        case SPPopupViewShowTypeSlideInFromTop:
            return Rect(x, -h, w, h);
        case SPPopupViewShowTypeSlideInFromBottom:
            return Rect(x, height, w, h);
        case SPPopupViewShowTypeSlideInFromLeft:
            return Rect(-w, y, w, h);
        default:
            // From the right: the start is just past the popup's width.
            return Rect(width, y, w, h);
        }
    };

    switch (type) {
    case SPPopupViewShowTypeFadeIn:
        // Starts fully transparent at the final frame, so only alpha animates.
        setContainer(0, AffineTransform::identity(), finalFrame);
        animateView(
            0.15, curveLinear, std::nullopt, [&container] { container.setAlpha(1); }, std::move(completion));
        return;
    case SPPopupViewShowTypeGrowIn:
    case SPPopupViewShowTypeShrinkIn: {
        bool grow = type == SPPopupViewShowTypeGrowIn;
        // A grow-in starts at 0.85 and a shrink-in at 1.25, both transparent, and toFinal brings
        // alpha, scale and frame to their ends.
        setContainer(0, AffineTransform::scale(grow ? scale085 : 1.25, grow ? scale085 : 1.25), finalFrame);
        animateView(grow ? 0.15 : 0.3, curveSeven, std::nullopt, toFinal, std::move(completion));
        return;
    }
    case SPPopupViewShowTypeSlideInFromTop:
    case SPPopupViewShowTypeSlideInFromBottom:
    case SPPopupViewShowTypeSlideInFromLeft:
    case SPPopupViewShowTypeSlideInFromRight:
        slideFrom(slideStart(type));
        animateView(
            0.3, curveSeven, std::nullopt, [&container, finalFrame] { container.setFrame(finalFrame); },
            std::move(completion));
        return;
    // Starts at a tenth of the final size and springs to full size for 0.6 s.
    case SPPopupViewShowTypeBounceIn:
        setContainer(0, AffineTransform::scale(scale01, scale01), finalFrame);
        animateView(
            0.6, 0, std::pair(damping, 15.0),
            [&container] {
                container.setAlpha(1);
                container.setTransform(AffineTransform::identity());
            },
            std::move(completion));
        return;
    case SPPopupViewShowTypeBounceInFromTop:
    case SPPopupViewShowTypeBounceInFromBottom:
    case SPPopupViewShowTypeBounceInFromLeft:
    // The mapping subtracts the same offset from every side, so the bounce-from-side values must
    // sit in the same order, at the same distance, as the slide-in values.
    case SPPopupViewShowTypeBounceInFromRight: {
        // Each bounce from a side starts where the slide from that side does.
        long sideOffset = static_cast<long>(SPPopupViewShowTypeBounceInFromTop) -
                          static_cast<long>(SPPopupViewShowTypeSlideInFromTop);
        slideFrom(slideStart(static_cast<SPPopupViewShowType>(static_cast<long>(type) - sideOffset)));
        animateView(
            0.6, 0, std::pair(damping, 10.0), [&container, finalFrame] { container.setFrame(finalFrame); },
            std::move(completion));
        return;
    }
    // None and any unknown type put the container in place and call the completion at once, inside
    // this call.
    default:
        setContainer(1, AffineTransform::identity(), finalFrame);
        if (completion)
            completion(true);
        return;
    }
}

void SPPopupView::dismiss(bool animated)
{
    MAIN_THREAD_ONLY();
    // Only a shown popup leaves: one still entering or already leaving ignores the call.
    if (!m_isShowing || m_isBeingDismissed)
        return;
    m_isBeingShown = false;
    m_isShowing = false;
    m_isBeingDismissed = true;
    // Stops a pending auto-dismiss, so it cannot fire on a later show.
    m_delayedDismiss.cancel();
    willStartDismissing();
    if (m_willStartDismissingCompletion)
        m_willStartDismissingCompletion();

    platform::WeakPtr<SPPopupView> weakThis(this);
    platform::DispatchQueue::main().async([weakThis, animated] {
        if (auto* popup = weakThis.get())
            popup->performDismiss(animated);
    });
}

void SPPopupView::performDismiss(bool animated)
{
    // The mask's fade depends on the show type, not the dismiss type: with show type None the mask
    // goes at once.
    if (animated && m_showType != SPPopupViewShowTypeNone)
        animateView(0.15, curveLinear, std::nullopt, [this] { m_backgroundView->setAlpha(0); }, {});
    else
        m_backgroundView->setAlpha(0);

    // Without animation the container is hidden and the popup is taken down in this same call.
    if (!animated) {
        m_containerView->setAlpha(0);
        finishDismissal();
        return;
    }
    platform::WeakPtr<SPPopupView> weakThis(this);
    dismissWithCompletionBlock([weakThis](bool) {
        if (auto* popup = weakThis.get())
            popup->finishDismissal();
    });
}

void SPPopupView::finishDismissal()
{
    // Ownership comes back from the tree; null when the popup had no superview.
    std::unique_ptr<View> detached = removeFromSuperview();
    m_isBeingShown = false;
    m_isShowing = false;
    // Cleared before the hooks, so a hook can show the popup again.
    m_isBeingDismissed = false;
    // Out of the tree, the popup is the process's to keep until released; the hooks below run
    // while it is still alive either way.
    std::unique_ptr<SPPopupView> doomed;
    if (detached) {
        // Only an SPPopupView calls this on itself, so the view taken out is this very popup.
        std::unique_ptr<SPPopupView> popup(static_cast<SPPopupView*>(detached.release()));
        // A released popup is held only until the hooks are done; otherwise it goes back to the
        // detached list for a later show.
        if (m_released)
            doomed = std::move(popup);
        else
            keepDetached(std::move(popup));
    }
    didFinishDismissing();
    if (m_didFinishDismissingCompletion)
        m_didFinishDismissingCompletion();
    // Destruction is pushed to a later run-loop callback, since this may run inside the popup's
    // own animation completion. The shared_ptr is needed because std::function requires a copyable
    // callable, and a lambda that holds a unique_ptr cannot be copied.
    if (doomed)
        platform::RunLoop::main().performAfterDelay(
            std::chrono::milliseconds(0), [popup = std::shared_ptr<SPPopupView>(std::move(doomed))] {});
}

void SPPopupView::dismissWithCompletionBlock(AnimationCompletion completion)
{
    MAIN_THREAD_ONLY();
    View& container = *m_containerView;
    // Every branch ends by calling the completion once, through the animation or directly.
    switch (m_dismissType) {
    case SPPopupViewDismissTypeFadeOut:
        animateView(
            0.15, curveLinear, std::nullopt, [&container] { container.setAlpha(0); }, std::move(completion));
        return;
    case SPPopupViewDismissTypeGrowOut:
    case SPPopupViewDismissTypeShrinkOut: {
        bool grow = m_dismissType == SPPopupViewDismissTypeGrowOut;
        // The grow-out ends at 1.25 over 0.15 s, the shrink-out at 0.8 over 0.3 s, both fading to
        // nothing.
        double scale = grow ? 1.25 : scale08;
        animateView(
            grow ? 0.15 : 0.3, curveSeven, std::nullopt,
            [&container, scale] {
                container.setAlpha(0);
                container.setTransform(AffineTransform::scale(scale, scale));
            },
            std::move(completion));
        return;
    }
    case SPPopupViewDismissTypeSlideOutToTop:
    case SPPopupViewDismissTypeSlideOutToBottom:
    case SPPopupViewDismissTypeSlideOutToLeft:
    case SPPopupViewDismissTypeSlideOutToRight:
        slideOut(std::move(completion));
        return;
    case SPPopupViewDismissTypeBounceOut:
    case SPPopupViewDismissTypeBounceOutToTop:
    case SPPopupViewDismissTypeBounceOutToBottom:
    case SPPopupViewDismissTypeBounceOutToLeft:
    case SPPopupViewDismissTypeBounceOutToRight:
        bounceOut(std::move(completion));
        return;
    // None and unknown types hide the container and complete at once, inside this call.
    default:
        container.setAlpha(0);
        if (completion)
            completion(true);
        return;
    }
}

void SPPopupView::slideOut(AnimationCompletion completion)
{
    View& container = *m_containerView;
    // Starts from the current frame, so a popup moved since its show still leaves from where it
    // is.
    Rect frame = container.frame();
    Point to = frame.origin;
    // Only the axis of the exit edge changes: height 667 and sliding to the bottom put the
    // origin's y at 667.
    switch (m_dismissType) {
    case SPPopupViewDismissTypeSlideOutToTop:
        to.y = -frame.height();
        break;
    case SPPopupViewDismissTypeSlideOutToBottom:
        to.y = bounds().height();
        break;
    case SPPopupViewDismissTypeSlideOutToLeft:
        to.x = -frame.width();
        break;
    // Any other type slides out to the right.
    default:
        to.x = bounds().width();
        break;
    }
    animateView(
        0.3, curveSeven, std::nullopt,
        [&container, to] {
            Rect moved = container.frame();
            moved.origin = to;
            container.setFrame(moved);
        },
        std::move(completion));
}

// Two stages: a small step back (or a swell), then away; the second starts from the first's
// completion, reads the frame it left, and carries the caller's block.
void SPPopupView::bounceOut(AnimationCompletion completion)
{
    View& container = *m_containerView;
    // Read once so that both stages act on the type in force now, even if it is changed during the
    // animation.
    const SPPopupViewDismissType type = m_dismissType;
    // The popup's size is captured at the start, so the exit targets use it even if the popup is
    // resized during the animation.
    const double width = bounds().width(), height = bounds().height();
    // The first stage moves 40 points away from the exit edge; the plain bounce-out swells to 1.1
    // instead.
    auto stepBack = [&container, type] {
        if (type == SPPopupViewDismissTypeBounceOut) {
            container.setTransform(AffineTransform::scale(scale11, scale11));
            return;
        }
        Rect moved = container.frame();
        // Leaving by the top first dips down: y 233 becomes 273; the second stage then sends it to
        // −200 for a 200-high container.
        moved.origin.y += type == SPPopupViewDismissTypeBounceOutToTop      ? 40
                          : type == SPPopupViewDismissTypeBounceOutToBottom ? -40
                                                                            : 0;
        moved.origin.x += type == SPPopupViewDismissTypeBounceOutToLeft    ? 40
                          : type == SPPopupViewDismissTypeBounceOutToRight ? -40
                                                                           : 0;
        container.setFrame(moved);
    };
    auto leave = [&container, type, width, height] {
        Rect moved = container.frame();
        switch (type) {
        case SPPopupViewDismissTypeBounceOutToTop:
            moved.origin.y = -moved.height();
            break;
        case SPPopupViewDismissTypeBounceOutToBottom:
            moved.origin.y = height;
            break;
        case SPPopupViewDismissTypeBounceOutToLeft:
            moved.origin.x = -moved.width();
            break;
        case SPPopupViewDismissTypeBounceOutToRight:
            moved.origin.x = width;
            break;
        // The plain bounce-out fades and shrinks to a tenth instead of moving.
        default:
            container.setAlpha(0);
            container.setTransform(AffineTransform::scale(scale01, scale01));
            return;
        }
        container.setFrame(moved);
    };
    platform::WeakPtr<SPPopupView> weakThis(this);
    // The step back eases out over 0.13 s; the exit eases in over 0.26 s.
    animateView(0.13, curveEaseOut, std::nullopt, stepBack,
                [weakThis, leave, completion = std::move(completion)](bool) mutable {
                    auto* popup = weakThis.get();
                    // If the popup is gone after the first stage, the caller's block still runs,
                    // reported as finished.
                    if (!popup) {
                        if (completion)
                            completion(true);
                        return;
                    }
                    popup->animateView(0.26, curveEaseIn, std::nullopt, leave, std::move(completion));
                });
}

void SPPopupView::dismissAllPopups()
{
    MAIN_THREAD_ONLY();
    // Popups still entering are skipped by dismiss's guard, and even for the rest the removal runs
    // on the next main-queue turn.
    for (platform::Window* window : platform::Application::shared().windows())
        forEachPopupDoBlock(*window, [](SPPopupView& popup) { popup.dismiss(false); });
}

void SPPopupView::updateForInterfaceOrientation()
{
    MAIN_THREAD_ONLY();
    // Only when the system version compares below 8.0 is the popup rotated to match the status
    // bar; portrait and unknown orientations give angle 0.
    if (platform::compareNumerically(platform::Device::current().systemVersion(), "8.0") < 0) {
        double angle = 0;
        switch (platform::Application::shared().statusBarOrientation()) {
        case platform::InterfaceOrientation::PortraitUpsideDown:
            angle = std::numbers::pi;
            break;
        case platform::InterfaceOrientation::LandscapeRight:
            angle = std::numbers::pi / 2;
            break;
        case platform::InterfaceOrientation::LandscapeLeft:
            angle = -std::numbers::pi / 2;
            break;
        default:
            break;
        }
        // The transform is set before the frame, so the frame below applies to the rotated view.
        setTransform(AffineTransform::rotation(angle));
    }
    View* hostWindow = window();
    // Outside a window the popup gets an empty rect.
    setFrame(hostWindow ? hostWindow->bounds() : Rect());
}

View* SPPopupView::hitTest(const Point& point)
{
    MAIN_THREAD_ONLY();
    // The base test never returns the mask, which takes no touches, so a mask touch comes back as
    // this popup.
    View* hit = View::hitTest(point);
    if (hit == this) {
        if (m_shouldDismissOnBackgroundTouch)
            dismiss(true);
        // With no mask, the popup steps aside so the touch goes to the views beneath; otherwise it
        // keeps the touch and its empty touch handlers swallow it.
        return m_maskType == SPPopupViewMaskTypeNone ? nullptr : this;
    }
    // A touch in the content can dismiss the popup, but it still goes to the content.
    if (hit && hit->isDescendantOfView(*m_containerView)) {
        if (m_shouldDismissOnContentTouch)
            dismiss(true);
    }
    return hit;
}

void SPPopupView::animateView(double duration, unsigned options,
                              std::optional<std::pair<double, double>> spring,
                              const std::function<void()>& changes, AnimationCompletion completion)
{
    // The delay is always 0; spring animations receive the curve value 0 from their callers.
    if (spring)
        Animation::animateWithSpring(duration, 0, spring->first, spring->second, AnimationOptions(options),
                                     changes, std::move(completion));
    else
        Animation::animate(duration, 0, AnimationOptions(options), changes, std::move(completion));
}

Rect SPPopupView::presentedContainerFrame() const
{
    MAIN_THREAD_ONLY();
    // The frame the drawn values make, found as View::frame() finds it from the model's.
    platform::LayerPresentation drawn = m_containerView->layer().presentation();
    // A rect of the drawn bounds' size centred on the origin, so a transform scales it about the
    // center.
    Rect centred(-drawn.bounds.width() / 2, -drawn.bounds.height() / 2, drawn.bounds.width(),
                 drawn.bounds.height());
    if (!drawn.transform.isIdentity())
        centred = drawn.transform.apply(centred);
    // Bounds 300×200 at scale 0.5 with center (187, 333): (−150, −100, 300, 200) scales to (−75,
    // −50, 150, 100), then moves to (112, 283, 150, 100).
    return centred.offsetBy(drawn.center.x, drawn.center.y);
}

double SPPopupView::presentedContainerAlpha() const
{
    MAIN_THREAD_ONLY();
    return m_containerView->layer().presentation().alpha;
}

double SPPopupView::presentedBackgroundAlpha() const
{
    MAIN_THREAD_ONLY();
    return m_backgroundView->layer().presentation().alpha;
}

void forEachPopupDoBlock(View& view, const std::function<void(SPPopupView&)>& block)
{
    for (View* subview : view.subviews()) {
        // A popup is passed to the block and its subviews are not searched; other views are
        // searched recursively.
        if (auto* popup = dynamic_cast<SPPopupView*>(subview))
            block(*popup);
        else
            forEachPopupDoBlock(*subview, block);
    }
}

void dismissPresentingPopup(View& view)
{
    // The search starts at the view itself, so a popup passed in is dismissed directly.
    for (View* candidate = &view; candidate; candidate = candidate->superview()) {
        if (auto* popup = dynamic_cast<SPPopupView*>(candidate)) {
            popup->dismiss(true);
            return;
        }
    }
}

} // namespace toolkit
