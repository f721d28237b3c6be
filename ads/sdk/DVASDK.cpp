#include "ads/sdk/DVASDK.h"

#include "ads/core/DVACoreRegistration.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/formats/DVAFormatsRegistration.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/loading/DVALoadingRegistration.h"
#include "ads/loading/DVARequest.h"
#include "ads/telemetry/DVATelemetryRegistration.h"
#include "platform/crypto/CryptoWarmUp.h"
#include "platform/net/NetworkStackWarmUp.h"
#include "platform/runloop/MainThread.h"

namespace ads {

void startSDK(const DVASDKOptions& options)
{
    MAIN_THREAD_ONLY();
    // Once the first frame is up the SDK reaches the network and draws random identifiers; what GIO and
    // OpenSSL make for that the first time is made meanwhile, off the main thread, while the app launches.
    platform::warmUpNetworkStackInBackground();
    platform::warmUpCryptoInBackground();
    registerSDKLibraries(options);
    DVAApplication::registerLaunchObserver();
}

void registerSDKLibraries(const DVASDKOptions& options)
{
    MAIN_THREAD_ONLY();
    registerTelemetry(options.adServer);
    registerCore(options.adServer, [] { return DVARequest().threadSafeParameters(); });
    registerLoading();
    registerDisplay();
    registerFormats();
}

} // namespace ads
