#include "ads/telemetry/DVATelemetryRegistration.h"

#include "ads/telemetry/DVACSIConfiguration.h"
#include "ads/telemetry/DVAPinger.h"

#include <string>

namespace ads {

void registerTelemetry(const std::optional<std::string>& adServer)
{
    DVARegisterPinger(DVAPinger::sharedInstance());
    if (!adServer)
        return;
    std::string server = *adServer;
    while (server.ends_with('/'))
        server.pop_back();
    DVACSIConfiguration::setBuiltInServer(server + "/csi");
}

} // namespace ads
