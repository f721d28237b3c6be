/*
 * trackURL() forgets earlier tracking, opens a background task and pings the URL through the
 * shared pinger, with completion on the main queue. The completion reaches URLTrackingDidEnd()
 * through a weak pointer, so a destroyed tracker is skipped. The background task ends on reset, on
 * the first completion, on expiration or on destruction, whichever comes first.
 */
#include "ads/telemetry/DVAClickTracker.h"

#include "ads/telemetry/DVAPinger.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

DVAClickTracker::~DVAClickTracker()
{
    endBackgroundTask();
}

void DVAClickTracker::trackURL(const std::optional<platform::URL>& url)
{
    MAIN_THREAD_ONLY();
    // beginBackgroundTask() overwrites the stored id, so an earlier task must be ended first or it
    // would never end.
    reset();
    if (!url)
        return;
    beginBackgroundTask();
    DVAPinger::sharedInstance()->pingURLString(
        url->absoluteString(), platform::DispatchQueue::main().shared_from_this(),
        [self = platform::makeWeakPtr(*this), url = *url](bool success) {
            if (self)
                self->URLTrackingDidEnd(url, success);
        });
}

void DVAClickTracker::reset()
{
    MAIN_THREAD_ONLY();
    m_hasTracked = false;
    endBackgroundTask();
}

void DVAClickTracker::URLTrackingDidEnd(const platform::URL&, bool)
{
    MAIN_THREAD_ONLY();
    if (m_hasTracked)
        return;
    m_hasTracked = true;
    // The delegate may destroy this tracker; the weak pointer, taken before the call, shows
    // whether members can still be touched.
    auto self = platform::makeWeakPtr(*this);
    if (auto* delegate = m_delegate.get())
        delegate->trackerDidFinishTracking(*this);
    if (self)
        endBackgroundTask();
}

void DVAClickTracker::beginBackgroundTask()
{
    m_backgroundTaskID = platform::Application::shared().beginBackgroundTaskWithExpirationHandler(
        [self = platform::makeWeakPtr(*this)] {
            if (self)
                self->reset();
        });
}

void DVAClickTracker::endBackgroundTask()
{
    // This early return makes ending idempotent, since the destructor, reset() and a completion
    // can each get here.
    if (m_backgroundTaskID == platform::Application::invalidBackgroundTask)
        return;
    platform::Application::shared().endBackgroundTask(m_backgroundTaskID);
    m_backgroundTaskID = platform::Application::invalidBackgroundTask;
}

} // namespace ads
