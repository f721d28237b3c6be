#pragma once

// The process-wide set of click trackers: every tracking URL of an ad (clicks, impressions, the
// tracking message of an ad's page, mediation events) is pinged through one DVAClickTracker, which the
// collection keeps until the main-queue turn after its tracking ended.
//
// sharedInstance() lives for the process; tests make their own. Main thread only.

#include "ads/telemetry/DVAClickTracker.h"
#include "ads/telemetry/DVAMediationURLExpander.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVAClickTrackerCollection final : public platform::Weakable, public DVAClickTrackerDelegate {
public:
    static DVAClickTrackerCollection& sharedInstance();

    DVAClickTrackerCollection() = default;
    ~DVAClickTrackerCollection() override;

    // Tracks each element that is a URL, or a string that parses as one; skips the rest.
    void trackURLs(const platform::Array& URLs);
    void trackURLs(const std::vector<platform::URL>& URLs);
    void trackURL(const platform::URL& url);
    // Expands each template that is a string (or, with no list at all, the default template) and
    // tracks the URL; each template takes the next request sequence number.
    void trackMediationURLsFromTemplates(const std::optional<platform::Array>& templates,
                                         const std::optional<std::string>& defaultTemplate,
                                         const DVAMediationTrackingValues& values);

    size_t trackerCount() const { return m_trackers.size(); }

    // DVAClickTrackerDelegate.
    void trackerDidFinishTracking(DVAClickTracker&) override;

private:
    void cleanupTrackers();

    std::vector<std::unique_ptr<DVAClickTracker>> m_trackers;
};

} // namespace ads
