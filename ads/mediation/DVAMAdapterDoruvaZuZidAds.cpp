/*
 * Turns each connector request into a load on a newly made SDK ad object, using a request rebuilt
 * from the connector by DVARequestWithMediationAdRequest, then relays that object's delegate
 * callbacks to the connector this instance was built with. Every relay goes through tellConnector
 * or tellRewardedConnector. These lock the weak connector and drop the event when the connector is
 * gone. A banner stays in m_ownedBannerView until its first ad, then moves to the connector,
 * leaving only the weak m_bannerView. Replacing an interstitial or rewarded ad first clears the
 * old object's delegate, and stopBeingDelegate, which the destructor runs, detaches the rest.
 */
#include "ads/mediation/DVAMAdapterDoruvaZuZidAds.h"

#include "ads/formats/ZARBannerView.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAdLoaderOptions.h"
#include "ads/loading/DVAAdSize.h"
#include "ads/loading/DVASlot.h"
#include "ads/mediation/DVAMAdNetworkConnector.h"
#include "ads/mediation/DVAMAdNetworkConnectorNativeAd.h"
#include "ads/mediation/DVAMMediationRequest.h"
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkConnector.h"
#include "ads/mediation/DVAMediatedNativeAd.h"
#include "ads/native/DVAAdTypeRegistry.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ViewController.h"

namespace ads {

namespace {

// True only when both dimensions are zero, so a size such as 320x0 still counts as set;
// bannerSizeFor treats a zero size as having no usable size.
bool isZeroSize(const platform::Size& size)
{
    return size.width == 0 && size.height == 0;
}

} // namespace

DVAMAdapterClass DVAMAdapterDoruvaZuZidAds::adapterClass()
{
    // Both factories build the same class, and the constructor they pick decides which connector
    // is set. An instance made for banners, interstitials and native ads never reports to a
    // rewarded connector, and the reverse also holds.
    return {.name = kClassName,
            .adapterVersion = DVARequest::sdkVersion(),
            .networkExtrasClassName = DVAExtras::kClassName,
            .makeAdapter =
                [](std::weak_ptr<DVAMAdNetworkConnector> connector) {
                    return std::unique_ptr<DVAMAdNetworkAdapter>(
                        std::make_unique<DVAMAdapterDoruvaZuZidAds>(std::move(connector)));
                },
            .makeRewardBasedVideoAdapter =
                [](std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> connector) {
                    return std::unique_ptr<DVAMRewardBasedVideoAdNetworkAdapter>(
                        std::make_unique<DVAMAdapterDoruvaZuZidAds>(std::move(connector)));
                }};
}

// Only m_connector is set, so tellRewardedConnector does nothing on this instance.
DVAMAdapterDoruvaZuZidAds::DVAMAdapterDoruvaZuZidAds(std::weak_ptr<DVAMAdNetworkConnector> connector)
    : m_connector(std::move(connector))
{
}

// Only the rewarded connector is set, so the banner, interstitial and native entry points return
// early and tellConnector does nothing.
DVAMAdapterDoruvaZuZidAds::DVAMAdapterDoruvaZuZidAds(
    std::weak_ptr<DVAMRewardBasedVideoAdNetworkConnector> connector)
    : m_rewardBasedVideoAdNetworkConnector(std::move(connector))
{
}

DVAMAdapterDoruvaZuZidAds::~DVAMAdapterDoruvaZuZidAds()
{
    // Detaching here matters most for a banner already handed to the connector. That view outlives
    // the adapter and would otherwise still call back into it.
    stopBeingDelegate();
}

template<typename Call> void DVAMAdapterDoruvaZuZidAds::tellConnector(Call call)
{
    // The connector is locked per event, and the strong pointer keeps it alive for the call's
    // duration. Once the connector is destroyed, events simply vanish.
    if (auto connector = m_connector.lock())
        call(*connector);
}

template<typename Call> void DVAMAdapterDoruvaZuZidAds::tellRewardedConnector(Call call)
{
    if (auto connector = m_rewardBasedVideoAdNetworkConnector.lock())
        call(*connector);
}

// Banners.

DVAAdSize DVAMAdapterDoruvaZuZidAds::bannerSizeFor(const DVAMAdNetworkConnector& connector,
                                                   const DVAAdSize& asked) const
{
    const auto& inlined = connector.networkConfig()->ad();
    // With no inlined ad in the network config there is no override at all, and even the
    // response's default size is skipped.
    if (!inlined)
        return asked;
    const std::string* adSize = inlined->getString("ad_size");
    // A missing ad_size key is parsed as an empty string. Whenever the result is zero-sized, the
    // response's default ad size is tried next, and if that is also zero-sized the caller's size
    // stands.
    platform::Size size = DVAParseCGSizeFromSizeString(adSize ? *adSize : "");
    if (isZeroSize(size))
        size = DVAParseCGSizeFromSizeString(connector.mediationConfig()->defaultAdSize().value_or(""));
    return isZeroSize(size) ? asked : DVAMakeAdSizeFromCGSize(size);
}

bool DVAMAdapterDoruvaZuZidAds::wantsZARBanner(const DVAMAdNetworkConnector& connector) const
{
    for (const auto& option : connector.adLoaderOptions()) {
        // Null option entries are skipped, and the match is by class name only.
        if (option && option->className() == "ZARBannerViewOptions")
            return true;
    }
    const auto& inlined = connector.networkConfig()->ad();
    // The mere presence of manual_impression_urls is enough, whatever its value.
    return inlined && inlined->get("manual_impression_urls");
}

void DVAMAdapterDoruvaZuZidAds::getBannerWithSize(const DVAAdSize& adSize)
{
    MAIN_THREAD_ONLY();
    auto connector = m_connector.lock();
    // With the connector gone, the load is abandoned and the waterfall gets neither success nor
    // failure from this adapter.
    if (!connector)
        return;
    auto request = DVARequestWithMediationAdRequest(*connector);
    const DVAAdSize size = bannerSizeFor(*connector, adSize);
    if (wantsZARBanner(*connector)) {
        auto banner = std::make_unique<ZARBannerView>(size);
        // Only the ZAR banner gets this adapter as app-event delegate, so
        // adViewDidReceiveAppEventWithInfo fires only on that path.
        banner->setAppEventDelegate(this);
        // The publisher's manual impression of the network's ad is this banner's impression.
        m_manualImpressionObserver = platform::NotificationCenter::defaultCenter().addObserver(
            kDVAMAdNetworkConnectorDidRecordManualImpressionNotification, connector.get(),
            [weakBanner = platform::WeakPtr<ZARBannerView>(banner.get())](const platform::Notification&) {
                // The observer captures only a weak link because the banner moves to the connector
                // and may be destroyed while the observer lives on. Notifications are filtered to
                // this connector as sender.
                if (weakBanner)
                    weakBanner->recordImpression();
            });
        m_ownedBannerView = std::move(banner);
    } else {
        m_ownedBannerView = std::make_unique<DVABannerView>(size);
    }
    // m_bannerView is weak, so it still points at the view after the hand-over empties
    // m_ownedBannerView, and it goes null only when the connector's copy is destroyed.
    m_bannerView = m_ownedBannerView.get();
    m_ownedBannerView->setMediated();
    m_ownedBannerView->setDelegate(this);
    // A mediated banner never refreshes itself: its waterfall does.
    m_ownedBannerView->slot().setReloadable(false);
    // A missing publisher id becomes an empty ad unit id rather than stopping the load; the
    // interstitial, native and rewarded paths do the same.
    m_ownedBannerView->setAdUnitID(connector->publisherId().value_or(""));
    m_ownedBannerView->setRootViewController(connector->viewControllerForPresentingModalView());
    // Loading comes last, so the delegate, size, unit id and root controller are all in place
    // before any callback can arrive.
    m_ownedBannerView->loadRequest(*request);
}

void DVAMAdapterDoruvaZuZidAds::changeAdSizeTo(const DVAAdSize& adSize)
{
    // Going through the weak link, this works before and after the hand-over and does nothing once
    // the view is gone.
    if (m_bannerView)
        m_bannerView->setAdSize(adSize);
}

void DVAMAdapterDoruvaZuZidAds::adViewDidReceiveAd(DVABannerView&)
{
    // The first ad hands the view over; the banner's later ads show in the view already handed over.
    tellConnector([&](DVAMAdNetworkConnector& connector) {
        // The move happens inside the lambda, so if the connector is already gone the adapter
        // keeps owning the view.
        if (m_ownedBannerView)
            connector.adapterDidReceiveAdView(*this, std::move(m_ownedBannerView));
    });
}

void DVAMAdapterDoruvaZuZidAds::adViewDidFailToReceiveAdWithError(DVABannerView&,
                                                                  const platform::Error& error)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidFailAd(*this, error); });
}

void DVAMAdapterDoruvaZuZidAds::adViewWillPresentScreen(DVABannerView&)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) {
        // Opening a modal from a banner counts as a click, reported before the present event so
        // the connector sees them in that order.
        connector.adapterDidGetAdClick(*this);
        connector.adapterWillPresentFullScreenModal(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::adViewWillDismissScreen(DVABannerView&)
{
    tellConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillDismissFullScreenModal(*this); });
}

void DVAMAdapterDoruvaZuZidAds::adViewDidDismissScreen(DVABannerView&)
{
    tellConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterDidDismissFullScreenModal(*this); });
}

void DVAMAdapterDoruvaZuZidAds::adViewWillLeaveApplication(DVABannerView&)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) {
        // Leaving the app from a banner is likewise reported as a click first.
        connector.adapterDidGetAdClick(*this);
        connector.adapterWillLeaveApplication(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::adViewDidReceiveAppEventWithInfo(ZARBannerView&, const std::string& name,
                                                                 const std::optional<std::string>& info)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) {
        // The info is passed through unchanged and may be absent.
        connector.adapterDidReceiveAppEventWithInfo(*this, name, info);
    });
}

// Interstitials.

void DVAMAdapterDoruvaZuZidAds::getInterstitial()
{
    MAIN_THREAD_ONLY();
    auto connector = m_connector.lock();
    if (!connector)
        return;
    auto request = DVARequestWithMediationAdRequest(*connector);
    // The previous interstitial is detached before it is replaced, so its late callbacks cannot
    // reach this adapter.
    if (m_interstitial)
        m_interstitial->setDelegate(nullptr);
    m_interstitial = std::make_unique<DVAInterstitial>(connector->publisherId().value_or(""));
    m_interstitial->setMediated();
    m_interstitial->setDelegate(this);
    m_interstitial->loadRequest(*request);
}

void DVAMAdapterDoruvaZuZidAds::presentInterstitialFromRootViewController(
    platform::ViewController& rootViewController)
{
    // With no interstitial, nothing is presented and the connector hears nothing.
    if (m_interstitial)
        m_interstitial->presentFromRootViewController(rootViewController);
}

void DVAMAdapterDoruvaZuZidAds::interstitialDidReceiveAd(DVAInterstitial&)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidReceiveInterstitial(*this); });
}

void DVAMAdapterDoruvaZuZidAds::interstitialDidFailToReceiveAdWithError(DVAInterstitial&,
                                                                        const platform::Error& error)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidFailAd(*this, error); });
}

void DVAMAdapterDoruvaZuZidAds::interstitialWillPresentScreen(DVAInterstitial&)
{
    tellConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillPresentInterstitial(*this); });
}

void DVAMAdapterDoruvaZuZidAds::interstitialWillDismissScreen(DVAInterstitial&)
{
    tellConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillDismissInterstitial(*this); });
}

void DVAMAdapterDoruvaZuZidAds::interstitialDidDismissScreen(DVAInterstitial&)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidDismissInterstitial(*this); });
}

void DVAMAdapterDoruvaZuZidAds::interstitialWillLeaveApplication(DVAInterstitial&)
{
    // Unlike the banner path, leaving the app here reports no click; interstitial clicks arrive
    // separately through interstitialDidReceiveAdClick.
    tellConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterWillLeaveApplication(*this); });
}

void DVAMAdapterDoruvaZuZidAds::interstitialDidReceiveAdClick(DVAInterstitial&)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidGetAdClick(*this); });
}

// Native ads.

void DVAMAdapterDoruvaZuZidAds::getNativeAdWithAdTypesOptions(
    const std::vector<std::string>& adTypes,
    const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options)
{
    MAIN_THREAD_ONLY();
    auto connector = m_connector.lock();
    if (!connector)
        return;
    // The native path needs the native-capable connector interface. A plain connector gets an
    // immediate internal error rather than a silent return.
    if (!dynamic_cast<DVAMAdNetworkConnectorNativeAd*>(connector.get()))
        return connector->adapterDidFailAd(
            *this, DVARequestErrorWithDescription(
                       kDVAErrorInternalError,
                       DVAFormat("Connector used %@ isn't a valid connector for requesting native ad",
                                 {"DVAMAdNetworkConnectorNativeAd"})));
    std::vector<std::string> handled;
    for (const auto& adType : adTypes) {
        auto adClass = DVAAdClassForAdTypeID(adType);
        // Keeps only types that have a registered class whose required delegate protocol
        // conformsToProtocol accepts; unknown ids are dropped. For example, a request for a
        // content type plus a type with an unlisted protocol loads only the content type.
        if (adClass && conformsToProtocol(adClass->requiredDelegateProtocol()))
            handled.push_back(adType);
    }
    // The error lists every requested type, since none of them was accepted.
    if (handled.empty())
        return connector->adapterDidFailAd(
            *this, DVARequestErrorWithDescription(
                       kDVAErrorInternalError,
                       DVAFormat("%@ can't handle any of the requested ad types. %@",
                                 {kClassName, "(" + platform::joined(adTypes, ", ") + ")"})));
    // The loader gets only the filtered types, while the options pass through whole.
    m_adLoader = DVAAdLoader::initWithAdUnitIDRootViewControllerAdTypesOptions(
        connector->publisherId().value_or(""), connector->viewControllerForPresentingModalView(), handled,
        options);
    m_adLoader->setDelegate(this);
    auto request = DVARequestWithMediationAdRequest(*connector);
    m_adLoader->loadRequest(request.get());
}

bool DVAMAdapterDoruvaZuZidAds::conformsToProtocol(std::string_view protocol) const
{
    // Exactly three protocols are accepted, two by literal name and one by constant; anything else
    // returns false, and that is what filters the requested ad types.
    return protocol == "DVANativeAppInstallAdLoaderDelegate" ||
           protocol == "DVANativeContentAdLoaderDelegate" ||
           protocol == kDVANativeCustomTemplateAdLoaderDelegate;
}

platform::Array DVAMAdapterDoruvaZuZidAds::nativeCustomTemplateIDsForAdLoader(const DVAAdLoader&)
{
    auto connector = m_connector.lock();
    if (!connector)
        return {};
    const platform::Value* parameters =
        connector->adLoaderClassRequestParameters().get("DVANativeCustomTemplateAd");
    // Every step tolerates absence. A missing connector, no DVANativeCustomTemplateAd entry, a
    // non-dictionary entry, no custom_template_ids key or a non-array value all give an empty
    // array.
    const platform::Value* ids = parameters && parameters->isDictionary()
                                     ? parameters->asDictionary()->get("custom_template_ids")
                                     : nullptr;
    return ids && ids->isArray() ? *ids->asArray() : platform::Array();
}

void DVAMAdapterDoruvaZuZidAds::adLoaderDidReceiveNativeAppInstallAd(
    DVAAdLoader&, std::shared_ptr<DVANativeAppInstallAd> ad)
{
    // The three typed callbacks funnel into one helper, tagging the ad with its kind so the
    // connector can still tell them apart after the upcast to DVANativeAd.
    adLoaderDidReceiveNativeAd(std::move(ad), DVAMAdapterNativeAdKind::AppInstall);
}

void DVAMAdapterDoruvaZuZidAds::adLoaderDidReceiveNativeContentAd(DVAAdLoader&,
                                                                  std::shared_ptr<DVANativeContentAd> ad)
{
    adLoaderDidReceiveNativeAd(std::move(ad), DVAMAdapterNativeAdKind::Content);
}

void DVAMAdapterDoruvaZuZidAds::adLoaderDidReceiveNativeCustomTemplateAd(
    DVAAdLoader&, std::shared_ptr<DVANativeCustomTemplateAd> ad)
{
    adLoaderDidReceiveNativeAd(std::move(ad), DVAMAdapterNativeAdKind::CustomTemplate);
}

void DVAMAdapterDoruvaZuZidAds::adLoaderDidReceiveNativeAd(std::shared_ptr<DVANativeAd> ad,
                                                           DVAMAdapterNativeAdKind kind)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) {
        // The connector type is checked again at delivery, as well as before loading. A non-native
        // connector gets an internal error instead of the ad.
        auto* native = dynamic_cast<DVAMAdNetworkConnectorNativeAd*>(&connector);
        if (!native)
            return connector.adapterDidFailAd(
                *this, DVARequestErrorWithDescription(kDVAErrorInternalError,
                                                      "Invalid connector used for handling native ad."));
        // The SDK's own ad is wrapped as it is, together with its kind.
        native->adapterDidReceiveOwnNativeAd(*this, std::make_shared<DVAMOwnNativeAd>(std::move(ad), kind));
    });
}

void DVAMAdapterDoruvaZuZidAds::adLoaderDidFailToReceiveAdWithError(DVAAdLoader&,
                                                                    const platform::Error& error)
{
    tellConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidFailAd(*this, error); });
}

void DVAMAdapterDoruvaZuZidAds::stopBeingDelegate()
{
    // The weak link lets the banner's delegate be cleared even after the view went to the
    // connector. The rewarded ad is detached separately, by stopLoadingRewardBasedVideoAd and
    // before replacement.
    if (m_bannerView)
        m_bannerView->setDelegate(nullptr);
    if (m_interstitial)
        m_interstitial->setDelegate(nullptr);
    m_manualImpressionObserver.reset();
}

// Rewarded video.

void DVAMAdapterDoruvaZuZidAds::setUp()
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        // Setup needs no work and reports success at once, but only on an instance built for a
        // rewarded connector.
        connector.adapterDidSetUpRewardBasedVideoAd(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::requestRewardBasedVideoAd()
{
    MAIN_THREAD_ONLY();
    auto connector = m_rewardBasedVideoAdNetworkConnector.lock();
    if (!connector)
        return;
    // The old rewarded ad is detached before being replaced, since other holders of the shared
    // pointer may keep it alive and calling back.
    if (m_rewardBasedVideoAd)
        m_rewardBasedVideoAd->setDelegate(nullptr);
    m_rewardBasedVideoAd = DVARewardBasedVideoAd::create();
    m_rewardBasedVideoAd->setDelegate(this);
    auto request = DVARequestWithMediationAdRequest(*connector);
    // Unlike the interstitial, which gets its ad unit id at construction, the rewarded ad gets it
    // at load time.
    m_rewardBasedVideoAd->loadRequestWithAdUnitID(*request, connector->publisherId().value_or(""));
}

void DVAMAdapterDoruvaZuZidAds::presentRewardBasedVideoAdWithRootViewController(
    platform::ViewController& rootViewController)
{
    // With no rewarded ad, nothing is presented.
    if (m_rewardBasedVideoAd)
        m_rewardBasedVideoAd->presentFromRootViewController(rootViewController);
}

void DVAMAdapterDoruvaZuZidAds::stopLoadingRewardBasedVideoAd()
{
    if (m_rewardBasedVideoAd)
        m_rewardBasedVideoAd->setDelegate(nullptr);
    // The delegate is cleared before the pointer is dropped, so if the ad lives on elsewhere, a
    // load still in progress cannot call back into this adapter.
    m_rewardBasedVideoAd = nullptr;
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdDidRewardUserWithReward(DVARewardBasedVideoAd&,
                                                                          const DVAAdReward& reward)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        connector.adapterDidRewardUserWithReward(*this, reward);
    });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdDidFailToLoadWithError(DVARewardBasedVideoAd&,
                                                                         const platform::Error& error)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        connector.adapterDidFailToLoadRewardBasedVideoAdwithError(*this, error);
    });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdDidReceiveAd(DVARewardBasedVideoAd&)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        connector.adapterDidReceiveRewardBasedVideoAd(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdDidOpen(DVARewardBasedVideoAd&)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        connector.adapterDidOpenRewardBasedVideoAd(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdDidStartPlaying(DVARewardBasedVideoAd&)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        connector.adapterDidStartPlayingRewardBasedVideoAd(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdDidCompletePlaying(DVARewardBasedVideoAd&)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        connector.adapterDidCompletePlayingRewardBasedVideoAd(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdDidClose(DVARewardBasedVideoAd&)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        connector.adapterDidCloseRewardBasedVideoAd(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdWillLeaveApplication(DVARewardBasedVideoAd&)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        connector.adapterWillLeaveApplication(*this);
    });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdDidReceiveAdClick(DVARewardBasedVideoAd&)
{
    tellRewardedConnector(
        [&](DVAMRewardBasedVideoAdNetworkConnector& connector) { connector.adapterDidGetAdClick(*this); });
}

void DVAMAdapterDoruvaZuZidAds::rewardBasedVideoAdMetadataDidChange(DVARewardBasedVideoAd& ad)
{
    tellRewardedConnector([&](DVAMRewardBasedVideoAdNetworkConnector& connector) {
        // The metadata is read from the ad at the moment of the callback and forwarded with it.
        connector.adapterDidReceiveAdMetadataChange(*this, ad.adMetadata());
    });
}

} // namespace ads
