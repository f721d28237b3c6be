#pragma once

// The banner of search ads. Of a fixed size it is an ordinary banner fed with DVASearchRequests. Of the
// fluid size it hosts a DVADynamicHeightSearchBannerView instead, which loads the search-ads page of a
// DVADynamicHeightSearchRequest and grows to the height the page reports: the banner then passes its
// loads to that view and its answers to the banner's delegates, and never loads through its slot.
//
// Owned like any view; delegates as the banner's. Main thread only.

#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVADynamicHeightSearchBannerView.h"

namespace ads {

class DVASearchBannerView final : public DVABannerView, public DVADynamicHeightSearchBannerViewDelegate {
public:
    explicit DVASearchBannerView(const DVAAdSize& adSize);
    DVASearchBannerView(const DVAAdSize& adSize, const platform::Point& origin);

    std::string_view className() const override { return "DVASearchBannerView"; }

    // Null for a fixed size.
    DVADynamicHeightSearchBannerView* dynamicHeightAdView() const { return m_dynamicHeightAdView; }

    void loadRequest(const DVARequest& request);
    // A fluid search banner takes any frame as it is; its search ad hides while the frame is empty.
    void setFrame(const platform::Rect& frame) override;
    void setAdUnitID(std::string adUnitID);

    // DVADynamicHeightSearchBannerViewDelegate: the search ad's answers, as the banner's delegates hear
    // them.
    void bannerViewDidReceiveAd(DVADynamicHeightSearchBannerView&) override;
    void bannerViewDidUpdateDesiredContentSize(DVADynamicHeightSearchBannerView&,
                                               const platform::Size&) override;
    void bannerViewDidFailToReceiveAdWithError(DVADynamicHeightSearchBannerView&,
                                               const platform::Error&) override;
    void bannerViewDidReceiveLandingPageURL(DVADynamicHeightSearchBannerView&, const platform::URL&) override;

private:
    DVADynamicHeightSearchBannerView* m_dynamicHeightAdView{nullptr};
};

} // namespace ads
