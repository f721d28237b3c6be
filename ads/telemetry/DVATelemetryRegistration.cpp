#include "ads/telemetry/DVATelemetryRegistration.h"

#include "ads/foundation/DVACrashReporterProvider.h"
#include "ads/telemetry/DVACSIConfiguration.h"
#include "ads/telemetry/DVACrashReporter.h"
#include "ads/telemetry/DVAPinger.h"

#include <string>

namespace ads {

namespace {

class CrashReporterProvider final : public DVACrashReporterProvider {
public:
    void makeSharedInstance() override { DVACrashReporter::sharedInstance(); }
};

} // namespace

void registerTelemetry(const std::optional<std::string>& adServer)
{
    DVARegisterPinger(DVAPinger::sharedInstance());
    DVARegisterCrashReporterProvider(std::make_shared<CrashReporterProvider>());
    if (!adServer)
        return;
    std::string server = *adServer;
    while (server.ends_with('/'))
        server.pop_back();
    DVACSIConfiguration::setBuiltInServer(server + "/csi");
    if (auto crashReports = platform::URL::parse(server + DVACrashReporter::kReportPath);
        !crashReports.isError())
        DVACrashReporter::setReportURL(crashReports.value());
}

} // namespace ads
