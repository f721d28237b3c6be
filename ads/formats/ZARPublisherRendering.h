#pragma once

// What the ad-manager formats (ZARBannerView, ZARInterstitial) share beyond their base formats: a
// correlator that makes a new page view's load replace the one in flight, and custom-rendered ads
// handed to a publisher who draws them. Main thread only.

#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/ZARCustomRenderedAd.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/WeakPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace ads {

// The correlation id of the last load, kept to tell whether a new load starts a new page view.
class ZARCorrelationTracker {
public:
    void slotWillLoadAdWithRequest(DVASlot& slot);
    // A load whose correlation id differs from the last (non-zero) one replaces the load in flight.
    bool slotShouldPreemptInProgressRequest(DVASlot& slot) const;

private:
    uint32_t m_previousCorrelationID{0};
};

// A custom-rendered ad's events go to its format while that lives: the publisher may keep the ad
// longer.
template<typename Format> class ZARCustomRenderedAdEvents final : public ZARCustomRenderedAdEventHandler {
public:
    explicit ZARCustomRenderedAdEvents(Format& format) : m_format(&format) {}
    void finishedRenderingAdView(platform::View& view) override
    {
        if (auto* format = m_format.get())
            format->finishedRenderingAdView(view);
    }
    void recordClick() override
    {
        if (auto* format = m_format.get())
            format->recordClick();
    }
    void recordCustomAdImpression() override
    {
        if (auto* format = m_format.get())
            format->recordCustomAdImpression();
    }

private:
    platform::WeakPtr<Format> m_format;
};

// Answers the slot's custom-rendering ask. Without a publisher delegate (`deliver` empty): a code-12
// error naming the delegate protocol, the format ("<label>: <description>") and no delegate. Otherwise
// the slot starts rendering and `deliver` gets the ad, whose base URL is the root of the ad's origin.
platform::ErrorOr<void> ZARDeliverCustomRenderedAd(
    DVASlot& slot, const DVAAd& ad, std::shared_ptr<ZARCustomRenderedAdEventHandler> events,
    std::string_view protocolName, std::string_view formatLabel, std::string_view formatDescription,
    const std::function<void(std::shared_ptr<ZARCustomRenderedAd>)>& deliver);

// The events of a custom-rendered ad, as both formats count them on their slot.
void ZARSlotFinishedRenderingCustomAd(DVASlot* slot);
void ZARSlotRecordCustomAdClick(DVASlot* slot);
void ZARSlotRecordCustomAdImpression(DVASlot* slot);

} // namespace ads
