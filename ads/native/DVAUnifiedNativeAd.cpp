/*
 * Wraps one internal native ad in a unified ad. The factory builds the ad shared-owned and makes
 * it the internal ad's delegate and unconfirmed-click delegate. The constructor copies the assets
 * once, through whichever of the format, app-install and content interfaces the internal ad
 * implements. Publisher calls go straight to the internal ad; ad view registration and the overlay
 * view work only for format ads. Ordinary events coming back are posted to the main thread and
 * reach whatever delegate is set when they run. Unconfirmed-click events go at once to the
 * unconfirmed-click delegate.
 */
#include "ads/native/DVAUnifiedNativeAd.h"

#include "ads/foundation/DVAThreading.h"
#include "ads/loading/DVAAdLoader.h"
#include "ads/native/DVANativeAdClass.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeContentAd.h"
#include "platform/runloop/MainThread.h"

namespace ads {

// make_shared is required because forward() and adLoaderDidReceiveAd() use weak_from_this and
// shared_from_this, which work only for a shared-owned ad.
std::shared_ptr<DVAUnifiedNativeAd>
DVAUnifiedNativeAd::initWithNativeAd(std::shared_ptr<DVANativeAd> nativeAd)
{
    if (!nativeAd)
        return nullptr;
    auto ad = std::make_shared<DVAUnifiedNativeAd>(PrivateTag{}, std::move(nativeAd));
    ad->m_internalNativeAd->setDelegate(ad.get());
    ad->m_internalNativeAd->setUnconfirmedClickDelegate(ad.get());
    return ad;
}

// m_adNetworkClassName can read m_internalNativeAd because that member is declared first and so
// already holds the moved-in pointer. Reordering the declarations would make it read an empty
// pointer.
DVAUnifiedNativeAd::DVAUnifiedNativeAd(PrivateTag, std::shared_ptr<DVANativeAd> nativeAd)
    : m_internalNativeAd(std::move(nativeAd)), m_adNetworkClassName(m_internalNativeAd->adNetworkClassName())
{
    // The three casts are independent. An ad that is none of these types keeps every asset empty,
    // and the content cast runs last, so its logo replaces any icon set before it.
    if (auto* format = dynamic_cast<DVANativeFormatAd*>(m_internalNativeAd.get())) {
        m_headline = format->headline();
        m_callToAction = format->callToAction();
        m_body = format->body();
        m_images = format->images();
        m_adChoicesIcon = format->adChoicesIcon();
    }
    if (auto* appInstall = dynamic_cast<DVANativeAppInstallAd*>(m_internalNativeAd.get())) {
        m_icon = appInstall->icon();
        m_starRating = appInstall->starRating();
        m_store = appInstall->store();
        m_price = appInstall->price();
    }
    if (auto* content = dynamic_cast<DVANativeContentAd*>(m_internalNativeAd.get())) {
        m_icon = content->logo();
        m_advertiser = content->advertiser();
    }
}

// The function-local static makes one class object on the first call and returns that same object
// to every caller. The lambda turns an ad loader into request parameters carrying the template id.
std::shared_ptr<DVALoadableClass> DVAUnifiedNativeAd::loadableClass()
{
    static const auto adClass = std::make_shared<DVANativeAdClass>(
        kDVAUnifiedNativeAdClassName, kDVAUnifiedNativeAdLoaderDelegate,
        [](const DVAAdLoader& adLoader) {
            return DVANativeFormatRequestParameters(adLoader, 6, kTemplateID);
        },
        nullptr);
    return adClass;
}

DVAUnifiedNativeAdUnconfirmedClickDelegate* DVAUnifiedNativeAd::unconfirmedClickDelegate() const
{
    MAIN_THREAD_ONLY();
    return m_unconfirmedClickDelegate.get();
}

void DVAUnifiedNativeAd::setUnconfirmedClickDelegate(
    platform::WeakPtr<DVAUnifiedNativeAdUnconfirmedClickDelegate> delegate)
{
    MAIN_THREAD_ONLY();
    m_unconfirmedClickDelegate = delegate;
    // Any non-null delegate opts the publisher in; passing null opts it back out.
    m_internalNativeAd->setPublisherOptsInCustomOnePointFiveClick(static_cast<bool>(delegate));
}

void DVAUnifiedNativeAd::setRootViewController(platform::ViewController* rootViewController)
{
    m_rootViewController = rootViewController;
    m_internalNativeAd->setRootViewController(rootViewController);
}

void DVAUnifiedNativeAd::registerAdViewClickableAssetViewsNonclickableAssetViews(
    platform::View* adView, const std::optional<DVANativeAdViewPolicy::AssetViews>& clickable,
    const std::optional<DVANativeAdViewPolicy::AssetViews>& nonclickable)
{
    // Only format ads accept a registration; for any other internal ad the call does nothing.
    if (auto* format = dynamic_cast<DVANativeFormatAd*>(m_internalNativeAd.get()))
        format->registerAdViewClickableAssetViewsNonclickableAssetViews(adView, clickable, nonclickable);
}

void DVAUnifiedNativeAd::unregisterAdView()
{
    // Likewise does nothing for an internal ad that is not a format ad.
    if (auto* format = dynamic_cast<DVANativeFormatAd*>(m_internalNativeAd.get()))
        format->unregisterAdView();
}

void DVAUnifiedNativeAd::performClickWithData(const std::optional<platform::Dictionary>& clickData)
{
    m_internalNativeAd->performClickWithData(clickData);
}

void DVAUnifiedNativeAd::reportTouchEventWithData(const std::optional<platform::Dictionary>& touchData)
{
    m_internalNativeAd->reportTouchEventWithData(touchData);
}

bool DVAUnifiedNativeAd::recordImpressionWithData(const std::optional<platform::Dictionary>& impressionData)
{
    return m_internalNativeAd->recordImpressionWithData(impressionData);
}

void DVAUnifiedNativeAd::cancelUnconfirmedClick()
{
    m_internalNativeAd->cancelUnconfirmedClick();
}

void DVAUnifiedNativeAd::registerClickConfirmingView(platform::View* view)
{
    // A null view clears the earlier registration instead of registering one.
    if (!view)
        return m_internalNativeAd->unregisterClickConfirmingView();
    m_internalNativeAd->registerClickConfirmingView(*view);
}

DVAOverlayView* DVAUnifiedNativeAd::overlayView() const
{
    auto* format = dynamic_cast<DVANativeFormatAd*>(m_internalNativeAd.get());
    // Null for an internal ad that is not a format ad.
    return format ? format->overlayView() : nullptr;
}

platform::ViewSlot* DVAUnifiedNativeAd::adChoicesContentView() const
{
    return m_internalNativeAd->adChoicesContentView();
}

void DVAUnifiedNativeAd::adLoaderDidReceiveAd(DVAAdLoader& adLoader)
{
    // Pings the impression URLs first. It then hands the unified ad to the loader's delegate, but
    // only when that delegate implements the unified loader interface; otherwise no one is told.
    m_internalNativeAd->pingDownloadedImpressionURLs();
    if (auto* delegate = dynamic_cast<DVAUnifiedNativeAdLoaderDelegate*>(adLoader.delegate()))
        delegate->adLoaderDidReceiveUnifiedNativeAd(adLoader, shared_from_this());
}

// One helper serves all six ordinary events, each chosen by a member pointer. The task holds only
// a weak reference, so an ad released before the task runs delivers nothing. The delegate is read
// when the task runs, not when the event arrived.
void DVAUnifiedNativeAd::forward(void (DVAUnifiedNativeAdDelegate::*event)(DVAUnifiedNativeAd&))
{
    DVARunOnMainThread([weakSelf = weak_from_this(), event] {
        auto self = weakSelf.lock();
        if (auto* delegate = self ? self->m_delegate.get() : nullptr)
            (delegate->*event)(*self);
    });
}

void DVAUnifiedNativeAd::nativeAdDidRecordImpression(DVANativeAd&)
{
    forward(&DVAUnifiedNativeAdDelegate::nativeAdDidRecordImpression);
}

void DVAUnifiedNativeAd::nativeAdDidRecordClick(DVANativeAd&)
{
    forward(&DVAUnifiedNativeAdDelegate::nativeAdDidRecordClick);
}

void DVAUnifiedNativeAd::nativeAdWillPresentScreen(DVANativeAd&)
{
    forward(&DVAUnifiedNativeAdDelegate::nativeAdWillPresentScreen);
}

void DVAUnifiedNativeAd::nativeAdWillDismissScreen(DVANativeAd&)
{
    forward(&DVAUnifiedNativeAdDelegate::nativeAdWillDismissScreen);
}

void DVAUnifiedNativeAd::nativeAdDidDismissScreen(DVANativeAd&)
{
    forward(&DVAUnifiedNativeAdDelegate::nativeAdDidDismissScreen);
}

void DVAUnifiedNativeAd::nativeAdWillLeaveApplication(DVANativeAd&)
{
    forward(&DVAUnifiedNativeAdDelegate::nativeAdWillLeaveApplication);
}

void DVAUnifiedNativeAd::nativeAdDidReceiveUnconfirmedClickOnAssetID(DVANativeAd&, const std::string& assetID)
{
    // Unlike the ordinary events, these are not posted: the delegate is called inside the internal
    // ad's callback, and nothing happens when no delegate is set.
    if (auto* delegate = unconfirmedClickDelegate())
        delegate->nativeAdDidReceiveUnconfirmedClickOnAssetID(*this, assetID);
}

void DVAUnifiedNativeAd::nativeAdDidCancelUnconfirmedClick(DVANativeAd&)
{
    if (auto* delegate = unconfirmedClickDelegate())
        delegate->nativeAdDidCancelUnconfirmedClick(*this);
}

} // namespace ads
