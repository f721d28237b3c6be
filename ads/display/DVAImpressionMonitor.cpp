/*
 * Implements the impression rule. startMonitoring either reports at once or hands the view to a
 * DVAViewMonitor, whose refreshes come back through viewMonitorDidRefresh. Every impression goes
 * through didMonitorImpression, which stops sampling before it tells the delegate.
 */
#include "ads/display/DVAImpressionMonitor.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

namespace ads {

DVAImpressionMonitor::DVAImpressionMonitor(platform::View& view, int64_t impressionDefinition)
    : m_monitoredView(view), m_impressionDefinition(impressionDefinition)
{
}

DVAImpressionMonitor::~DVAImpressionMonitor() = default;

void DVAImpressionMonitor::setDelegate(platform::WeakPtr<DVAImpressionMonitoringDelegate> delegate)
{
    MAIN_THREAD_ONLY();
    m_delegate = delegate;
}

void DVAImpressionMonitor::startMonitoring()
{
    MAIN_THREAD_ONLY();
    switch (m_impressionDefinition) {
    case kImpressionDefinitionLoaded:
        didMonitorImpression();
        return;
    case kImpressionDefinitionVisible:
        startImpressionDefinitionVisible();
        return;
    default:
        // An impression definition this SDK does not know never counts an impression.
        return;
    }
}

void DVAImpressionMonitor::stopMonitoring()
{
    MAIN_THREAD_ONLY();
    if (!m_viewMonitor)
        return;
    // Detaching first means no refresh can arrive during or after the stop. The view monitor
    // object is kept, and afterwards isSampling reads false from it.
    m_viewMonitor->setDelegate(nullptr);
    m_viewMonitor->stopMonitoring();
}

void DVAImpressionMonitor::startImpressionDefinitionVisible()
{
    // A null view monitor ends monitoring with no impression, and isSampling stays false.
    m_viewMonitor = DVAViewMonitor::create(m_monitoredView.get());
    if (!m_viewMonitor)
        return;
    // One sample right away lets a view that is already shown count at once, with no sampling
    // started (the "visible, already shown" test case).
    m_viewMonitor->sample();
    if (m_viewMonitor->monitoredViewVisible()) {
        didMonitorImpression();
        return;
    }
    // Refreshes are only subscribed to once the first sample finds the view hidden.
    m_viewMonitor->setDelegate(platform::WeakPtr<DVAViewMonitorDelegate>(this));
    m_viewMonitor->startMonitoringWithSamplingInterval(DVAViewabilitySamplingInterval());
}

void DVAImpressionMonitor::viewMonitorDidRefresh(DVAViewMonitor& viewMonitor)
{
    // When the delegate is gone, a refresh stops sampling instead of waiting for the view.
    if (!m_delegate) {
        // Nobody is left to count the impression.
        stopMonitoring();
        return;
    }
    if (viewMonitor.monitoredViewVisible())
        didMonitorImpression();
}

void DVAImpressionMonitor::didMonitorImpression()
{
    // Stopping first keeps the impression to one per start.
    stopMonitoring();
    // Last: the delegate may let this monitor go.
    if (auto* delegate = m_delegate.get())
        delegate->impressionMonitorDidMonitorImpression(*this);
}

} // namespace ads
