#pragma once

// One preloaded interstitial: a hidden interstitial slot that loads its ad as soon as the entry is
// made, for the interstitial that takes it from its pool later. It times its life for the CSI action
// "cache_rq": loaded or failed, then taken ("cache:pop") or dropped unused ("cache:discard").
//
// Owned by its pool until an interstitial takes it. Main thread only.

#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotOwner.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WeakPtr.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ads {

class DVACSITimeRecorder;

class DVAInterstitialCacheEntry final : public platform::Weakable,
                                        public DVAAdMediationDelegate,
                                        public DVASlotOwner {
public:
    // Starts loading the request (its origin "cache") in a new hidden slot.
    DVAInterstitialCacheEntry(const DVARequest& request, std::string adUnitID);
    ~DVAInterstitialCacheEntry() override;

    const std::shared_ptr<DVASlot>& slot() const { return m_slot; }
    bool loaded() const { return m_loaded; }
    const std::optional<platform::Error>& error() const { return m_error; }
    // Told when the ad the entry had loaded is gone (its page ended with its web process, or its
    // network lost it): such an entry can show nothing, so its pool lets it go. Once only.
    void setAdDidEndHandler(std::function<void(DVAInterstitialCacheEntry&)> handler)
    {
        m_adDidEnd = std::move(handler);
    }
    // An interstitial adopted the slot.
    void slotDidMoveToPlacement();

    // DVASlotOwner: every load of the entry's request goes.
    int64_t requestedAdType() const override { return 2; }
    void slotFinishedLoadingAdContent(DVASlot&) override;
    void slotDidFailToLoadAdContentWithError(DVASlot&, const platform::Error& error) override;
    // The interstitial's orientation rule.
    platform::ErrorOr<DVASlotAdResponseHandling>
    slotShouldProcessAdResponseError(DVASlot&, const std::shared_ptr<DVAAd>& ad) override;
    void slotWillProcessMediatedAdResponse(DVASlot&, const std::shared_ptr<DVAAd>& ad) override;
    // DVAAdMediationDelegate: an interstitial connector.
    std::optional<DVAMediationConnectorKind>
    mediationConnectorKindForNetwork(const DVAMediationNetworkConfig&) const override
    {
        return DVAMediationConnectorKind::Interstitial;
    }

private:
    // Ends the one variable, drops the other.
    void endTiming(const char* ended, const char* cancelled);
    void sendTimings();

    std::shared_ptr<DVACSITimeRecorder> m_timeRecorder;
    bool m_loaded{false};
    std::optional<platform::Error> m_error;
    std::shared_ptr<DVASlot> m_slot;
    std::function<void(DVAInterstitialCacheEntry&)> m_adDidEnd;
};

} // namespace ads
