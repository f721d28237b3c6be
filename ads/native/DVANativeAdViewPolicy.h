#pragma once

// Binds one native ad to one publisher ad view (a format view, or a view the publisher owns): keeps
// the asset views by asset id, binds the ad, and gathers the signals its impression and clicks are
// sent with. Its owned parts do the rest: tap routing turns taps into clicks, AdChoices placement puts
// the ad's badge and overlay on the ad view, and the impression part decides when the impression
// happens and feeds Viewability to the SDK-core page.
//
// Shared-owned: a format view holds its policy, and the tap recogniser the policy puts on the ad view
// holds it too, so a publisher's own view keeps its policy alive. Holds the ad view, the asset views,
// the overlay and the AdChoices views weakly (weak collections are swept as they are used). Main thread
// only.

#include "ads/native/DVANativeAd.h"
#include "ads/native/DVANativeAdViewPolicyPartsHost.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace ads {

class DVAAdExposureMonitor;

class DVANativeAdViewPolicy final : public std::enable_shared_from_this<DVANativeAdViewPolicy> {
    struct PrivateTag {};

public:
    // Null without an ad view; the AdChoices id may be missing. Puts its tap recogniser on the ad view,
    // unregistering the policy whose recogniser is there already.
    static std::shared_ptr<DVANativeAdViewPolicy>
    initWithAdView(platform::View* adView, std::optional<std::string> adChoicesViewAssetName,
                   std::string attributionIconAssetName, std::string attributionTextAssetName,
                   std::string backgroundAssetName, bool isAdViewOwnedByPublisher);
    DVANativeAdViewPolicy(PrivateTag, platform::View& adView,
                          std::optional<std::string> adChoicesViewAssetName,
                          std::string attributionIconAssetName, std::string attributionTextAssetName,
                          std::string backgroundAssetName, bool isAdViewOwnedByPublisher);
    ~DVANativeAdViewPolicy();

    platform::View* adView() const { return m_adView.get(); }
    const std::shared_ptr<DVANativeAd>& nativeAd() const { return m_nativeAd; }
    // Binds the ad (nothing when it is the bound one): its AdChoices badge and overlay are placed, its
    // exposure is measured, and on a later turn the impression is checked.
    void setNativeAd(std::shared_ptr<DVANativeAd> nativeAd);
    // Ends the binding: the recognisers leave the ad view, which is let go; then, on a later turn,
    // impression monitoring stops and Viewability reporting finishes.
    void unregisterAdView();

    // Replaces every asset view; an AdChoices id names the publisher's AdChoices view.
    using AssetViews = std::map<std::string, platform::View*>;
    void setClickableAssetViewsNonclickableAssetViews(const AssetViews& clickable,
                                                      const AssetViews& nonclickable);
    // A format view's setter: the view (or null) becomes the clickable asset view of the id, in place of
    // the one the caller's field held; the field is written.
    void replaceAssetWithNameWithAssetView(const std::string& assetName, platform::View* assetView,
                                           platform::WeakPtr<platform::View>* weakReferencePointer);
    bool isViewTracked(const platform::View* view);
    bool adChoicesViewClickable() const { return m_taps.adChoicesViewClickable(); }
    void setAdChoicesViewClickable(bool clickable) { m_taps.setAdChoicesViewClickable(clickable); }
    bool shouldAllowPublisherRenderAdChoices() const
    {
        return m_adChoices.shouldAllowPublisherRenderAdChoices();
    }
    int64_t adChoicesViewCorner() const { return m_adChoices.adChoicesViewCorner(); }
    platform::View* adChoicesContentView() const { return m_adChoices.adChoicesContentView(); }
    platform::View* overlayView() const { return m_adChoices.overlayView(); }
    bool isMonitoringImpression() const { return m_impression.isMonitoringImpression(); }
    bool isReportingViewability() const { return m_impression.isReportingViewability(); }

    // The format view's hooks.
    void adViewDidLayoutSubviews();
    void adViewDidMoveToSuperview();

    // The tap recogniser's action: one click, by the tap routing's rules.
    void handleTapAtLocation(const platform::Point& location) { m_taps.handleTapAtLocation(location); }
    // The signals sent with the impression (and, with the click signal, with every click): the ad
    // view's frame in its window, every asset view's frame, colours, visible part and text, and the
    // scroll view the ad view sits in.
    platform::Dictionary nativeAdSignalDictionary();
    platform::Dictionary tapHandlingEnvironmentWithTapLocationTappedViewName(const platform::Point& location,
                                                                             const std::string& assetName);

private:
    friend class DVANativeAdViewPolicyPartsHost;
    using WeakView = platform::WeakPtr<platform::View>;

    void registerAssetView(const std::string& assetName, platform::View& view, bool clickable);
    // The registered asset views, once those that are gone are swept out.
    const DVANativeAdAssetViewNames& liveAssetViews();
    // The asset id of a registered view; nothing for one not registered.
    std::optional<std::string> assetNameOfView(const platform::View* view);
    void finishAdExposureMonitoring();

    WeakView m_adView;
    DVANativeAdAssetViewNames m_assetViewAssetNames;
    std::set<std::string> m_clickableAssetNames;
    std::map<std::string, WeakView> m_clickableAssetViews;
    std::map<std::string, WeakView> m_nonclickableAssetViews;
    const bool m_isAdViewOwnedByPublisher;
    std::unique_ptr<DVAAdExposureMonitor> m_adExposureMonitor;
    std::shared_ptr<DVANativeAd> m_nativeAd;
    DVANativeAdViewPolicyPartsHost m_partsHost{*this};
    DVANativeAdViewPolicyTaps m_taps;
    DVANativeAdViewPolicyAdChoices m_adChoices{m_partsHost};
    DVANativeAdViewPolicyImpression m_impression{m_partsHost};
};

} // namespace ads
