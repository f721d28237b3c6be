#include "ads/telemetry/DVATelemetryRegistration.h"

#include "ads/telemetry/DVAPinger.h"

namespace ads {

void registerTelemetry()
{
    DVARegisterPinger(DVAPinger::sharedInstance());
}

} // namespace ads
