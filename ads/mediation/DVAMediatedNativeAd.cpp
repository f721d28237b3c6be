#include "ads/mediation/DVAMediatedNativeAd.h"

#include "ads/native/DVANativeAd.h"

namespace ads {

DVAMediatedNativeAd::~DVAMediatedNativeAd()
{
    untrackRenderedView();
}

std::shared_ptr<DVALoadable> DVAMediatedNativeAd::loadableAdForAdLoader(DVAAdLoader&)
{
    auto own = std::dynamic_pointer_cast<DVAMOwnNativeAd>(m_ad);
    if (!own)
        return nullptr;
    m_ad = nullptr;
    return own->nativeAd();
}

bool DVAMediatedNativeAd::isUnified() const
{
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
        return m_ad->advertiser() ? "DVANativeContentAd" : "DVANativeAppInstallAd";
    }
    return std::nullopt;
}

void DVAMediatedNativeAd::reportImpression()
{
    if (m_adapterHandlesUserImpressions)
        return;
    DVAMediatedAd::reportImpression();
    if (!m_ad)
        return;
    if (isUnified()) {
        if (m_ad->respondsToDidRecordImpression())
            m_ad->didRecordImpression();
        return;
    }
    if (auto* delegate = m_ad->mediatedNativeAdDelegate())
        delegate->mediatedNativeAdDidRecordImpression(*m_ad);
}

void DVAMediatedNativeAd::reportClick()
{
    if (!m_adapterHandlesUserClicks)
        DVAMediatedAd::reportClick();
}

void DVAMediatedNativeAd::reportClickOnAssetWithNameViewViewController(
    const std::string& name, platform::View& view, platform::ViewController* viewController)
{
    if (m_adapterHandlesUserClicks)
        return;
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
    if (m_adapterHandlesUserImpressions)
        DVAMediatedAd::reportImpression();
}

void DVAMediatedNativeAd::
    reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(
        platform::View& view, const DVAMAssetViews& clickable, const DVAMAssetViews& nonclickable,
        platform::ViewController* viewController)
{
    if (m_renderedView.get() == &view)
        return;
    untrackRenderedView();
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
    if (delegate->respondsToDidRenderInViewWithAssetViews())
        delegate->mediatedNativeAdDidRenderInViewClickableAssetViewsNonclickableAssetViewsViewController(
            *m_ad, view, clickable, nonclickable, viewController);
    else
        delegate->mediatedNativeAdDidRenderInViewViewController(*m_ad, view, viewController);
}

void DVAMediatedNativeAd::reportMediatedAdShouldUntrackView(platform::View& view)
{
    if (m_renderedView.get() == &view)
        untrackRenderedView();
}

void DVAMediatedNativeAd::untrackRenderedView()
{
    auto* view = m_renderedView.get();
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
