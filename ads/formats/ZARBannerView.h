#pragma once

// The ad-manager banner: a DVABannerView that also lets the server choose among several sizes, passes
// on the ad's app events, shares a correlator with the publisher's other ads (a load whose correlation
// id changed replaces the one in flight), lets the publisher count impressions itself, and hands
// custom-rendered ads to a publisher who draws them. Every DVABannerView constructor makes one.
//
// Owned like any view; its delegates are held weakly. Main thread only.

#include "ads/formats/DVAAppEventDelegate.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/ZARPublisherRendering.h"
#include "ads/loading/DVACorrelator.h"
#include "ads/loading/ZARCustomRenderedAd.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class ZARBannerView;

// Draws a custom-rendered ad; a publisher without one has such ads refused.
class ZARCustomRenderedBannerViewDelegate {
public:
    virtual ~ZARCustomRenderedBannerViewDelegate() = default;
    virtual void bannerViewDidReceiveCustomRenderedAd(ZARBannerView&,
                                                      std::shared_ptr<ZARCustomRenderedAd>) = 0;
};

class ZARBannerView final : public DVABannerView {
public:
    using DVABannerView::DVABannerView;
    ~ZARBannerView() override;

    std::string_view className() const override { return "ZARBannerView"; }

    DVAAppEventDelegate* appEventDelegate() const { return m_appEventDelegate.get(); }
    void setAppEventDelegate(platform::WeakPtr<DVAAppEventDelegate> delegate)
    {
        m_appEventDelegate = delegate;
    }
    ZARCustomRenderedBannerViewDelegate* customRenderedBannerViewDelegate() const
    {
        return m_customRenderedBannerViewDelegate.get();
    }
    void setCustomRenderedBannerViewDelegate(platform::WeakPtr<ZARCustomRenderedBannerViewDelegate> delegate)
    {
        m_customRenderedBannerViewDelegate = delegate;
    }

    // The sizes the server may choose among.
    std::vector<DVAAdSize> validAdSizes() const override { return m_validAdSizes; }
    void setValidAdSizes(std::vector<DVAAdSize> sizes) { m_validAdSizes = std::move(sizes); }
    // The same, and from now on every request says the publisher gave sizes ("dcs").
    void setValidAdSizesWithSizes(std::vector<DVAAdSize> sizes);
    // Takes the size without reloading; from now on every request says a banner was resized ("dcr").
    void resize(const DVAAdSize& size);

    // The slot's.
    std::shared_ptr<DVACorrelator> correlator() const;
    void setCorrelator(std::shared_ptr<DVACorrelator> correlator);
    bool enableManualImpressions() const;
    void setEnableManualImpressions(bool enabled);
    // The publisher counts the shown ad's impression.
    void recordImpression();

    // What the publisher says of a custom-rendered ad.
    void finishedRenderingAdView(platform::View& view);
    void recordClick();
    void recordCustomAdImpression();

    // The slot's questions the banner of one size does not take.
    bool slotShouldPreemptInProgressRequest(DVASlot& slot) override;
    void slotWillLoadAdWithRequest(DVASlot& slot, const DVARequest&) override;
    void slotWillResizeToAdSize(DVASlot&, const DVAAdSize& size) override;
    bool respondsToSlotDidReceiveAppEventWithInfo() const override { return true; }
    void slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& name,
                                        const std::optional<std::string>& info) override;
    platform::ErrorOr<void>
    slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot& slot,
                                                      const std::shared_ptr<DVAAd>& ad) override;

private:
    ZARCorrelationTracker m_correlationTracker;
    platform::WeakPtr<DVAAppEventDelegate> m_appEventDelegate;
    std::vector<DVAAdSize> m_validAdSizes;
    platform::WeakPtr<ZARCustomRenderedBannerViewDelegate> m_customRenderedBannerViewDelegate;
};

} // namespace ads
