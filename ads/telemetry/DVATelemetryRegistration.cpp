/*
 * Registers the shared pinger and a crash-reporter provider with the foundation. Only when an ad
 * server is given does it point CSI reports at the server's /csi and crash reports at its report
 * path.
 */
#include "ads/telemetry/DVATelemetryRegistration.h"

#include "ads/foundation/DVACrashReporterProvider.h"
#include "ads/telemetry/DVACSIConfiguration.h"
#include "ads/telemetry/DVACrashReporter.h"
#include "ads/telemetry/DVAPinger.h"

namespace ads {

namespace {

class CrashReporterProvider final : public DVACrashReporterProvider {
public:
    // The provider's only job is to make the shared crash reporter exist when the foundation asks.
    void makeSharedInstance() override { DVACrashReporter::sharedInstance(); }
};

} // namespace

void registerTelemetry(const std::optional<DVAAdServer>& adServer)
{
    DVARegisterPinger(DVAPinger::sharedInstance());
    DVARegisterCrashReporterProvider(std::make_shared<CrashReporterProvider>());
    if (!adServer)
        return;
    DVACSIConfiguration::setBuiltInServer(adServer->baseURL() + "/csi");
    // A report path the server cannot turn into a URL leaves the report URL as it was.
    if (auto crashReports = adServer->URLForPath(DVACrashReporter::kReportPath); !crashReports.isError())
        DVACrashReporter::setReportURL(crashReports.value());
}

} // namespace ads
