#pragma once

// Keeps the last sample of one ad's view (on a DVAViewMonitor) and builds from it the Viewability
// state the Viewability script is sent: where the ad is on the screen, how much of it shows, the
// screen, and the audio state.
//
// Made for the slot through DVASlotDisplayMaker and owned by it; holds its view and its delegate
// weakly and stops sampling once either goes away. Main thread only, except that the last sample may be read
// from any thread.

#include "ads/display/DVAViewMonitor.h"
#include "ads/loading/DVAViewabilityMonitoring.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

// {"top": min y, "bottom": max y, "left": min x, "right": max x}; a rectangle that is not finite
// gives the zero box.
platform::Dictionary DVAViewabilityBoxFromRect(const platform::Rect& rect);

class DVAViewabilityMonitor final : public platform::Weakable,
                                    public DVAViewabilityMonitoring,
                                    public DVAViewMonitorDelegate {
public:
    // Null for a null view. The format names the kind of ad ("banner_mb", ...); the configuration is
    // the ad response's, passed through to the state.
    static std::unique_ptr<DVAViewabilityMonitor>
    create(platform::View* view, std::optional<std::string> adFormat,
           std::optional<platform::Dictionary> viewabilityConfiguration);
    DVAViewabilityMonitor(platform::View& view, std::optional<std::string> adFormat,
                          std::optional<platform::Dictionary> viewabilityConfiguration);
    ~DVAViewabilityMonitor() override;

    bool isMonitoring() const { return m_viewMonitor.isMonitoring(); }
    platform::Rect monitoredViewVisibleBounds() const;
    bool monitoredViewVisible() const;

    // DVAViewabilityMonitoring. The unit's keys are those the Viewability script reads.
    platform::View* monitoredView() const override { return m_monitoredView.get(); }
    void setDelegate(std::weak_ptr<DVAViewabilityMonitoringDelegate> delegate) override;
    void sample() override;
    void startMonitoring() override;
    void stopMonitoring() override;
    platform::Dictionary viewabilityStateWithIDIsMRAIDEnabledUnloaded(uint64_t viewabilityID,
                                                                      bool isMRAIDEnabled,
                                                                      bool unloaded) override;

    // DVAViewMonitorDelegate.
    void viewMonitorDidRefresh(DVAViewMonitor&) override;

private:
    platform::WeakPtr<platform::View> m_monitoredView;
    std::weak_ptr<DVAViewabilityMonitoringDelegate> m_delegate;
    const std::optional<std::string> m_adFormat;
    const std::optional<platform::Dictionary> m_viewabilityConfiguration;
    DVAViewMonitor m_viewMonitor;

    mutable platform::Mutex m_mutex;
    platform::Rect m_monitoredViewVisibleBounds GUARDED_BY(m_mutex);
    bool m_monitoredViewVisible GUARDED_BY(m_mutex){false};
};

} // namespace ads
