#pragma once

// The protocols through which a slot's owner (banner view, interstitial, ad loader, ...) hears from
// and answers its slot. Optional methods are virtuals whose defaults do what an owner that does not
// implement them gets. Main thread only; the slot holds each delegate weakly.

#include "ads/loading/DVAAdSize.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ads {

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
    // Where the owner sits in the interface's coordinates, as MRAID creatives are told their default
    // position; nothing when it does not say.
    virtual std::optional<platform::Rect> frameInInterface() const { return std::nullopt; }
    virtual void slotDidLoadMRAIDAd(DVASlot&) {}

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

class DVASlotAdLoadDelegate {
public:
    virtual void slotFinishedLoadingAdContent(DVASlot&) = 0;
    virtual void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error&) = 0;

protected:
    ~DVASlotAdLoadDelegate() = default;
};

} // namespace ads
