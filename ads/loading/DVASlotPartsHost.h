#pragma once

// The one host of the slot's owned parts (Viewability, the reload timer, impressions and clicks, size
// negotiation): it answers what each part asks of its slot from the slot's own state and passes each
// part's news on to the slot, so the slot itself stays out of its parts' interfaces. Owned by the
// slot, declared before the parts so that it outlives them. Main thread only.

#include "ads/loading/DVASlotImpressionsAndClicks.h"
#include "ads/loading/DVASlotReloadTimer.h"
#include "ads/loading/DVASlotSizeNegotiation.h"
#include "ads/loading/DVASlotViewability.h"

namespace ads {

class DVASlot;

class DVASlotPartsHost final : public DVASlotViewabilityHost,
                               public DVASlotReloadTimerHost,
                               public DVASlotImpressionsHost,
                               public DVASlotSizeNegotiationHost {
public:
    explicit DVASlotPartsHost(DVASlot& slot) : m_slot(slot) {}
    DVASlotPartsHost(const DVASlotPartsHost&) = delete;
    DVASlotPartsHost& operator=(const DVASlotPartsHost&) = delete;

    // What every part may ask.
    DVASlotAdView* adView() const override;
    const std::shared_ptr<DVAAd>& ad() const override;
    bool isInterstitial() const override;
    bool isMediating() const override;

    // Viewability.
    DVASlotAdView* viewabilityAdView() override { return adView(); }
    std::shared_ptr<const DVAAd> viewabilityCurrentAd() const override { return ad(); }
    std::shared_ptr<const DVAAd> viewabilityLoadingAd() const override { return loadingAd(); }
    bool viewabilityAdHasMadeImpression() const override;
    bool hasIntermission() const override;
    int64_t adViewForcedOrientation() override;
    std::optional<platform::Rect> ownerFrameInInterface() const override;
    void viewabilityDidLoadMRAIDAd() override;

    // The reload timer.
    bool slotHasAttemptedAnAdRequestAtLeastOnce() const override;
    void reloadCurrentRequest() override;

    // Impressions and clicks.
    void reportManualImpressionToMediatedNetwork() override;
    void adDidMakeImpression() override;
    void adClickWasPinged() override;

    // Size negotiation.
    DVASlotOwner* owner() const override;
    DVASlot& slotForOwner() override { return m_slot; }
    const DVAAdType& adType() const override;
    const std::shared_ptr<DVAAd>& loadingAd() const override;

private:
    DVASlot& m_slot;
};

} // namespace ads
