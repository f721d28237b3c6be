#pragma once

// What a slot's owner (banner view, interstitial, ad loader, the native support page, ...) hears from
// and answers its slot: one interface whose every method is optional. Each default does what an owner
// that does not answer gets. The slot holds its owner weakly. Main thread only.

#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAdSize.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ErrorOr.h"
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

// What becomes of an ad response the owner was asked about.
enum class DVASlotAdResponseHandling {
    Process,
    // The owner took the ad (the ad loader with native ads).
    TakenByOwner,
};

class DVASlotOwner {
public:
    // Loading.
    // A refusal is reported as the load's failure with the error given.
    virtual platform::ErrorOr<void> slotShouldLoadRequestError(DVASlot&, const DVARequest&) { return {}; }
    // Whether a new load may replace the one in flight.
    virtual bool slotShouldPreemptInProgressRequest(DVASlot&) { return false; }
    virtual void slotWillLoadAdWithRequest(DVASlot&, const DVARequest&) {}
    // The kind of owner, as the SDK core is told it: 0 a plain ad, 1 a banner view, 2 an interstitial.
    virtual int64_t requestedAdType() const { return 0; }
    // Asked when the reload timer fires; an owner that does not answer never refreshes.
    virtual bool slotShouldReloadCurrentRequest(DVASlot&) { return false; }
    // The view-hierarchy information sent with each request: gathered as a load starts, read as its
    // parameters are made.
    virtual void cacheViewHierarchyInformationForSlot(DVASlot&) {}
    virtual std::optional<platform::Dictionary> viewHierarchyInformationForSlot(DVASlot&)
    {
        return std::nullopt;
    }
    // How the load ended.
    virtual void slotFinishedLoadingAdContent(DVASlot&) {}
    virtual void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error&) {}

    // Responses.
    // An error fails the load with it.
    virtual platform::ErrorOr<DVASlotAdResponseHandling>
    slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>&)
    {
        return DVASlotAdResponseHandling::Process;
    }
    virtual void slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>&) {}
    // Whether the publisher renders the custom-rendered ad; a refusal gives its reason.
    virtual platform::ErrorOr<void>
    slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot&, const std::shared_ptr<DVAAd>&)
    {
        return DVARequestErrorWithDescription(kDVAErrorInvalidArgument,
                                              "Custom rendered ad could not be rendered by delegate.");
    }

    // Placing and sizing.
    // Where the ad sits; nothing lets the slot use its ad view's.
    virtual std::optional<platform::Rect> frame() const { return std::nullopt; }
    virtual std::optional<platform::Rect> bounds() const { return std::nullopt; }
    // Where the owner sits in the interface's coordinates, as MRAID creatives are told their default
    // position; nothing when it does not say.
    virtual std::optional<platform::Rect> frameInInterface() const { return std::nullopt; }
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
    // The controller the owner presents full-screen content from; null when it has none.
    virtual platform::ViewController* rootViewController() const { return nullptr; }

    // The ad's events.
    virtual void slotDidReceiveAdClick(DVASlot&) {}
    virtual void slotDidLoadMRAIDAd(DVASlot&) {}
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
    // Screens, video size, impressions and clicks the ad view reports.
    virtual void slotWillPresentScreen(DVASlot&) {}
    virtual void slotWillDismissScreen(DVASlot&) {}
    virtual void slotDidDismissScreen(DVASlot&) {}
    virtual void slotWillLeaveApplication(DVASlot&) {}
    virtual void slotDidLoadVideoWithSize(DVASlot&, const platform::Size&) {}
    virtual void slotDidRecordImpression(DVASlot&) {}
    virtual void slotDidRecordClick(DVASlot&) {}
    virtual void slotDidReceiveUnconfirmedClickWithClickInfo(DVASlot&, const platform::Dictionary&) {}

protected:
    ~DVASlotOwner() = default;
};

} // namespace ads
