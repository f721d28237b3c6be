#pragma once

// The publisher's view for a content native ad: the publisher lays out its own asset views (headline,
// body, image, logo, call to action, advertiser, media, AdChoices), hands each to its setter and sets
// the ad; the view's policy turns taps on them into clicks and counts the impression.
//
// A view owned by its superview; the asset views are held weakly. Main thread only.

#include "ads/native/DVANativeAdViewBase.h"
#include "ads/native/DVANativeContentAd.h"

namespace ads {

class DVANativeContentAdView : public DVANativeAdViewBase {
public:
    explicit DVANativeContentAdView(const platform::Rect& frame = {});

    std::string_view className() const override { return "DVANativeContentAdView"; }

    std::shared_ptr<DVANativeContentAd> nativeContentAd() const;
    void setNativeContentAd(std::shared_ptr<DVANativeContentAd> nativeAd)
    {
        bindNativeAd(std::move(nativeAd), PointAdAtPolicy::Yes);
    }

    platform::View* headlineView() const { return m_headlineView.get(); }
    void setHeadlineView(platform::View* view) { setAssetView("1001", view, m_headlineView); }
    platform::View* bodyView() const { return m_bodyView.get(); }
    void setBodyView(platform::View* view) { setAssetView("1002", view, m_bodyView); }
    platform::View* callToActionView() const { return m_callToActionView.get(); }
    void setCallToActionView(platform::View* view) { setAssetView("1003", view, m_callToActionView); }
    platform::View* advertiserView() const { return m_advertiserView.get(); }
    void setAdvertiserView(platform::View* view) { setAssetView("1004", view, m_advertiserView); }
    platform::View* imageView() const { return m_imageView.get(); }
    void setImageView(platform::View* view) { setAssetView("1005", view, m_imageView); }
    platform::View* logoView() const { return m_logoView.get(); }
    void setLogoView(platform::View* view) { setAssetView("1006", view, m_logoView); }
    void setMediaView(DVAMediaView* view) { setMediaAssetView("1009", view); }
    void setAdChoicesView(DVAAdChoicesView* view) { setAdChoicesAssetView("1010", view); }

private:
    platform::WeakPtr<platform::View> m_headlineView;
    platform::WeakPtr<platform::View> m_bodyView;
    platform::WeakPtr<platform::View> m_callToActionView;
    platform::WeakPtr<platform::View> m_advertiserView;
    platform::WeakPtr<platform::View> m_imageView;
    platform::WeakPtr<platform::View> m_logoView;
};

} // namespace ads
