/*
 * Wraps a DVAViewMonitor as the Viewability monitor of one ad: start, stop and sample pass
 * straight to it, and each refresh it reports is copied under this object's mutex and then
 * forwarded to the weakly held DVAViewabilityMonitoringDelegate.
 * viewabilityStateWithIDIsMRAIDEnabledUnloaded combines that copied sample with the view's current
 * geometry, its window, the screen, the orientation and the audio state, and returns them as one
 * unit in a "units" array. Rectangles go out through DVAViewabilityBoxFromRect and volumes through
 * finiteOrZero, so non-finite numbers become zero before the state is built.
 */
#include "ads/display/DVAViewabilityMonitor.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/loading/VEDAderivOvo.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace ads {

namespace {

// Flags in the state are the strings "1" and "0", not booleans.
const char* flag(bool value)
{
    return value ? "1" : "0";
}

// A window the user could be looking at: shown, on the screen, while the application is not in the
// background. A desktop window without focus is still in sight, so "active" is the SDK's sense of it
// (as for the sampled visible rectangle), not the host's focus.
bool isShownWindow(platform::View* window)
{
    // A null window, or a view that is not a platform::Window, gives false.
    auto* platformWindow = dynamic_cast<platform::Window*>(window);
    return platformWindow && !platformWindow->isHidden() && platformWindow->isVisible() &&
           DVAApplication::sharedInstance().active();
}

// NaN and infinities become 0 so the state holds only finite numbers; 0.5 stays 0.5.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

} // namespace

platform::Dictionary DVAViewabilityBoxFromRect(const platform::Rect& rect)
{
    // A rectangle with any non-finite part becomes the zero box; the tests show a negative width
    // is normalized, so x 30, width -10 gives left 20, right 30.
    const platform::Rect box = rect.isFinite() ? rect : platform::Rect();
    return {{"top", box.minY()}, {"bottom", box.maxY()}, {"left", box.minX()}, {"right", box.maxX()}};
}

std::unique_ptr<DVAViewabilityMonitor>
DVAViewabilityMonitor::create(platform::View* view, std::optional<std::string> adFormat,
                              std::optional<platform::Dictionary> viewabilityConfiguration)
{
    if (!view)
        return nullptr;
    return std::make_unique<DVAViewabilityMonitor>(*view, std::move(adFormat),
                                                   std::move(viewabilityConfiguration));
}

DVAViewabilityMonitor::DVAViewabilityMonitor(platform::View& view, std::optional<std::string> adFormat,
                                             std::optional<platform::Dictionary> viewabilityConfiguration)
    : m_monitoredView(view), m_adFormat(std::move(adFormat)),
      m_viewabilityConfiguration(std::move(viewabilityConfiguration)), m_viewMonitor(view)
{
    // The view monitor holds this object weakly; being a member, it is destroyed before this
    // object's bases.
    m_viewMonitor.setDelegate(platform::WeakPtr<DVAViewMonitorDelegate>(this));
}

DVAViewabilityMonitor::~DVAViewabilityMonitor() = default;

void DVAViewabilityMonitor::setDelegate(std::weak_ptr<DVAViewabilityMonitoringDelegate> delegate)
{
    MAIN_THREAD_ONLY();
    m_delegate = std::move(delegate);
}

void DVAViewabilityMonitor::sample()
{
    m_viewMonitor.sample();
}

void DVAViewabilityMonitor::startMonitoring()
{
    // The interval is read anew at each start; DVAViewMonitor raises it to its minimum or replaces
    // a non-positive one, and ignores the call while already sampling.
    m_viewMonitor.startMonitoringWithSamplingInterval(DVAViewabilitySamplingInterval());
}

void DVAViewabilityMonitor::stopMonitoring()
{
    m_viewMonitor.stopMonitoring();
}

platform::Rect DVAViewabilityMonitor::monitoredViewVisibleBounds() const
{
    // Reads this object's own copy of the sample, not the view monitor's.
    platform::MutexLocker lock(m_mutex);
    return m_monitoredViewVisibleBounds;
}

bool DVAViewabilityMonitor::monitoredViewVisible() const
{
    platform::MutexLocker lock(m_mutex);
    return m_monitoredViewVisible;
}

void DVAViewabilityMonitor::viewMonitorDidRefresh(DVAViewMonitor& viewMonitor)
{
    {
        // The lock is released before the delegate is called, since the delegate may call the
        // getters that take this same mutex.
        platform::MutexLocker lock(m_mutex);
        m_monitoredViewVisibleBounds = viewMonitor.monitoredViewVisibleBounds();
        m_monitoredViewVisible = viewMonitor.monitoredViewVisible();
    }
    auto delegate = m_delegate.lock();
    // A delegate that was never set also reads as gone here, so sampling stops on the first
    // refresh without one.
    if (!delegate) {
        // Nobody is left to send the state to.
        stopMonitoring();
        return;
    }
    // Last: the delegate may let this monitor go (it is held for the call).
    delegate->viewabilityMonitorDidRefresh(*this);
}

platform::Dictionary
DVAViewabilityMonitor::viewabilityStateWithIDIsMRAIDEnabledUnloaded(uint64_t viewabilityID,
                                                                    bool isMRAIDEnabled, bool unloaded)
{
    MAIN_THREAD_ONLY();
    auto* view = m_monitoredView.get();
    // Converted to the root of the view's tree: window coordinates while attached, the view's own
    // bounds once detached, and the zero rectangle once the view is destroyed.
    const platform::Rect adBox = view ? view->convertRectToView(view->bounds(), nullptr) : platform::Rect();
    auto* window = view ? view->window() : nullptr;
    // Geometry above is current, but visibility and the visible box come from the last sample,
    // which may be older.
    const platform::Rect visibleBounds = monitoredViewVisibleBounds();
    const bool visible = monitoredViewVisible();

    auto& device = DVADevice::sharedInstance();
    // Refreshes the device's changing values before deviceVolume reads them below.
    device.updateDynamicParameters();
    auto& publisherAudio = VEDAderivOvo::sharedInstance();

    platform::Dictionary unit{
        {"adBox", DVAViewabilityBoxFromRect(adBox)},
        {"globalVisibleBox", DVAViewabilityBoxFromRect(visibleBounds)},
        {"viewBox", DVAViewabilityBoxFromRect(window ? window->bounds() : platform::Rect())},
        {"screenDimension", DVAViewabilityBoxFromRect(platform::Screen::main().applicationFrame())},
        {"screenOrientation", static_cast<int64_t>(platform::Application::shared().statusBarOrientation())},
        {"ad_type_mraid", flag(isMRAIDEnabled)},
        {"isSubViewOfVisibleWindow", flag(isShownWindow(window))},
        {"isVisible", flag(visible)},
        {"zevaVersion", kDVASDKVersion},
        {"timestamp", DVAMonotonicMilliseconds()},
        {"hashCode", viewabilityID},
        {"appMuted", publisherAudio.applicationMuted()},
        {"appVolume", finiteOrZero(publisherAudio.clampedApplicationVolume())},
        {"deviceVolume", finiteOrZero(device.audioVolume())},
    };
    // Format, configuration and done reason are added only when present, so their keys are absent
    // otherwise.
    if (m_adFormat)
        unit.set("adFormat", *m_adFormat);
    if (m_viewabilityConfiguration)
        unit.set("viewabilityJSON", *m_viewabilityConfiguration);
    if (unloaded)
        unit.set("doneReasonCode", "u");
    // The one unit is wrapped in a one-element "units" array.
    return {{"units", platform::Array{std::move(unit)}}};
}

} // namespace ads
