/*
 * Implements the exposure monitor. Creating one needs a view and an ad unit. Each constants
 * notification retries startMonitoring on the main thread. Once started, a view monitor samples
 * visibility at the Viewability sampling interval, and each change of visibility becomes a begin
 * or an end of exposure sent to the analytics bridge.
 */
#include "ads/display/DVAAdExposureMonitor.h"

#include "ads/core/DVASDKCoreConstants.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

namespace ads {

std::unique_ptr<DVAAdExposureMonitor> DVAAdExposureMonitor::create(platform::View* view,
                                                                   const std::optional<std::string>& adUnitID)
{
    if (!view || !adUnitID)
        return nullptr;
    return std::unique_ptr<DVAAdExposureMonitor>(new DVAAdExposureMonitor(*view, *adUnitID));
}

DVAAdExposureMonitor::DVAAdExposureMonitor(platform::View& view, std::string adUnitID)
    : m_adUnitID(std::move(adUnitID)), m_view(&view)
{
    MAIN_THREAD_ONLY();
    m_constantsObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVASDKCoreDidUpdateConstantsNotification, nullptr,
        [self = platform::makeWeakPtr(*this)](const platform::Notification&) {
            DVARunOnMainThread([self] {
                if (self)
                    self->startMonitoring();
            });
        });
}

DVAAdExposureMonitor::~DVAAdExposureMonitor()
{
    // The observer is dropped first, so no further restarts are queued while the view monitor
    // stops.
    m_constantsObserver.reset();
    if (m_viewMonitor)
        m_viewMonitor->stopMonitoring();
}

void DVAAdExposureMonitor::startMonitoring()
{
    MAIN_THREAD_ONLY();
    // Returns early once started or finished, when the view is gone, or when there is no bridge;
    // the constants notification retries only that last case.
    if (m_monitoringStarted || !m_view || !DVAAnalytics::sharedInstance())
        return;
    m_viewMonitor = DVAViewMonitor::create(m_view.get());
    m_viewMonitor->setDelegate(this);
    m_viewMonitor->startMonitoringWithSamplingInterval(DVAViewabilitySamplingInterval());
    m_monitoringStarted = true;
}

void DVAAdExposureMonitor::finishMonitoring()
{
    MAIN_THREAD_ONLY();
    // Without the observer, later constants no longer call startMonitoring.
    m_constantsObserver.reset();
    // Finished for good: a later start finds monitoring already begun.
    m_monitoringStarted = true;
    if (m_viewMonitor) {
        m_viewMonitor->stopMonitoring();
        m_viewMonitor->setDelegate(nullptr);
        m_viewMonitor.reset();
    }
    auto* analytics = DVAAnalytics::sharedInstance();
    // An exposure is ended only if one was begun, so finishing a monitor whose view was never
    // visible reports nothing.
    if (analytics && m_exposureBegan)
        analytics->endAdUnitExposure(m_adUnitID);
    m_exposureBegan = false;
}

void DVAAdExposureMonitor::viewMonitorDidRefresh(DVAViewMonitor& viewMonitor)
{
    MAIN_THREAD_ONLY();
    auto* analytics = DVAAnalytics::sharedInstance();
    if (!analytics)
        return;
    bool visible = viewMonitor.monitoredViewVisible();
    // Only changes are reported. A hidden view that turns visible begins exposure once, and later
    // visible samples do nothing.
    if (visible == m_exposureBegan)
        return;
    if (visible)
        analytics->beginAdUnitExposure(m_adUnitID);
    else
        analytics->endAdUnitExposure(m_adUnitID);
    m_exposureBegan = visible;
}

} // namespace ads
