#pragma once

// The adapter through which a waterfall entry of the SDK's own ad network is served: it loads the ad
// with the SDK's own public ad objects (a banner view, or a ZAR banner view when the entry's ad counts
// impressions by hand; an interstitial; an ad loader for app-install, content and custom-template
// native ads, which it hands on as they are; a rewarded video ad of its own) and relays their delegate events
// to its connector. The requests it loads are rebuilt from the connector and say they are mediated, so
// a mediation response to them is refused and waterfalls never nest. Its class name is also the network
// the SDK's unmediated ads report.
//
// One instance serves one connector (held weakly; the connector owns the adapter) and one ad. It owns
// the ad objects it made until a banner view goes to the connector to be shown (it then keeps a weak
// link to it). Main thread only.

#include "ads/formats/DVAAppEventDelegate.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/DVARewardBasedVideoAd.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/mediation/DVAMAdNetworkAdapter.h"
#include "ads/mediation/DVAMAdapterNativeAd.h"
#include "ads/mediation/DVAMAdapterRegistry.h"
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkAdapter.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeContentAd.h"
#include "ads/native/DVANativeCustomTemplateAd.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakPtr.h"

#include <memory>

namespace ads {

class DVAMAdNetworkConnector;
class DVAMRewardBasedVideoAdNetworkConnector;

class DVAMAdapterDoruvaZuZidAds final : public platform::Weakable,
                                        public DVAMAdNetworkAdapter,
                                        public DVAMRewardBasedVideoAdNetworkAdapter,
                                        public DVABannerViewDelegate,
                                        public DVAAppEventDelegate,
                                        public DVAInterstitialDelegate,
                                        public DVAAdLoaderDelegate,
                                        public DVANativeAppInstallAdLoaderDelegate,
                                        public DVANativeContentAdLoaderDelegate,
                                        public DVANativeCustomTemplateAdLoaderDelegate,
                                        public DVARewardBasedVideoAdDelegate {
public:
    static constexpr const char* kClassName = "DVAMAdapterDoruvaZuZidAds";
    // Its registration: an ad-network adapter that also serves rewarded video.
    static DVAMAdapterClass adapterClass();

    explicit DVAMAdapterDoruvaZuZidAds(std::weak_ptr<DVAMAdNetworkConnector> connector);
    explicit DVAMAdapterDoruvaZuZidAds(std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> connector);
    ~DVAMAdapterDoruvaZuZidAds() override;

    // The banner view it made (null before one, or once the shown one went), its interstitial and its
    // rewarded ad.
    DVABannerView* bannerView() const { return m_bannerView.get(); }
    DVAInterstitial* interstitial() const { return m_interstitial.get(); }
    DVARewardBasedVideoAd* rewardBasedVideoAd() const { return m_rewardBasedVideoAd.get(); }
    DVAAdLoader* adLoader() const { return m_adLoader.get(); }

    // DVAMAdNetworkAdapter.
    void getBannerWithSize(const DVAAdSize& adSize) override;
    void getInterstitial() override;
    void stopBeingDelegate() override;
    void presentInterstitialFromRootViewController(platform::ViewController& rootViewController) override;
    std::optional<bool> handlesUserClicks() const override { return false; }
    std::optional<bool> handlesUserImpressions() const override { return false; }
    // Only the classic kinds: a request for unified or banner ads alone fails.
    bool respondsToGetNativeAdWithAdTypesOptions() const override { return true; }
    void getNativeAdWithAdTypesOptions(
        const std::vector<std::string>& adTypes,
        const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options) override;
    bool respondsToChangeAdSizeTo() const override { return true; }
    void changeAdSizeTo(const DVAAdSize& adSize) override;

    // DVAMRewardBasedVideoAdNetworkAdapter.
    void setUp() override;
    void requestRewardBasedVideoAd() override;
    void
    presentRewardBasedVideoAdWithRootViewController(platform::ViewController& rootViewController) override;
    void stopLoadingRewardBasedVideoAd() override;

    // DVABannerViewDelegate and DVAAppEventDelegate.
    void adViewDidReceiveAd(DVABannerView&) override;
    void adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error& error) override;
    void adViewWillPresentScreen(DVABannerView&) override;
    void adViewWillDismissScreen(DVABannerView&) override;
    void adViewDidDismissScreen(DVABannerView&) override;
    void adViewWillLeaveApplication(DVABannerView&) override;
    void adViewDidReceiveAppEventWithInfo(ZARBannerView&, const std::string& name,
                                          const std::optional<std::string>& info) override;

    // DVAInterstitialDelegate.
    void interstitialDidReceiveAd(DVAInterstitial&) override;
    void interstitialDidFailToReceiveAdWithError(DVAInterstitial&, const platform::Error& error) override;
    void interstitialWillPresentScreen(DVAInterstitial&) override;
    void interstitialWillDismissScreen(DVAInterstitial&) override;
    void interstitialDidDismissScreen(DVAInterstitial&) override;
    void interstitialWillLeaveApplication(DVAInterstitial&) override;
    void interstitialDidReceiveAdClick(DVAInterstitial&) override;

    // DVAAdLoaderDelegate and the native loader delegates.
    void adLoaderDidFailToReceiveAdWithError(DVAAdLoader&, const platform::Error& error) override;
    bool conformsToProtocol(std::string_view protocol) const override;
    // The custom template ids the publisher's loader asked for; none when it asked for none.
    platform::Array nativeCustomTemplateIDsForAdLoader(const DVAAdLoader&) override;
    std::string className() const override { return kClassName; }
    void adLoaderDidReceiveNativeAppInstallAd(DVAAdLoader&,
                                              std::shared_ptr<DVANativeAppInstallAd> ad) override;
    void adLoaderDidReceiveNativeContentAd(DVAAdLoader&, std::shared_ptr<DVANativeContentAd> ad) override;
    void adLoaderDidReceiveNativeCustomTemplateAd(DVAAdLoader&,
                                                  std::shared_ptr<DVANativeCustomTemplateAd> ad) override;

    // DVARewardBasedVideoAdDelegate.
    void rewardBasedVideoAdDidRewardUserWithReward(DVARewardBasedVideoAd&,
                                                   const DVAAdReward& reward) override;
    void rewardBasedVideoAdDidFailToLoadWithError(DVARewardBasedVideoAd&,
                                                  const platform::Error& error) override;
    void rewardBasedVideoAdDidReceiveAd(DVARewardBasedVideoAd&) override;
    void rewardBasedVideoAdDidOpen(DVARewardBasedVideoAd&) override;
    void rewardBasedVideoAdDidStartPlaying(DVARewardBasedVideoAd&) override;
    void rewardBasedVideoAdDidCompletePlaying(DVARewardBasedVideoAd&) override;
    void rewardBasedVideoAdDidClose(DVARewardBasedVideoAd&) override;
    void rewardBasedVideoAdWillLeaveApplication(DVARewardBasedVideoAd&) override;
    void rewardBasedVideoAdDidReceiveAdClick(DVARewardBasedVideoAd&) override;
    void rewardBasedVideoAdMetadataDidChange(DVARewardBasedVideoAd&) override;

private:
    // The banner size for the entry: its inlined ad's "ad_size", else the response's default ad size,
    // else the size asked for.
    DVAAdSize bannerSizeFor(const DVAMAdNetworkConnector& connector, const DVAAdSize& asked) const;
    // Whether the entry's ad wants a ZAR banner (the owner's loader asked for one, or the ad counts
    // impressions by hand).
    bool wantsZARBanner(const DVAMAdNetworkConnector& connector) const;
    void adLoaderDidReceiveNativeAd(std::shared_ptr<DVANativeAd> ad, DVAMAdapterNativeAdKind kind);
    template<typename Call> void tellConnector(Call call);
    template<typename Call> void tellRewardedConnector(Call call);

    std::weak_ptr<DVAMAdNetworkConnector> m_connector;
    std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> m_rewardBasedVideoAdNetworkConnector;
    // The banner until it goes to the connector, and a link to it afterwards.
    std::unique_ptr<DVABannerView> m_ownedBannerView;
    platform::WeakPtr<DVABannerView> m_bannerView;
    std::unique_ptr<DVAInterstitial> m_interstitial;
    std::unique_ptr<DVAAdLoader> m_adLoader;
    std::shared_ptr<DVARewardBasedVideoAd> m_rewardBasedVideoAd;
    std::unique_ptr<platform::ObserverToken> m_manualImpressionObserver;
};

} // namespace ads
