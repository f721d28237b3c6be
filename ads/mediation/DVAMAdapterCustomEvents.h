#pragma once

// The SDK's adapter for a publisher's custom events: a mediation entry whose adapter is
// "DVAMAdapterCustomEvents" names, in its credentials' "class_name", a custom-event class the app
// registered (registerCustomEventClass); the adapter makes one, asks it for the entry's kind of ad with
// the entry's "parameter" and "label", and turns its answers into the connector's. Names that are not
// registered, or classes that serve another kind, fail the entry with texts that say so.
//
// Owned by its connector, which it holds weakly; owns the custom event it made. Main thread only.

#include "ads/mediation/DVACustomEvent.h"
#include "ads/mediation/DVAMAdNetworkAdapter.h"
#include "ads/mediation/DVAMAdapterRegistry.h"
#include "platform/foundation/WeakPtr.h"

#include <functional>
#include <memory>
#include <string>

namespace ads {

class DVAMAdNetworkConnector;
class DVAMAdNetworkConnectorNativeAd;

class DVAMAdapterCustomEvents final : public platform::Weakable,
                                      public DVAMAdNetworkAdapter,
                                      public DVACustomEventBannerDelegate,
                                      public DVACustomEventInterstitialDelegate,
                                      public DVACustomEventNativeAdDelegate {
public:
    static constexpr const char* kClassName = "DVAMAdapterCustomEvents";
    // The domain of the adapter's own failures (all of code 1).
    static constexpr const char* kErrorDomain = "ad_mediation";

    // The adapter's registration.
    static DVAMAdapterClass adapterClass();
    // Registers a publisher's custom-event class under its name; the factory makes one instance per
    // mediation entry that names it.
    static void registerCustomEventClass(std::string name,
                                         std::function<std::unique_ptr<DVACustomEvent>()> factory);

    explicit DVAMAdapterCustomEvents(std::weak_ptr<DVAMAdNetworkConnector> connector);
    ~DVAMAdapterCustomEvents() override;

    // DVAMAdNetworkAdapter.
    void getBannerWithSize(const DVAAdSize& adSize) override;
    void getInterstitial() override;
    // Detaches the banner and interstitial custom events; a native one keeps telling the adapter.
    void stopBeingDelegate() override;
    void presentInterstitialFromRootViewController(platform::ViewController& rootViewController) override;
    bool respondsToGetNativeAdWithAdTypesOptions() const override { return true; }
    void getNativeAdWithAdTypesOptions(
        const std::vector<std::string>& adTypes,
        const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options) override;
    // The native custom event's answers; no without one.
    std::optional<bool> handlesUserClicks() const override;
    std::optional<bool> handlesUserImpressions() const override;

    // DVACustomEventBannerDelegate.
    void customEventBannerDidReceiveAd(DVACustomEventBanner&, std::unique_ptr<platform::View> view) override;
    void customEventBannerDidFailAd(DVACustomEventBanner&,
                                    const std::optional<platform::Error>& error) override;
    void customEventBannerWasClicked(DVACustomEventBanner&) override;
    void customEventBannerWillPresentModal(DVACustomEventBanner&) override;
    void customEventBannerWillDismissModal(DVACustomEventBanner&) override;
    void customEventBannerDidDismissModal(DVACustomEventBanner&) override;
    void customEventBannerWillLeaveApplication(DVACustomEventBanner&) override;
    void customEventBannerClickDidOccurInAd(DVACustomEventBanner&, platform::View*) override;
    platform::ViewController* viewControllerForPresentingModalView() override;

    // DVACustomEventInterstitialDelegate.
    void customEventInterstitialDidReceiveAd(DVACustomEventInterstitial&) override;
    void customEventInterstitialDidFailAd(DVACustomEventInterstitial&,
                                          const std::optional<platform::Error>& error) override;
    void customEventInterstitialWasClicked(DVACustomEventInterstitial&) override;
    void customEventInterstitialWillPresent(DVACustomEventInterstitial&) override;
    void customEventInterstitialWillDismiss(DVACustomEventInterstitial&) override;
    void customEventInterstitialDidDismiss(DVACustomEventInterstitial&) override;
    void customEventInterstitialWillLeaveApplication(DVACustomEventInterstitial&) override;
    void customEventInterstitialDidReceiveAd(DVACustomEventInterstitial&, const platform::Value&) override;

    // DVACustomEventNativeAdDelegate: a native ad reaches only a native connector.
    void customEventNativeAdDidReceiveMediatedNativeAd(DVACustomEventNativeAd&,
                                                       std::shared_ptr<DVAMAdapterNativeAd> ad) override;
    void customEventNativeAdDidFailToLoadWithError(DVACustomEventNativeAd&,
                                                   const std::optional<platform::Error>& error) override;
    void
    customEventNativeAdDidReceiveMediatedUnifiedNativeAd(DVACustomEventNativeAd&,
                                                         std::shared_ptr<DVAMAdapterNativeAd> ad) override;

private:
    // The custom event the entry names, or a failure told to the connector (null then).
    std::unique_ptr<DVACustomEvent> makeCustomEvent(std::string& className);
    void fail(const std::string& message, bool alsoLog);
    void failWithCustomEventError(const std::optional<platform::Error>& error);
    template<typename Call> void withConnector(Call call);
    using NativeAdDelivery = void (DVAMAdNetworkConnectorNativeAd::*)(DVAMAdNetworkAdapter&,
                                                                      std::shared_ptr<DVAMAdapterNativeAd>);
    void forwardNativeAd(std::shared_ptr<DVAMAdapterNativeAd> ad, NativeAdDelivery delivery);

    std::weak_ptr<DVAMAdNetworkConnector> m_connector;
    std::unique_ptr<DVACustomEventBanner> m_customEventBanner;
    std::unique_ptr<DVACustomEventInterstitial> m_customEventInterstitial;
    std::unique_ptr<DVACustomEventNativeAd> m_customEventNativeAd;
};

} // namespace ads
