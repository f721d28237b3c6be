#include "ads/telemetry/DVATelemetryRegistration.h"

#include "ads/telemetry/DVAPersistentPinger.h"

namespace ads {

void registerTelemetry()
{
    DVARegisterPinger(DVAPersistentPinger::sharedInstance());
}

} // namespace ads
