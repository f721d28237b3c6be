#pragma once

// The ad-manager interstitial: a DVAInterstitial that also passes on the ad's app events, shares a
// correlator with the publisher's other ads (a load whose correlation id changed replaces the one in
// flight), and hands custom-rendered ads to a publisher who draws them alone. While it holds such an
// ad it is never presented by the SDK: the publisher presents it, and tells the interstitial when the
// ad was rendered, seen and clicked.
//
// Owned like a DVAInterstitial; its delegates are held weakly. Main thread only.

#include "ads/formats/DVAAppEventDelegate.h"
#include "ads/formats/DVAInterstitial.h"
#include "ads/formats/ZARPublisherRendering.h"
#include "ads/loading/DVACorrelator.h"
#include "ads/loading/ZARCustomRenderedAd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class ZARInterstitial;

// Draws a custom-rendered ad; a publisher without one has such ads refused.
class ZARCustomRenderedInterstitialDelegate {
public:
    virtual ~ZARCustomRenderedInterstitialDelegate() = default;
    virtual void interstitialDidReceiveCustomRenderedAd(ZARInterstitial&,
                                                        std::shared_ptr<ZARCustomRenderedAd>) = 0;
};

class ZARInterstitial final : public DVAInterstitial, public ZARCustomRenderedAdEventHandler {
public:
    static constexpr const char* kCustomRenderingPresentMessage =
        "Custom ad rendering is enabled. Please directly present the interstitial from the root view "
        "controller.";

    explicit ZARInterstitial(std::string adUnitID = {});
    ~ZARInterstitial() override;

    std::string_view className() const override { return "ZARInterstitial"; }

    DVAAppEventDelegate* appEventDelegate() const { return m_appEventDelegate.get(); }
    void setAppEventDelegate(platform::WeakPtr<DVAAppEventDelegate> delegate)
    {
        m_appEventDelegate = delegate;
    }
    ZARCustomRenderedInterstitialDelegate* customRenderedInterstitialDelegate() const
    {
        return m_customRenderedInterstitialDelegate.get();
    }
    void
    setCustomRenderedInterstitialDelegate(platform::WeakPtr<ZARCustomRenderedInterstitialDelegate> delegate)
    {
        m_customRenderedInterstitialDelegate = delegate;
    }

    // The slot's; null before the first load or setCorrelator().
    std::shared_ptr<DVACorrelator> correlator() const;
    // Null is ignored; otherwise the slot (made now when there is none) sends its id with each request.
    void setCorrelator(std::shared_ptr<DVACorrelator> correlator);
    bool customAdRenderingEnabled() const { return m_customAdRenderingEnabled; }

    // Only the superclass's presentation, and only for an ad the SDK renders.
    void presentFromRootViewController(platform::ViewController&) override;

    // ZARCustomRenderedAdEventHandler: what the publisher says of the custom-rendered ad.
    void finishedRenderingAdView(platform::View& view) override;
    void recordClick() override;
    void recordCustomAdImpression() override;

    // DVASlotOwner.
    void slotWillLoadAdWithRequest(DVASlot&, const DVARequest&) override;
    bool slotShouldPreemptInProgressRequest(DVASlot&) override;
    void slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& name,
                                        const std::optional<std::string>& info) override;
    platform::ErrorOr<void>
    slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot&, const std::shared_ptr<DVAAd>& ad) override;

private:
    ZARCorrelationTracker m_correlationTracker;
    bool m_customAdRenderingEnabled{false};
    platform::WeakPtr<DVAAppEventDelegate> m_appEventDelegate;
    platform::WeakPtr<ZARCustomRenderedInterstitialDelegate> m_customRenderedInterstitialDelegate;
};

} // namespace ads
