#include "ads/core/DVACoreRegistration.h"

#include "ads/core/DVASDKCorePageController.h"
#include "ads/foundation/DVALogger.h"

namespace ads {

void registerCore(const std::optional<std::string>& adServer)
{
    if (!adServer)
        return;
    auto pageURL = DVASDKCorePageController::SDKCorePageURLOnServer(*adServer);
    if (pageURL.isError()) {
        DVALogger::sharedInstance().logPublicMessage(DVAFormat(
            "The ad server %@ is not usable: %@", {*adServer, pageURL.error().localizedDescription()}));
        return;
    }
    DVARegisterSDKCoreController(DVASDKCorePageController::create({.pageURL = *pageURL}));
}

} // namespace ads
