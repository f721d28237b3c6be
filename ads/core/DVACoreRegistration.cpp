#include "ads/core/DVACoreRegistration.h"

#include "ads/core/DVASDKCoreController.h"
#include "ads/foundation/DVALogger.h"

namespace ads {

void registerCore(const std::optional<std::string>& adServer,
                  std::function<platform::Dictionary()> plainRequestParameters)
{
    if (!adServer)
        return;
    auto pageURL = DVASDKCoreController::SDKCorePageURLOnServer(*adServer);
    if (pageURL.isError()) {
        DVALogger::sharedInstance().logPublicMessage(DVAFormat(
            "The ad server %@ is not usable: %@", {*adServer, pageURL.error().localizedDescription()}));
        return;
    }
    auto controller = DVASDKCoreController::create(
        {.pageURL = *pageURL, .plainRequestParameters = std::move(plainRequestParameters)});
    DVARegisterSDKCoreCommandRunner(controller);
    DVARegisterSDKCoreAdURLBuilder(controller);
    DVARegisterSDKCoreController(controller);
}

} // namespace ads
