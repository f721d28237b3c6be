#pragma once

// Decides the moment an ad counts as seen, by the impression definition of its ad response: 0 as soon
// as monitoring starts (the ad has loaded), 1 the first time any of its view shows (sampled at the
// SDK's Viewability interval), any other definition never. Tells its delegate once per start, then
// stops sampling.
//
// Made for the slot through DVASlotDisplayMaker and owned by it; holds its view and its
// delegate weakly and stops once either goes away. Main thread only.

#include "ads/display/DVAViewMonitor.h"
#include "ads/loading/DVAImpressionMonitoring.h"

#include <cstdint>
#include <memory>

namespace ads {

class DVAImpressionMonitor final : public platform::Weakable,
                                   public DVAImpressionMonitoring,
                                   public DVAViewMonitorDelegate {
public:
    static constexpr int64_t kImpressionDefinitionLoaded = 0;
    static constexpr int64_t kImpressionDefinitionVisible = 1;

    DVAImpressionMonitor(platform::View& view, int64_t impressionDefinition);
    ~DVAImpressionMonitor() override;

    // Whether it is waiting for the view to show.
    bool isSampling() const { return m_viewMonitor && m_viewMonitor->isMonitoring(); }

    // DVAImpressionMonitoring.
    void setDelegate(platform::WeakPtr<DVAImpressionMonitoringDelegate> delegate) override;
    void startMonitoring() override;
    void stopMonitoring();

    // DVAViewMonitorDelegate.
    void viewMonitorDidRefresh(DVAViewMonitor&) override;

private:
    void startImpressionDefinitionVisible();
    void didMonitorImpression();

    platform::WeakPtr<platform::View> m_monitoredView;
    const int64_t m_impressionDefinition;
    std::unique_ptr<DVAViewMonitor> m_viewMonitor;
    platform::WeakPtr<DVAImpressionMonitoringDelegate> m_delegate;
};

} // namespace ads
