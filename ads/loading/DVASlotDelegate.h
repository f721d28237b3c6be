#pragma once

// The protocols through which a slot's owner (banner view, interstitial, ad loader, ...) hears from
// and answers its slot. Optional methods are virtuals whose defaults do what an owner that does not
// implement them gets. Main thread only; the slot holds each delegate weakly.

#include "ads/loading/DVAAdSize.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class View;
class ViewController;
} // namespace platform

namespace ads {

class DVAAd;
class DVARequest;
class DVASlot;

class DVASlotDelegate {
public:
    // May refuse a load; a refusal without an error is reported as an invalid request.
    virtual bool slotShouldLoadRequestError(DVASlot&, const DVARequest&,
                                            std::optional<platform::Error>& error)
    {
        (void)error;
        return true;
    }
    // Whether a new load may replace the one in flight.
    virtual bool slotShouldPreemptInProgressRequest(DVASlot&) { return false; }
    virtual void slotWillLoadAdWithRequest(DVASlot&, const DVARequest&) {}
    // The kind of owner, as the SDK core is told it: 0 a plain ad, 1 a banner view, 2 an interstitial.
    virtual int64_t requestedAdType() const { return 0; }
    // Where the ad sits; nothing lets the slot use its ad view's.
    virtual std::optional<platform::Rect> frame() const { return std::nullopt; }
    virtual std::optional<platform::Rect> bounds() const { return std::nullopt; }
    // The sizes a multi-size banner accepts; none when it has no list.
    virtual std::vector<DVAAdSize> validAdSizes() const { return {}; }
    // The size the owner asked for; nothing when it has none.
    virtual std::optional<DVAAdSize> adSize() const { return std::nullopt; }

    // A rendered ad view is put in place; null when a refused change of ad type leaves no view. The
    // owner adds the view to its tree (DVASlot::takeAdViewForPlacement) the first time.
    virtual void slotDidReceiveAdView(DVASlot&, platform::View* /*adView*/) {}
    virtual void slotWillResizeToAdSize(DVASlot&, const DVAAdSize&) {}
    // Answers whether the owner implements setAdSizeAndReload (the slot then hides its ad view first).
    virtual bool respondsToSetAdSizeAndReload() const { return false; }
    virtual void setAdSizeAndReload(const DVAAdSize&, bool /*reload*/) {}
    virtual void layoutSubviewsIfNeeded() {}
    virtual void slotContentSizeDidChange(DVASlot&, const platform::Size&) {}
    // Whether the publisher renders the custom-rendered ad; a refusal may give its reason.
    virtual bool slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot&, const std::shared_ptr<DVAAd>&,
                                                                   std::optional<platform::Error>& error)
    {
        (void)error;
        return false;
    }
    // Asked when the reload timer fires; an owner that does not answer never refreshes.
    virtual bool slotShouldReloadCurrentRequest(DVASlot&) { return false; }
    virtual void slotDidReceiveAdClick(DVASlot&) {}
    virtual void slotDidLoadMRAIDAd(DVASlot&) {}
    // The controller the owner presents full-screen content from; null when it has none.
    virtual platform::ViewController* rootViewController() const { return nullptr; }
    // Told by the ad's page (app events, ad metadata). An owner that answers app events says so.
    virtual bool respondsToSlotDidReceiveAppEventWithInfo() const { return false; }
    virtual void slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& /*name*/,
                                                const std::optional<std::string>& /*info*/)
    {
    }
    virtual void slotDidChangeAdMetadataWithInfo(DVASlot&, const std::string& /*name*/,
                                                 const std::string& /*info*/)
    {
    }
    // Where the owner sits in the interface's coordinates, as MRAID creatives are told their default
    // position; nothing when it does not say.
    virtual std::optional<platform::Rect> frameInInterface() const { return std::nullopt; }

protected:
    ~DVASlotDelegate() = default;
};

// Supplies the view-hierarchy information sent with each request.
class DVASlotAdKeyDelegate {
public:
    virtual void cacheViewHierarchyInformationForSlot(DVASlot&) = 0;
    virtual std::optional<platform::Dictionary> viewHierarchyInformationForSlot(DVASlot&) = 0;

protected:
    ~DVASlotAdKeyDelegate() = default;
};

// Screens, video size, impressions and clicks of the slot's ad.
class DVASlotAdEventDelegate {
public:
    virtual void slotWillPresentScreen(DVASlot&) {}
    virtual void slotWillDismissScreen(DVASlot&) {}
    virtual void slotDidDismissScreen(DVASlot&) {}
    virtual void slotWillLeaveApplication(DVASlot&) {}
    virtual void slotDidLoadVideoWithSize(DVASlot&, const platform::Size&) {}
    virtual void slotDidRecordImpression(DVASlot&) {}
    virtual void slotDidRecordClick(DVASlot&) {}
    virtual void slotDidReceiveUnconfirmedClickWithClickInfo(DVASlot&, const platform::Dictionary&) {}

protected:
    ~DVASlotAdEventDelegate() = default;
};

// May take over the slot's ad responses (the ad loader).
class DVASlotAdResponseDelegate {
public:
    // NO without an error: the delegate took the ad. An error fails the load.
    virtual bool slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>&,
                                                  std::optional<platform::Error>& error) = 0;
    virtual void slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>&) = 0;

protected:
    ~DVASlotAdResponseDelegate() = default;
};

class DVASlotAdLoadDelegate {
public:
    virtual void slotFinishedLoadingAdContent(DVASlot&) = 0;
    virtual void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error&) = 0;

protected:
    ~DVASlotAdLoadDelegate() = default;
};

} // namespace ads
