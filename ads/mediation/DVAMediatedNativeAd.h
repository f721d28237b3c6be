#pragma once

// A native ad a network's adapter delivered, wrapped for the ad loader: the adapter's ad, what the
// adapter says it counts itself, and the view the ad was last rendered in. For the loader it becomes
// one of the public native formats, built from the adapter's assets (the SDK's own ad is handed over
// itself). The native formats report impressions, clicks on assets, renders and untracking through
// it; each reaches the waterfall's ping callbacks and then the adapter's ad (a unified ad's own
// operation, else a classic ad's delegate). Clicks and impressions the adapter counts itself run the
// ping callbacks only when the adapter announces them. Shared-owned by the waterfall and the native ad
// built from it; main thread only.

#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/mediation/DVAMAdapterNativeAd.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVANativeAd;

// One of the SDK's own native ads, as the SDK's own adapter delivers it: the ad loader gets the ad
// itself.
class DVAMOwnNativeAd final : public DVAMAdapterNativeAd {
public:
    DVAMOwnNativeAd(std::shared_ptr<DVANativeAd> ad, DVAMAdapterNativeAdKind kind)
        : m_ad(std::move(ad)), m_kind(kind)
    {
    }
    const std::shared_ptr<DVANativeAd>& nativeAd() const { return m_ad; }
    std::optional<DVAMAdapterNativeAdKind> kind() const override { return m_kind; }

private:
    std::shared_ptr<DVANativeAd> m_ad;
    DVAMAdapterNativeAdKind m_kind;
};

class DVAMediatedNativeAd final : public DVAMediatedAd,
                                  public DVANativeAdMediation,
                                  public std::enable_shared_from_this<DVAMediatedNativeAd> {
public:
    explicit DVAMediatedNativeAd(std::shared_ptr<DVAMAdapterNativeAd> ad) : m_ad(std::move(ad)) {}
    explicit DVAMediatedNativeAd(std::shared_ptr<DVAMOwnNativeAd> ad) : m_ad(ad), m_ownAd(std::move(ad)) {}
    // A still-rendered view is untracked.
    ~DVAMediatedNativeAd() override;

    const std::shared_ptr<DVAMAdapterNativeAd>& ad() const { return m_ad; }
    bool adapterHandlesUserClicks() const override { return m_adapterHandlesUserClicks; }
    void setAdapterHandlesUserClicks(bool handles) { m_adapterHandlesUserClicks = handles; }
    bool adapterHandlesUserImpressions() const override { return m_adapterHandlesUserImpressions; }
    void setAdapterHandlesUserImpressions(bool handles) { m_adapterHandlesUserImpressions = handles; }
    bool allowPublisherRenderedAttribution() const { return m_allowPublisherRenderedAttribution; }
    void setAllowPublisherRenderedAttribution(bool allow) { m_allowPublisherRenderedAttribution = allow; }
    platform::View* renderedView() const { return m_renderedView.get(); }

    // The public native ad class that shows the adapter's ad ("DVANativeAppInstallAd",
    // "DVANativeContentAd", "DVANativeCustomTemplateAd"); a unified ad with an advertiser shows as
    // content, one without as app install. Nothing for an ad of no kind.
    std::optional<std::string> nativeAdClass() const;

    // The SDK saw the impression or a click on an asset: unless the adapter counts it itself.
    void reportImpression() override;
    void reportClick() override;
    void reportClickOnAssetWithNameViewViewController(const std::optional<std::string>& name,
                                                      platform::View* view,
                                                      platform::ViewController* viewController) override;
    // The adapter announced a click or impression of its own: counted only when it counts them.
    void reportAdNetworkClick() override;
    void reportAdNetworkImpression() override;
    // Rendering the same view again tells the adapter nothing; a new view untracks the previous one.
    void reportMediatedAdRenderedInViewClickableAssetViewsNonclickableAssetViewsViewController(
        platform::View& view, const DVAMAssetViews& clickable, const DVAMAssetViews& nonclickable,
        platform::ViewController* viewController) override;
    // Only for the view the ad is rendered in.
    void reportMediatedAdShouldUntrackView(platform::View& view) override;

    // The SDK's own native ad goes to the loader itself, reporting through this wrapper, which holds no
    // ad afterwards. Another network's ad becomes the public format its kind shows as, made with the
    // loader's options; null for an ad that lacks a required asset, or a custom template the publisher
    // did not ask for.
    std::shared_ptr<DVALoadable> loadableAdForAdLoader(DVAAdLoader& adLoader) override;

private:
    std::shared_ptr<DVANativeAd> nativeAdForAdLoader(const DVAAdLoader& adLoader);
    DVANativeAdMediatedAssets assets(bool asContentAd) const;
    bool isUnified() const;
    void untrackRenderedView();

    std::shared_ptr<DVAMAdapterNativeAd> m_ad;
    // The SDK's own ad, when the network served one: an ad loader takes it as it is.
    std::shared_ptr<DVAMOwnNativeAd> m_ownAd;
    bool m_adapterHandlesUserClicks{false};
    bool m_adapterHandlesUserImpressions{false};
    bool m_allowPublisherRenderedAttribution{false};
    platform::WeakPtr<platform::View> m_renderedView;
};

} // namespace ads
