#include "app/AdsStartup.h"

#include "ads/core/DVASDKCorePageController.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVARequestSignal.h"
#include "ads/telemetry/DVAPersistentPinger.h"
#include "app/Console.h"

namespace app {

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
    ads::DVAApplication::registerLaunchObserver();
}

} // namespace app
