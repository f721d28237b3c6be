#include "ads/sdk/DVASDK.h"

#include "ads/core/DVACoreRegistration.h"
#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/display/DVADisplayRegistration.h"
#include "ads/formats/DVAFormatsRegistration.h"
#include "ads/foundation/DVAAdServer.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVALogger.h"
#include "ads/loading/DVALoadingRegistration.h"
#include "ads/loading/DVARequest.h"
#include "ads/mediation/DVAMediationRegistration.h"
#include "ads/native/DVANativeRegistration.h"
#include "ads/telemetry/DVATelemetryRegistration.h"
#include "ads/video/DVAVideoRegistration.h"
#include "platform/crypto/CryptoWarmUp.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NetworkStackWarmUp.h"
#include "platform/runloop/MainThread.h"

namespace ads {

void startSDK(const DVASDKOptions& options)
{
    MAIN_THREAD_ONLY();
    // Once the first frame is up the SDK reaches the network, hashes and loads its core page; what GIO
    // and OpenSSL make for that the first time, and the MRAID scripts the page is given, are made
    // meanwhile, off the main thread, while the app launches: the SDK's first tasks after the first frame
    // hash, and would set OpenSSL up on the main thread. libsoup, TLS and its certificates wait for the
    // early activities, after the first frame. The worker threads its queues run on are started
    // meanwhile too, instead of by the main thread as its first tasks are posted.
    platform::DispatchQueue::startWorkersInBackground();
    platform::warmUpNetworkStackInBackground();
    platform::warmUpCryptoInBackground();
    DVAMRAIDInterceptor::prepareImplementationScriptsInBackground();
    registerSDKLibraries(options);
    DVAApplication::registerLaunchObserver();
}

namespace {

// The ad server the libraries share, checked once; none when the option names none or one that is
// not usable, which the log says.
std::optional<DVAAdServer> usableAdServer(const std::optional<std::string>& option)
{
    if (!option)
        return std::nullopt;
    auto server = DVAAdServer::parse(*option);
    if (server.isError()) {
        DVALogger::sharedInstance().logPublicMessage(DVAFormat(
            "The ad server %@ is not usable: %@", {*option, server.error().localizedDescription()}));
        return std::nullopt;
    }
    return server.releaseValue();
}

} // namespace

void registerSDKLibraries(const DVASDKOptions& options)
{
    MAIN_THREAD_ONLY();
    auto adServer = usableAdServer(options.adServer);
    registerTelemetry(adServer);
    registerCore(adServer, [] { return DVARequest().threadSafeParameters(); });
    registerLoading();
    registerDisplay();
    registerFormats();
    registerNative();
    registerMediation(adServer);
    registerVideo();
}

} // namespace ads
