#include "ads/sdk/DVASDK.h"

#include "ads/core/DVACoreRegistration.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/formats/DVAFormatsRegistration.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/loading/DVALoadingRegistration.h"
#include "ads/telemetry/DVATelemetryRegistration.h"
#include "platform/runloop/MainThread.h"

namespace ads {

void startSDK(const DVASDKOptions& options)
{
    MAIN_THREAD_ONLY();
    registerTelemetry();
    registerCore(options.adServer);
    registerLoading();
    registerDisplay();
    registerFormats();
    DVAApplication::registerLaunchObserver();
}

} // namespace ads
