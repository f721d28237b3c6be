#pragma once

// Reports the time one ad view is on screen as exposure of its ad unit to the host's app-analytics
// library (DVAAnalytics): exposure begins when the view becomes visible and ends when it no longer is
// or the monitor is finished. Without the analytics bridge nothing is sampled; a monitor that found no
// bridge tries again each time the SDK-core constants arrive (they may switch the bridge on), until it
// has started or is finished. Once finished it never starts again.
//
// Owned by the banner or native ad that shows the view; holds the view weakly. Main thread only (the
// constants notification, posted on any thread, hops there).

#include "ads/display/DVAViewMonitor.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class ObserverToken;
class View;
} // namespace platform

namespace ads {

class DVAAdExposureMonitor final : public platform::Weakable, public DVAViewMonitorDelegate {
public:
    // Null without a view or an ad unit id.
    static std::unique_ptr<DVAAdExposureMonitor> create(platform::View* view,
                                                        const std::optional<std::string>& adUnitID);
    ~DVAAdExposureMonitor();

    const std::string& adUnitID() const { return m_adUnitID; }

    void startMonitoring();
    void finishMonitoring();

    // DVAViewMonitorDelegate.
    void viewMonitorDidRefresh(DVAViewMonitor&) override;

private:
    DVAAdExposureMonitor(platform::View&, std::string adUnitID);

    std::string m_adUnitID;
    platform::WeakPtr<platform::View> m_view;
    std::unique_ptr<DVAViewMonitor> m_viewMonitor;
    std::unique_ptr<platform::ObserverToken> m_constantsObserver;
    bool m_exposureBegan{false};
    bool m_monitoringStarted{false};
};

} // namespace ads
