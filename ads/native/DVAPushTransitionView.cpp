/*
 * Shows a list of views one at a time, centred in a clipping subview, and pushes the next view in
 * from the top on a repeating timer. Each view is held in a ViewSlot that places it in the
 * clipping view and takes it back out again. A step is scheduled on the main run loop after the
 * animation time plus the presentation time, never sooner than kMinimumStepInterval, and each step
 * schedules the next one before it animates. Setting the views or either duration cancels any
 * pending step and starts the timer again; a list of fewer than two views never cycles.
 */
#include "ads/native/DVAPushTransitionView.h"

#include "ads/foundation/DVAViewConstraints.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ads {

namespace {

// NaN, infinities, zero and negative values become 0: -1 gives 0, and 2.5 stays 2.5.
double usableDuration(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

} // namespace

DVAPushTransitionView::DVAPushTransitionView(const platform::Rect& frame) : platform::View(frame)
{
    // Both this view and the clipping view clip, so a view being pushed in is not drawn outside
    // the bounds.
    setClipsToBounds(true);
    auto& clippingView = addSubview(std::make_unique<platform::View>(platform::Rect({0, 0}, frame.size)));
    clippingView.setClipsToBounds(true);
    DVAConstrainViewToFillSuperview(&clippingView);
    m_clippingView = &clippingView;
}

DVAPushTransitionView::~DVAPushTransitionView()
{
    // Cancelling the step stops the timer; the weak pointer in its callback also guards against a
    // late call.
    m_pendingStep.cancel();
}

platform::View* DVAPushTransitionView::currentView() const
{
    // An empty list, or an index past the end, gives null.
    return m_currentViewIndex < m_views.size() ? m_views[m_currentViewIndex]->get() : nullptr;
}

void DVAPushTransitionView::setViews(std::vector<std::unique_ptr<platform::View>> views)
{
    MAIN_THREAD_ONLY();
    // The shown view is taken out of the clipping view before its slot is discarded.
    if (auto* shown = currentView(); shown && shown->superview())
        m_views[m_currentViewIndex]->takeBack();
    m_views.clear();
    for (auto& view : views) {
        // Null views are skipped, so the index counts only real views.
        if (view)
            m_views.push_back(std::make_unique<platform::ViewSlot>(std::move(view)));
    }
    // Resetting to 0 first means setCurrentViewIndex(0) takes nothing back and just places the
    // first view, if there is one.
    m_currentViewIndex = 0;
    setCurrentViewIndex(0);
    reconfigure();
}

void DVAPushTransitionView::setPresentationDuration(double seconds)
{
    m_presentationDuration = usableDuration(seconds);
    reconfigure();
}

void DVAPushTransitionView::setAnimationDuration(double seconds)
{
    m_animationDuration = usableDuration(seconds);
    reconfigure();
}

void DVAPushTransitionView::reconfigure()
{
    // Every change restarts the cycle's timer from this moment.
    ++m_animationGroupIdentifier;
    dispatchAnimation();
}

void DVAPushTransitionView::dispatchAnimation()
{
    // At most one step is ever pending.
    m_pendingStep.cancel();
    if (m_views.size() < 2)
        return;
    // With an animation of 0.5 s and a presentation of 3 s, the step comes after 3500 ms; with
    // both at 0, it comes after kMinimumStepInterval.
    double seconds = std::max(m_animationDuration + m_presentationDuration, kMinimumStepInterval);
    auto delay = std::chrono::milliseconds(std::llround(seconds * 1000));
    m_pendingStep = platform::RunLoop::main().performAfterDelay(
        delay, [weakSelf = platform::WeakPtr<DVAPushTransitionView>(this)] {
            if (auto* self = weakSelf.get())
                self->animate();
        });
}

void DVAPushTransitionView::animate()
{
    if (m_views.empty())
        return;
    // The next step is scheduled before this one animates, so the interval is measured from the
    // start of each push.
    dispatchAnimation();
    // The index wraps around: with three views, index 2 goes to 0.
    std::size_t next = (m_currentViewIndex + 1) % m_views.size();
    platform::Animation::transitionWithView(*m_clippingView, m_animationDuration,
                                            platform::AnimationOptions::TransitionPushFromTop |
                                                platform::AnimationOptions::CurveEaseInOut,
                                            [&] { setCurrentViewIndex(next); });
}

void DVAPushTransitionView::setCurrentViewIndex(std::size_t index)
{
    // The previous view is taken back only if it is actually shown and the index changes.
    if (auto* shown = currentView(); shown && shown->superview() && index != m_currentViewIndex)
        m_views[m_currentViewIndex]->takeBack();
    m_currentViewIndex = index;
    auto* view = currentView();
    // With no view, or with the view already in the clipping view, there is nothing to place.
    if (!view || view->superview() == m_clippingView)
        return;
    // The new view is placed in the clipping view and centred there instead of being stretched to
    // fill it.
    m_views[index]->placeIn(*m_clippingView);
    DVACenterViewInSuperview(view);
}

} // namespace ads
