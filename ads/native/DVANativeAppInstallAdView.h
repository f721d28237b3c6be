#pragma once

// The publisher's view for an app-install native ad: the publisher lays out its own asset views
// (headline, call to action, icon, body, store, price, image, star rating, media, AdChoices), hands
// each to its setter and sets the ad; the view's policy turns taps on them into clicks and counts the
// impression.
//
// A view owned by its superview; the asset views are held weakly. Main thread only.

#include "ads/native/DVANativeAdViewBase.h"
#include "ads/native/DVANativeAppInstallAd.h"

namespace ads {

class DVANativeAppInstallAdView : public DVANativeAdViewBase {
public:
    explicit DVANativeAppInstallAdView(const platform::Rect& frame = {});

    std::string_view className() const override { return "DVANativeAppInstallAdView"; }

    std::shared_ptr<DVANativeAppInstallAd> nativeAppInstallAd() const;
    void setNativeAppInstallAd(std::shared_ptr<DVANativeAppInstallAd> nativeAd)
    {
        bindNativeAd(std::move(nativeAd), PointAdAtPolicy::Yes);
    }

    platform::View* headlineView() const { return m_headlineView.get(); }
    void setHeadlineView(platform::View* view) { setAssetView("2001", view, m_headlineView); }
    platform::View* callToActionView() const { return m_callToActionView.get(); }
    void setCallToActionView(platform::View* view) { setAssetView("2002", view, m_callToActionView); }
    platform::View* iconView() const { return m_iconView.get(); }
    void setIconView(platform::View* view) { setAssetView("2003", view, m_iconView); }
    platform::View* bodyView() const { return m_bodyView.get(); }
    void setBodyView(platform::View* view) { setAssetView("2004", view, m_bodyView); }
    platform::View* storeView() const { return m_storeView.get(); }
    void setStoreView(platform::View* view) { setAssetView("2005", view, m_storeView); }
    platform::View* priceView() const { return m_priceView.get(); }
    void setPriceView(platform::View* view) { setAssetView("2006", view, m_priceView); }
    platform::View* imageView() const { return m_imageView.get(); }
    void setImageView(platform::View* view) { setAssetView("2007", view, m_imageView); }
    platform::View* starRatingView() const { return m_starRatingView.get(); }
    void setStarRatingView(platform::View* view) { setAssetView("2008", view, m_starRatingView); }
    void setMediaView(DVAMediaView* view) { setMediaAssetView("2011", view); }
    void setAdChoicesView(DVAAdChoicesView* view) { setAdChoicesAssetView("2012", view); }

private:
    platform::WeakPtr<platform::View> m_headlineView;
    platform::WeakPtr<platform::View> m_callToActionView;
    platform::WeakPtr<platform::View> m_iconView;
    platform::WeakPtr<platform::View> m_bodyView;
    platform::WeakPtr<platform::View> m_storeView;
    platform::WeakPtr<platform::View> m_priceView;
    platform::WeakPtr<platform::View> m_imageView;
    platform::WeakPtr<platform::View> m_starRatingView;
};

} // namespace ads
