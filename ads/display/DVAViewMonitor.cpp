/*
 * Samples on a repeating timer how much of a view shows in its window, and stores the visible
 * rectangle and a visible flag under a mutex, so that readers on other threads get a consistent
 * pair. After each sample a weakly held delegate is told. Sampling stops by itself once the view
 * is gone, or once a delegate that was set has gone; sample runs the same update by hand.
 */
#include "ads/display/DVAViewMonitor.h"

#include "ads/core/DVASDKCoreController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVAViewHelpers.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/Timer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace ads {

std::unique_ptr<DVAViewMonitor> DVAViewMonitor::create(platform::View* view)
{
    if (!view)
        return nullptr;
    return std::make_unique<DVAViewMonitor>(*view);
}

DVAViewMonitor::DVAViewMonitor(platform::View& view) : m_monitoredView(view) {}

DVAViewMonitor::~DVAViewMonitor()
{
    stopMonitoring();
}

void DVAViewMonitor::setDelegate(platform::WeakPtr<DVAViewMonitorDelegate> delegate)
{
    MAIN_THREAD_ONLY();
    // Remembers whether a delegate was set, so that a delegate that later expires can be told
    // apart from never having had one.
    m_hasDelegate = static_cast<bool>(delegate);
    m_delegate = delegate;
}

void DVAViewMonitor::startMonitoringWithSamplingInterval(double seconds)
{
    MAIN_THREAD_ONLY();
    // A monitor that is already sampling keeps its first interval.
    if (m_timer)
        return;
    // A NaN, infinite, zero or negative interval becomes the default, and the result is then
    // raised to at least the minimum.
    if (!std::isfinite(seconds) || seconds <= 0)
        seconds = DVASDKCoreController::kDefaultViewabilitySamplingInterval;
    seconds = std::max(seconds, kMinimumSamplingInterval);
    m_timer = DVACreateBlockTimer(
        platform::Repeats::Yes,
        [weakSelf = platform::WeakPtr<DVAViewMonitor>(this)](platform::Timer&) {
            if (auto* self = weakSelf.get())
                self->updateViewBounds();
        },
        seconds, seconds / 10);
}

void DVAViewMonitor::stopMonitoring()
{
    MAIN_THREAD_ONLY();
    if (auto timer = std::move(m_timer))
        timer->invalidate();
}

void DVAViewMonitor::sample()
{
    MAIN_THREAD_ONLY();
    updateViewBounds();
}

platform::Rect DVAViewMonitor::monitoredViewVisibleBounds() const
{
    platform::MutexLocker lock(m_mutex);
    return m_visibleBounds;
}

bool DVAViewMonitor::monitoredViewVisible() const
{
    // While the app is inactive nothing counts as visible, whatever the last sample found.
    if (!DVAApplication::sharedInstance().active())
        return false;
    platform::MutexLocker lock(m_mutex);
    return m_visible;
}

void DVAViewMonitor::updateViewBounds()
{
    auto* view = m_monitoredView.get();
    platform::Rect visibleBounds = DVAVisibleRectOfViewInWindow(view);
    // An empty or broken rectangle shows nothing: store the zero rectangle for it.
    if (visibleBounds.isEmpty())
        visibleBounds = {};
    {
        platform::MutexLocker lock(m_mutex);
        m_visibleBounds = visibleBounds;
        m_visible = !visibleBounds.isEmpty();
    }
    // A vanished view, or a delegate that was set but has gone, ends the timer.
    if (!view || (m_hasDelegate && !m_delegate))
        stopMonitoring();
    // Last: the delegate may let this monitor go.
    if (auto* delegate = m_delegate.get())
        delegate->viewMonitorDidRefresh(*this);
}

double DVAViewabilitySamplingInterval()
{
    // A registered core controller's interval wins over the default.
    if (auto controller = DVARegisteredSDKCoreController())
        return controller->viewabilitySamplingInterval();
    return DVASDKCoreController::kDefaultViewabilitySamplingInterval;
}

} // namespace ads
