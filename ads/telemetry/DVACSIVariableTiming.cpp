/*
 * Each variable subscribes at construction to the application's resign-active notification. If it
 * is still running then, it sets its start to -1, so it never becomes valid even after it ends.
 */
#include "ads/telemetry/DVACSIVariableTiming.h"

#include "platform/ui/Application.h"

namespace ads {

std::shared_ptr<DVACSIVariableTiming> DVACSIVariableTiming::initWithNameStartTime(std::string name,
                                                                                  double start)
{
    return std::make_shared<DVACSIVariableTiming>(PrivateTag{}, std::move(name), start);
}

DVACSIVariableTiming::DVACSIVariableTiming(PrivateTag, std::string name, double start)
    : m_name(std::move(name)), m_start(start),
      m_resignActiveObserver(platform::NotificationCenter::defaultCenter().addObserver(
          platform::ApplicationWillResignActiveNotification, nullptr,
          [this](const platform::Notification&) { resigningActive(); }))
{
}

void DVACSIVariableTiming::resigningActive()
{
    // Length stays at its initial -1 until an end sets it, so a negative length means still
    // running.
    if (length() < 0.0)
        setStart(-1.0);
}

} // namespace ads
