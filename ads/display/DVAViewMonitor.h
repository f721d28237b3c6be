#pragma once

// Samples which part of one view the user can see, at a fixed interval on a main-run-loop timer, and
// tells its delegate after each sample. The impression and Viewability monitors are built on it.
//
// Owned by the monitor built on it; holds its view and its delegate weakly and stops sampling when
// the view goes away (telling the delegate of that last sample) or a delegate it was given goes away.
// Sampling, starting and stopping happen on the main thread; the last sample may be read from any
// thread.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>

namespace platform {
class Timer;
class View;
} // namespace platform

namespace ads {

class DVAViewMonitor;

class DVAViewMonitorDelegate {
public:
    virtual void viewMonitorDidRefresh(DVAViewMonitor&) = 0;

protected:
    ~DVAViewMonitorDelegate() = default;
};

class DVAViewMonitor final : public platform::Weakable {
public:
    // Sampling faster than this would keep the main loop busy for nothing a person could see.
    static constexpr double kMinimumSamplingInterval = 0.1;

    // Null for a null view.
    static std::unique_ptr<DVAViewMonitor> create(platform::View* view);
    explicit DVAViewMonitor(platform::View& view);
    ~DVAViewMonitor() override;

    platform::View* monitoredView() const { return m_monitoredView.get(); }
    void setDelegate(platform::WeakPtr<DVAViewMonitorDelegate> delegate);

    // Samples every `seconds` until stopped; an interval that is not a positive number samples at
    // the SDK's default Viewability interval, a shorter one than the minimum at the minimum. Does
    // nothing while already sampling.
    void startMonitoringWithSamplingInterval(double seconds);
    void stopMonitoring();
    bool isMonitoring() const { return m_timer != nullptr; }
    // One sample now.
    void sample();

    // The last sample: the visible rectangle in window coordinates (zero when nothing shows), and
    // whether anything shows, which is never so while the application is in the background.
    platform::Rect monitoredViewVisibleBounds() const;
    bool monitoredViewVisible() const;

private:
    void updateViewBounds();

    platform::WeakPtr<platform::View> m_monitoredView;
    platform::WeakPtr<DVAViewMonitorDelegate> m_delegate;
    bool m_hasDelegate{false};
    std::shared_ptr<platform::Timer> m_timer;

    mutable platform::Mutex m_mutex;
    platform::Rect m_visibleBounds GUARDED_BY(m_mutex);
    bool m_visible GUARDED_BY(m_mutex){false};
};

// The sampling interval the SDK-core page set, else its default (main thread).
double DVAViewabilitySamplingInterval();

} // namespace ads
