#pragma once

// Pings one tracking URL (a click, an impression, a mediation event) through the pinger inside a
// background task of the application, so a ping started just before the app leaves the foreground
// can still finish. The outcome is not looked at: a failed tracking ping is not retried. The delegate
// hears once that tracking ended.
//
// Owned by DVAClickTrackerCollection; the delegate is held weakly. Main thread only.

#include "platform/foundation/URL.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Application.h"

#include <optional>

namespace ads {

class DVAClickTracker;

class DVAClickTrackerDelegate {
public:
    virtual void trackerDidFinishTracking(DVAClickTracker&) = 0;

protected:
    ~DVAClickTrackerDelegate() = default;
};

class DVAClickTracker final : public platform::Weakable {
public:
    DVAClickTracker() = default;
    ~DVAClickTracker() override;

    DVAClickTrackerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVAClickTrackerDelegate> delegate) { m_delegate = delegate; }

    // Starts over: any earlier tracking is forgotten. Without a URL nothing is pinged and the delegate
    // hears nothing.
    void trackURL(const std::optional<platform::URL>& url);
    // Forgets the tracking under way and ends its background task.
    void reset();
    // The first call after trackURL() ends tracking; later ones do nothing.
    void URLTrackingDidEnd(const platform::URL& url, bool success);
    bool hasTracked() const { return m_hasTracked; }
    platform::Application::BackgroundTaskIdentifier backgroundTaskID() const { return m_backgroundTaskID; }

private:
    void beginBackgroundTask();
    void endBackgroundTask();

    platform::Application::BackgroundTaskIdentifier m_backgroundTaskID{
        platform::Application::invalidBackgroundTask};
    bool m_hasTracked{false};
    platform::WeakPtr<DVAClickTrackerDelegate> m_delegate;
};

} // namespace ads
