#pragma once

// A publisher's own ad source in a mediation waterfall (a custom event): a class of the app, registered
// by name in the adapter registry (DVAMAdapterClass::makeCustomEvent) and named by the mediation entry's
// "class_name". The custom-events adapter makes one per entry, asks it for a banner, an interstitial or
// a native ad through the interface of that kind, and hears its answers through the matching delegate.
// A custom event may implement any of the three kinds.
//
// Custom events hold their delegate weakly, are made, asked and answer on the main thread; an error left
// out of a failure counts as an error of the custom event's own, never as a fill.

#include "ads/loading/DVAAdSize.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class View;
class ViewController;
} // namespace platform

namespace ads {

class DVAAdLoaderOptions;
class DVACustomEventBanner;
class DVACustomEventInterstitial;
class DVACustomEventNativeAd;
class DVACustomEventRequest;
class DVAMAdapterNativeAd;

class DVACustomEvent {
public:
    virtual ~DVACustomEvent() = default;
};

class DVACustomEventBannerDelegate {
public:
    // The banner's view, owned from now on by whoever shows it.
    virtual void customEventBannerDidReceiveAd(DVACustomEventBanner&,
                                               std::unique_ptr<platform::View> view) = 0;
    virtual void customEventBannerDidFailAd(DVACustomEventBanner&,
                                            const std::optional<platform::Error>& error) = 0;
    virtual void customEventBannerWasClicked(DVACustomEventBanner&) = 0;
    virtual void customEventBannerWillPresentModal(DVACustomEventBanner&) = 0;
    virtual void customEventBannerWillDismissModal(DVACustomEventBanner&) = 0;
    virtual void customEventBannerDidDismissModal(DVACustomEventBanner&) = 0;
    virtual void customEventBannerWillLeaveApplication(DVACustomEventBanner&) = 0;
    // The older form of a click report; counts as one click.
    virtual void customEventBannerClickDidOccurInAd(DVACustomEventBanner&, platform::View* view) = 0;
    virtual platform::ViewController* viewControllerForPresentingModalView() = 0;

protected:
    ~DVACustomEventBannerDelegate() = default;
};

class DVACustomEventInterstitialDelegate {
public:
    virtual void customEventInterstitialDidReceiveAd(DVACustomEventInterstitial&) = 0;
    virtual void customEventInterstitialDidFailAd(DVACustomEventInterstitial&,
                                                  const std::optional<platform::Error>& error) = 0;
    virtual void customEventInterstitialWasClicked(DVACustomEventInterstitial&) = 0;
    virtual void customEventInterstitialWillPresent(DVACustomEventInterstitial&) = 0;
    virtual void customEventInterstitialWillDismiss(DVACustomEventInterstitial&) = 0;
    virtual void customEventInterstitialDidDismiss(DVACustomEventInterstitial&) = 0;
    virtual void customEventInterstitialWillLeaveApplication(DVACustomEventInterstitial&) = 0;
    // The older form of the received report, which also passed the ad; the ad is not needed, since the
    // custom event presents it itself.
    virtual void customEventInterstitialDidReceiveAd(DVACustomEventInterstitial&,
                                                     const platform::Value& ad) = 0;

protected:
    ~DVACustomEventInterstitialDelegate() = default;
};

class DVACustomEventNativeAdDelegate {
public:
    virtual void customEventNativeAdDidReceiveMediatedNativeAd(DVACustomEventNativeAd&,
                                                               std::shared_ptr<DVAMAdapterNativeAd> ad) = 0;
    virtual void customEventNativeAdDidFailToLoadWithError(DVACustomEventNativeAd&,
                                                           const std::optional<platform::Error>& error) = 0;
    virtual void
    customEventNativeAdDidReceiveMediatedUnifiedNativeAd(DVACustomEventNativeAd&,
                                                         std::shared_ptr<DVAMAdapterNativeAd> ad) = 0;

protected:
    ~DVACustomEventNativeAdDelegate() = default;
};

class DVACustomEventBanner : public virtual DVACustomEvent {
public:
    // The entry's "parameter" and "label", as the server gave them.
    virtual void requestBannerAdParameterLabelRequest(const DVAAdSize& adSize,
                                                      const std::optional<std::string>& parameter,
                                                      const std::optional<std::string>& label,
                                                      const DVACustomEventRequest& request) = 0;
    DVACustomEventBannerDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVACustomEventBannerDelegate> delegate) { m_delegate = delegate; }

private:
    platform::WeakPtr<DVACustomEventBannerDelegate> m_delegate;
};

class DVACustomEventInterstitial : public virtual DVACustomEvent {
public:
    virtual void requestInterstitialAdWithParameterLabelRequest(const std::optional<std::string>& parameter,
                                                                const std::optional<std::string>& label,
                                                                const DVACustomEventRequest& request) = 0;
    virtual void presentFromRootViewController(platform::ViewController& rootViewController) = 0;
    DVACustomEventInterstitialDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVACustomEventInterstitialDelegate> delegate)
    {
        m_delegate = delegate;
    }

private:
    platform::WeakPtr<DVACustomEventInterstitialDelegate> m_delegate;
};

class DVACustomEventNativeAd : public virtual DVACustomEvent {
public:
    virtual void requestNativeAdWithParameterRequestAdTypesOptionsRootViewController(
        const std::optional<std::string>& parameter, const DVACustomEventRequest& request,
        const std::vector<std::string>& adTypes,
        const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options,
        platform::ViewController* rootViewController) = 0;
    // Whether the custom event counts its ads' clicks and impressions itself; no unless it says so.
    virtual bool handlesUserClicks() const { return false; }
    virtual bool handlesUserImpressions() const { return false; }
    DVACustomEventNativeAdDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(platform::WeakPtr<DVACustomEventNativeAdDelegate> delegate) { m_delegate = delegate; }

private:
    platform::WeakPtr<DVACustomEventNativeAdDelegate> m_delegate;
};

} // namespace ads
