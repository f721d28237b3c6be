/*
 * Turns an adapter's native ad into what an ad loader takes, and passes the public ad's reports
 * back to the adapter. loadableAdForAdLoader hands over the SDK's own ad once. Otherwise it builds
 * a public format from the adapter's assets, using the class that nativeAdClass picks for the ad's
 * kind. Each report first runs the base class's callbacks, unless the adapter counts that event
 * itself. It then goes to a unified ad's own operation if the ad responds to it, or else to a
 * classic ad's delegate. The rendered view is held weakly, and every new render, untrack request
 * and the destructor go through untrackRenderedView.
 */
#include "ads/mediation/DVAMediatedNativeAd.h"

#include "ads/loading/DVAAdLoader.h"
#include "ads/mediation/DVAMediationNativeAdMediaContent.h"
#include "ads/native/DVANativeAppInstallAd.h"
#include "ads/native/DVANativeContentAd.h"
#include "ads/native/DVANativeCustomTemplateAd.h"

namespace ads {

DVAMediatedNativeAd::~DVAMediatedNativeAd()
{
    // After the SDK's own ad has been handed over, m_ad is null, so nothing reaches an adapter
    // here and only the weak view is cleared.
    untrackRenderedView();
}

std::shared_ptr<DVALoadable> DVAMediatedNativeAd::loadableAdForAdLoader(DVAAdLoader& adLoader)
{
    // This is null when the own ad holds no ad, when the kind maps to no class, when a format
    // refuses the assets, or when a custom template was not requested.
    auto nativeAd = nativeAdForAdLoader(adLoader);
    if (!nativeAd)
        return nullptr;
    // The SDK's own ad comes with the slot its network's request loaded it in: it is the loader's now.
    nativeAd->setAdUnitID(adLoader.adUnitID());
    if (const auto& slot = nativeAd->slot())
        slot->setAdUnitID(adLoader.adUnitID());
    nativeAd->setRootViewController(adLoader.rootViewController());
    // The wrapper's switch is read at this moment, so it only takes effect if it was set before
    // the loader asks.
    nativeAd->setPublisherRenderAdChoicesAllowed(m_allowPublisherRenderedAttribution);
    return nativeAd;
}

std::shared_ptr<DVANativeAd> DVAMediatedNativeAd::nativeAdForAdLoader(const DVAAdLoader& adLoader)
{
    // Moving out leaves m_ownAd empty, and m_ad is cleared next. A second call therefore finds no
    // kind in nativeAdClass, matches no class and returns null.
    if (auto own = std::move(m_ownAd)) {
        m_ad = nullptr;
        if (own->nativeAd())
            own->nativeAd()->setMediatedNativeAd(weak_from_this().lock(), adNetworkClassName());
        return own->nativeAd();
    }
    const auto* loaderConfiguration = adLoader.adLoaderConfiguration();
    // A loader without a configuration builds with an empty DVAAdConfiguration.
    const DVAAdConfiguration options =
        loaderConfiguration ? loaderConfiguration->adConfiguration() : DVAAdConfiguration({});
    const auto adClass = nativeAdClass();
    // The shared_from_this calls below need the wrapper to be owned by a shared_ptr; otherwise
    // they throw std::bad_weak_ptr.
    if (adClass == "DVANativeAppInstallAd")
        return DVANativeAppInstallAd::initWithMediatedNativeAdOptions(shared_from_this(), assets(false),
                                                                      options);
    if (adClass == "DVANativeContentAd")
        return DVANativeContentAd::initWithMediatedNativeAdOptions(shared_from_this(), assets(true), options);
    if (adClass == kDVANativeCustomTemplateAdClassName) {
        auto ad = DVANativeCustomTemplateAd::initWithMediatedNativeAdOptions(shared_from_this(),
                                                                             assets(false), options);
        // As for the ad server's own: only a template the publisher asked for.
        const auto requestParameters =
            loaderConfiguration ? loaderConfiguration->adClassRequestParameters() : platform::Dictionary();
        // When the loader has no parameters for custom templates, a null dictionary goes to the
        // validity check.
        const platform::Value* parameters = requestParameters.get(kDVANativeCustomTemplateAdClassName);
        if (ad &&
            !ad->hasValidConfigurationForRequestParameters(parameters ? parameters->asDictionary() : nullptr))
            return nullptr;
        return ad;
    }
    return nullptr;
}

DVANativeAdMediatedAssets DVAMediatedNativeAd::assets(bool asContentAd) const
{
    // A missing star rating becomes 0 and a missing template ID becomes an empty string. For
    // example, a Content ad built as content takes its logo. A Unified ad with an advertiser is
    // also built as content but takes its icon. App install and template ads take the icon.
    DVANativeAdMediatedAssets assets{
        .adNetworkClassName = adNetworkClassName(),
        .extraAssets = m_ad->extraAssets(),
        .headline = m_ad->headline(),
        .callToAction = m_ad->callToAction(),
        .body = m_ad->body(),
        .store = m_ad->store(),
        .price = m_ad->price(),
        .advertiser = m_ad->advertiser(),
        .starRating = m_ad->starRating().value_or(0),
        .images = m_ad->images(),
        // A unified ad has no logo: a content ad made from one shows its icon.
        .iconOrLogo = asContentAd && !isUnified() ? m_ad->logo() : m_ad->icon(),
        .adChoicesView = m_ad->adChoicesView(),
        .mediaContent = std::make_shared<DVAMediationNativeAdMediaContent>(m_ad),
        .notificationObject = m_ad.get(),
        .customTemplateID = m_ad->customTemplateID().value_or(""),
        .customTemplateStrings = m_ad->customTemplateStrings(),
        .customTemplateImages = m_ad->customTemplateImages(),
    };
    return assets;
}

bool DVAMediatedNativeAd::isUnified() const
{
    // An empty kind compares unequal to Unified, so an ad of no kind takes the delegate path.
    return m_ad && m_ad->kind() == DVAMAdapterNativeAdKind::Unified;
}

std::optional<std::string> DVAMediatedNativeAd::nativeAdClass() const
{
    if (!m_ad || !m_ad->kind())
        return std::nullopt;
    switch (*m_ad->kind()) {
    case DVAMAdapterNativeAdKind::AppInstall:
        return "DVANativeAppInstallAd";
    case DVAMAdapterNativeAdKind::Content:
        return "DVANativeContentAd";
    case DVAMAdapterNativeAdKind::CustomTemplate:
        return "DVANativeCustomTemplateAd";
    case DVAMAdapterNativeAdKind::Unified:
        // For example, a unified ad whose advertiser() is set shows as DVANativeContentAd, and one
        // with no advertiser shows as app install.
        return m_ad->advertiser() ? "DVANativeContentAd" : "DVANativeAppInstallAd";
    }
    // This is reached only for an enumerator value outside the listed cases.
    return std::nullopt;
}

void DVAMediatedNativeAd::reportImpression()
{
    // The adapter counts impressions itself, so its own announcement arrives through
    // reportAdNetworkImpression instead, and the impression is counted once.
    if (m_adapterHandlesUserImpressions)
        return;
    // The callbacks run before the adapter hears of the impression; the tests check this order.
    DVAMediatedAd::reportImpression();
    if (!m_ad)
        return;
    if (isUnified()) {
        // A unified ad that does not respond hears nothing; it never falls back to the delegate.
        if (m_ad->respondsToDidRecordImpression())
            m_ad->didRecordImpression();
        return;
    }
    if (auto* delegate = m_ad->mediatedNativeAdDelegate())
        delegate->mediatedNativeAdDidRecordImpression(*m_ad);
}

void DVAMediatedNativeAd::reportClick()
{
    // This mirrors reportAdNetworkClick: for either setting of the flag, exactly one of the two
    // runs the click callbacks.
    if (!m_adapterHandlesUserClicks)
        DVAMediatedAd::reportClick();
}

void DVAMediatedNativeAd::reportClickOnAssetWithNameViewViewController(
    const std::optional<std::string>& name, platform::View* view, platform::ViewController* viewController)
{
    if (m_adapterHandlesUserClicks)
        return;
    // This calls the base directly because the flag was already checked above.
    DVAMediatedAd::reportClick();
    if (!m_ad)
        return;
    if (isUnified()) {
        if (m_ad->respondsToDidRecordClickOnAsset())
            m_ad->didRecordClickOnAssetWithNameViewViewController(name, view, viewController);
        return;
    }
    if (auto* delegate = m_ad->mediatedNativeAdDelegate())
        delegate->mediatedNativeAdDidRecordClickOnAssetWithNameViewViewController(*m_ad, name, view,
                                                                                  viewController);
}

void DVAMediatedNativeAd::reportAdNetworkClick()
{
    if (m_adapterHandlesUserClicks)
        DVAMediatedAd::reportClick();
}

void DVAMediatedNativeAd::reportAdNetworkImpression()
{
    // With the SDK counting, the network's own announcement is dropped, so the impression is not
    // counted twice.
    if (m_adapterHandlesUserImpressions)
        DVAMediatedAd::reportImpression();
}

void DVAMediatedNativeAd::
    reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(
        platform::View& view, const DVAMAssetViews& clickable, const DVAMAssetViews& nonclickable,
        platform::ViewController* viewController)
{
    // Reporting the same view again sends no second render and no untrack.
    if (m_renderedView.get() == &view)
        return;
    // The previous view is untracked before the new one is stored, so the adapter sees the untrack
    // of the old view first and then the render of the new one.
    untrackRenderedView();
    // The view is stored even when there is no adapter ad, so a later untrack or the destructor
    // still clears it.
    m_renderedView = &view;
    if (!m_ad)
        return;
    if (isUnified()) {
        if (m_ad->respondsToDidRenderInView())
            m_ad->didRenderInViewClickableAssetViewsNonclickableAssetViewsViewController(
                view, clickable, nonclickable, viewController);
        return;
    }
    auto* delegate = m_ad->mediatedNativeAdDelegate();
    if (!delegate)
        return;
    // A delegate that answers to the long form gets the asset views; otherwise it gets only the
    // view and the controller.
    if (delegate->respondsToDidRenderInViewWithAssetViews())
        delegate->mediatedNativeAdDidRenderInViewClickableAssetViewsNonclickableAssetViewsViewController(
            *m_ad, view, clickable, nonclickable, viewController);
    else
        delegate->mediatedNativeAdDidRenderInViewViewController(*m_ad, view, viewController);
}

void DVAMediatedNativeAd::reportMediatedAdShouldUntrackView(platform::View& view)
{
    // A request for any other view is ignored. So is one made after the rendered view is gone,
    // because the weak pointer then reads null.
    if (m_renderedView.get() == &view)
        untrackRenderedView();
}

void DVAMediatedNativeAd::untrackRenderedView()
{
    auto* view = m_renderedView.get();
    // The field is cleared before notifying, so a call back into the wrapper during the
    // notification finds no view to untrack a second time.
    m_renderedView = nullptr;
    if (!view || !m_ad)
        return;
    if (isUnified()) {
        if (m_ad->respondsToDidUntrackView())
            m_ad->didUntrackView(*view);
        return;
    }
    if (auto* delegate = m_ad->mediatedNativeAdDelegate())
        delegate->mediatedNativeAdDidUntrackView(*m_ad, *view);
}

} // namespace ads
