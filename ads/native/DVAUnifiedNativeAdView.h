#pragma once

// The publisher's view for a unified native ad: the publisher lays out its own asset views (headline,
// call to action, icon, body, store, price, image, star rating, advertiser, media, AdChoices), hands
// each to its setter and sets the ad; the view's policy binds the unified ad's internal ad, turns taps
// on the asset views into clicks and counts the impression.
//
// A view owned by its superview; it holds the unified ad, and the asset views weakly. Main thread only.

#include "ads/native/DVANativeAdViewBase.h"
#include "ads/native/DVAUnifiedNativeAd.h"

namespace ads {

class DVAUnifiedNativeAdView : public DVANativeAdViewBase {
public:
    explicit DVAUnifiedNativeAdView(const platform::Rect& frame = {});

    std::string_view className() const override { return "DVAUnifiedNativeAdView"; }

    const std::shared_ptr<DVAUnifiedNativeAd>& nativeAd() const { return m_nativeAd; }
    // The policy binds the internal ad; the internal ad is not told of the policy.
    void setNativeAd(std::shared_ptr<DVAUnifiedNativeAd> nativeAd);

    platform::View* headlineView() const { return m_headlineView.get(); }
    void setHeadlineView(platform::View* view) { setAssetView("3001", view, m_headlineView); }
    platform::View* callToActionView() const { return m_callToActionView.get(); }
    void setCallToActionView(platform::View* view) { setAssetView("3002", view, m_callToActionView); }
    platform::View* iconView() const { return m_iconView.get(); }
    void setIconView(platform::View* view) { setAssetView("3003", view, m_iconView); }
    platform::View* bodyView() const { return m_bodyView.get(); }
    void setBodyView(platform::View* view) { setAssetView("3004", view, m_bodyView); }
    platform::View* advertiserView() const { return m_advertiserView.get(); }
    void setAdvertiserView(platform::View* view) { setAssetView("3005", view, m_advertiserView); }
    platform::View* storeView() const { return m_storeView.get(); }
    void setStoreView(platform::View* view) { setAssetView("3006", view, m_storeView); }
    platform::View* priceView() const { return m_priceView.get(); }
    void setPriceView(platform::View* view) { setAssetView("3007", view, m_priceView); }
    platform::View* imageView() const { return m_imageView.get(); }
    void setImageView(platform::View* view) { setAssetView("3008", view, m_imageView); }
    platform::View* starRatingView() const { return m_starRatingView.get(); }
    void setStarRatingView(platform::View* view) { setAssetView("3009", view, m_starRatingView); }
    void setMediaView(DVAMediaView* view) { setMediaAssetView("3010", view); }
    void setAdChoicesView(DVAAdChoicesView* view) { setAdChoicesAssetView("3013", view); }

private:
    std::shared_ptr<DVAUnifiedNativeAd> m_nativeAd;
    platform::WeakPtr<platform::View> m_headlineView;
    platform::WeakPtr<platform::View> m_callToActionView;
    platform::WeakPtr<platform::View> m_iconView;
    platform::WeakPtr<platform::View> m_bodyView;
    platform::WeakPtr<platform::View> m_advertiserView;
    platform::WeakPtr<platform::View> m_storeView;
    platform::WeakPtr<platform::View> m_priceView;
    platform::WeakPtr<platform::View> m_imageView;
    platform::WeakPtr<platform::View> m_starRatingView;
};

} // namespace ads
