#pragma once

// Lets the page of an ad view switch Viewability updates to that page on and off ("trackViewabilityUnit"
// and "untrackViewabilityUnit"): it asks its observer (the slot that made the ad view) to start with
// the ad-view receiver and tells it when that ends, also when the reporter goes while still reporting.
//
// Owned by its ad view; holds its observer weakly. Main thread only.

#include "ads/core/DVAAdViewViewabilityMonitoring.h"
#include "ads/core/DVADMSGAdView.h"

#include <memory>

namespace ads {

class DVAAdViewViewabilityReporter final : public DVADMSGViewabilityReporting {
public:
    DVAAdViewViewabilityReporter() = default;
    ~DVAAdViewViewabilityReporter();
    DVAAdViewViewabilityReporter(const DVAAdViewViewabilityReporter&) = delete;
    DVAAdViewViewabilityReporter& operator=(const DVAAdViewViewabilityReporter&) = delete;

    void setObserver(std::weak_ptr<DVAAdViewViewabilityMonitoring> observer)
    {
        m_observer = std::move(observer);
    }

    // DVADMSGViewabilityReporting. Reporting is what the observer answers to a start (off with no
    // observer); a stop tells the observer only while reporting.
    bool reporting() const override { return m_reporting; }
    void start() override;
    void stop() override;

private:
    std::weak_ptr<DVAAdViewViewabilityMonitoring> m_observer;
    bool m_reporting{false};
};

} // namespace ads
