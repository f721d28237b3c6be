#include "ads/core/DVACoreRegistration.h"

#include "ads/core/DVAClickURLTracking.h"
#include "ads/core/DVASDKCoreController.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"

namespace ads {

namespace {

// The tracking URLs the creative's messages name go to the shared click trackers.
class ClickURLTracking final : public DVAClickURLTracking {
public:
    void trackURL(const platform::URL& url) override
    {
        DVARunOnMainThread([url] { DVAClickTrackerCollection::sharedInstance().trackURL(url); });
    }
};

} // namespace

void registerCore(const std::optional<DVAAdServer>& adServer,
                  std::function<platform::Dictionary()> plainRequestParameters)
{
    DVARegisterClickURLTracking(std::make_shared<ClickURLTracking>());
    if (!adServer)
        return;
    auto pageURL = DVASDKCoreController::SDKCorePageURLOnServer(*adServer);
    if (pageURL.isError()) {
        DVALogger::sharedInstance().logPublicMessage(
            DVAFormat("The ad server %@ has no core page: %@",
                      {adServer->baseURL(), pageURL.error().localizedDescription()}));
        return;
    }
    auto controller = DVASDKCoreController::create(
        {.pageURL = *pageURL, .plainRequestParameters = std::move(plainRequestParameters)});
    DVARegisterSDKCoreCommandRunner(controller);
    DVARegisterSDKCoreAdURLBuilder(controller);
    DVARegisterSDKCoreController(controller);
}

} // namespace ads
