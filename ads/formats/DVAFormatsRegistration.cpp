#include "ads/formats/DVAFormatsRegistration.h"

#include "ads/formats/DVAClickThroughOpener.h"
#include "ads/formats/DVAInAppPurchaseTransactionReporter.h"
#include "ads/formats/DVAInterstitialCache.h"
#include "ads/formats/DVARewardBasedVideoAd.h"
#include "ads/formats/DVAStoreKitProductInlineRenderer.h"
#include "ads/formats/DVASystemAlertPresenter.h"
#include "ads/foundation/DVAFormatsEarlyActivities.h"
#include "ads/foundation/DVAThreading.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ads {

namespace {

class EarlyActivities final : public DVAFormatsEarlyActivities {
public:
    // The early activities ask from a global queue; the cache and its slots live on the main thread.
    void makeInterstitialCache() override
    {
        platform::DispatchQueue::main().async([] { DVAInterstitialCache::sharedInstance(); });
    }
    void makeRewardBasedVideoAd() override { DVARewardBasedVideoAd::sharedInstance(); }
};

class ClickThroughOpenerMaker final : public DVAOpenerMaker {
public:
    std::unique_ptr<DVAOpener> makeOpener() override { return std::make_unique<DVAClickThroughOpener>(); }
};

// The early activities and the publisher's switch reach the one reporter of the process, which lives
// on the main thread; the publisher may throw the switch from any thread.
class InAppPurchaseReporting final : public DVAInAppPurchaseReporting {
public:
    bool shouldBeEnabled() override
    {
        return DVAInAppPurchaseTransactionReporter::sharedInstance().shouldBeEnabled();
    }
    void enableReporting() override
    {
        DVAInAppPurchaseTransactionReporter::sharedInstance().enableReporting();
    }
    void disableReporting() override
    {
        DVARunOnMainThread([] { DVAInAppPurchaseTransactionReporter::sharedInstance().disableReporting(); });
    }
};

} // namespace

void registerFormats()
{
    DVARegisterAlertPresenter(std::make_shared<DVASystemAlertPresenter>());
    DVARegisterOpenerMaker(std::make_shared<ClickThroughOpenerMaker>());
    DVARegisterFormatsEarlyActivities(std::make_shared<EarlyActivities>());
    DVARegisterInAppPurchaseReporting(std::make_shared<InAppPurchaseReporting>());
    DVARegisterStoreKitProductInlineRendererMaker(
        std::make_shared<DVAStoreKitProductInlineRendererFactory>());
}

} // namespace ads
