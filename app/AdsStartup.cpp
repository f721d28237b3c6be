#include "app/AdsStartup.h"

#include "ads/core/DVASDKCorePageController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVARequestSignal.h"
#include "ads/telemetry/DVAPersistentPinger.h"
#include "app/Console.h"
#include "platform/ui/ScreenRenderer.h"

namespace app {

namespace {

// The SDK hands its start at the end of launching to a shim when one is registered; this one runs
// it once the first frame is on screen, so the person sees the app before the SDK does its work.
class AfterFirstFrameShim : public ads::DVAShim {
public:
    void executeForImplementationBlock(int64_t, std::function<void()> block) override
    {
        // The SDK may hand its start over from any thread; frames are the main thread's.
        ads::DVARunOnMainThread(
            [block = std::move(block)]() mutable { platform::ScreenRenderer::performAfterNextFrame(std::move(block)); });
    }
};

} // namespace

ads::DVANeighbours adsNeighbours(const Configuration& configuration)
{
    auto neighbours = ads::DVARegisteredNeighbours();
    neighbours.pinger = ads::DVAPersistentPinger::sharedInstance();
    neighbours.requestSignal = ads::DVACreateRdiimSignalDictionary;
    if (!configuration.adServer)
        return neighbours;
    auto pageURL = ads::DVASDKCorePageController::SDKCorePageURLOnServer(*configuration.adServer);
    if (pageURL.isError()) {
        printLine("The ad server " + *configuration.adServer +
                  " is not usable: " + pageURL.error().localizedDescription());
        return neighbours;
    }
    neighbours.sdkCoreController = ads::DVASDKCorePageController::create(
        {.pageURL = *pageURL, .sdkVersion = ads::DVARequest::sdkVersion()});
    return neighbours;
}

void startAdsSDK(const Configuration& configuration)
{
    ads::DVARegisterNeighbours(adsNeighbours(configuration));
    ads::DVARegisterShim(std::make_shared<AfterFirstFrameShim>());
    ads::DVAApplication::registerLaunchObserver();
}

} // namespace app
