#include "ads/core/DVAAdViewViewabilityReporter.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

constexpr auto kAdViewReceiver = static_cast<uint64_t>(DVAViewabilityReceiver::AdView);

} // namespace

DVAAdViewViewabilityReporter::~DVAAdViewViewabilityReporter()
{
    if (!m_reporting)
        return;
    // The ad view is going away, perhaps from inside the observer's own call: tell it afterwards.
    platform::DispatchQueue::main().async([observer = m_observer] {
        if (auto live = observer.lock())
            live->viewabilityMonitoringDidStop(kAdViewReceiver);
    });
}

void DVAAdViewViewabilityReporter::start()
{
    MAIN_THREAD_ONLY();
    auto observer = m_observer.lock();
    m_reporting = observer && observer->viewabilityMonitoringStarted(kAdViewReceiver);
}

void DVAAdViewViewabilityReporter::stop()
{
    MAIN_THREAD_ONLY();
    if (!m_reporting)
        return;
    // Off before the call: the observer may let the ad view, and this reporter, go.
    m_reporting = false;
    if (auto observer = m_observer.lock())
        observer->viewabilityMonitoringDidStop(kAdViewReceiver);
}

} // namespace ads
