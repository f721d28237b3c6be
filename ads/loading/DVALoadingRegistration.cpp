/*
 * Supplies the loading library's implementations to the foundation: a request signal provider that
 * builds the signal dictionary each time it is asked, and an ad tracking object that hands click
 * URLs to the click tracker collection on the main thread, debug data to the debug signal, single
 * URLs to the pinger and notifications to the SDK core controller when one is registered.
 * registerLoading installs these, the slot ad fetcher and VEDAderivOvo's publisher audio in one
 * call.
 */
#include "ads/loading/DVALoadingRegistration.h"

#include "ads/core/DVASDKCoreController.h"
#include "ads/foundation/DVARequestSignalProvider.h"
#include "ads/foundation/DVAThreading.h"
#include "ads/loading/DVAAdFetcher.h"
#include "ads/loading/DVAAdTracking.h"
#include "ads/loading/DVARequestSignal.h"
#include "ads/loading/DVASlotAdFetcher.h"
#include "ads/loading/VEDAderivOvo.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"
#include "ads/telemetry/DVADebugSignal.h"
#include "ads/telemetry/DVAPinger.h"

namespace ads {

namespace {

class RequestSignalProvider final : public DVARequestSignalProvider {
public:
    std::optional<platform::Dictionary> requestSignalDictionary() override
    {
        return DVACreateRdiimSignalDictionary();
    }
};

// An ad's reports go to the click trackers, the pinger and the SDK-core page.
class AdTracking final : public DVAAdTracking {
public:
    // The lambda captures the vector by value, so the URLs outlive the caller's vector when the
    // work runs later on the main thread.
    void trackURLs(const std::vector<platform::URL>& urls) override
    {
        DVARunOnMainThread([urls] { DVAClickTrackerCollection::sharedInstance().trackURLs(urls); });
    }
    void sendDebugSignal(const std::string& adSlotPath, const std::string& debugData) override
    {
        // An empty slot path is sent as no path at all rather than as an empty string.
        DVASendDebugSignal(adSlotPath.empty() ? std::nullopt : std::optional(adSlotPath), debugData);
    }
    void pingURLString(const std::string& urlString) override
    {
        DVAPinger::sharedInstance()->pingURLString(urlString, nullptr, nullptr);
    }
    void postJavaScriptNotificationUserInfo(const std::string& name,
                                            const platform::Dictionary& userInfo) override
    {
        // Nothing to tell when the SDK runs without its core page.
        if (auto controller = DVARegisteredSDKCoreController())
            controller->postJavaScriptNotificationUserInfo(name, userInfo);
    }
};

} // namespace

// Each step registers one piece; the test checks afterwards that DVARegisteredAdTracking returns
// an object.
void registerLoading()
{
    DVARegisterRequestSignalProvider(std::make_shared<RequestSignalProvider>());
    DVARegisterSlotAdFetcher(DVACreateSlotAdFetcher());
    DVARegisterAdTracking(std::make_shared<AdTracking>());
    VEDAderivOvo::registerPublisherAudio();
}

} // namespace ads
