/*
 * Implements the shared ad-manager pieces declared beside it. A correlation tracker remembers the
 * last load's correlation id, so a later load with a different id can preempt the one in flight;
 * slotWillLoadAdWithRequest must run before slotShouldPreemptInProgressRequest has anything to
 * compare. A delivery helper hands a custom-rendered ad to the publisher's callback. Three relays
 * count that ad's render, click and impression on a slot, and do nothing when the slot is null.
 */
#include "ads/formats/ZARPublisherRendering.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/foundation/URLParts.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// "/" resolved against the ad's base URL: the root of the ad's origin.
std::optional<platform::URL> originRootURL(const std::optional<platform::URL>& baseURL)
{
    if (!baseURL)
        return std::nullopt;
    auto parts = baseURL->parts();
    parts.path = "/";
    parts.query.reset();
    parts.fragment.reset();
    auto root = platform::URL::parse(platform::serializeURLParts(parts));
    if (root.isError())
        return std::nullopt;
    return root.releaseValue();
}

} // namespace

void ZARCorrelationTracker::slotWillLoadAdWithRequest(DVASlot& slot)
{
    // A slot without a correlator stores 0, and a stored 0 makes the next preemption check answer
    // false.
    m_previousCorrelationID = slot.correlator() ? slot.correlator()->correlationID() : 0;
}

bool ZARCorrelationTracker::slotShouldPreemptInProgressRequest(DVASlot& slot) const
{
    auto& correlator = slot.correlator();
    // The first load after construction, or after a load with no correlator, never preempts,
    // because the stored id is still 0.
    return correlator && m_previousCorrelationID != 0 &&
           correlator->correlationID() != m_previousCorrelationID;
}

platform::ErrorOr<void> ZARDeliverCustomRenderedAd(
    DVASlot& slot, const DVAAd& ad, std::shared_ptr<ZARCustomRenderedAdEventHandler> events,
    std::string_view protocolName, std::string_view formatLabel, std::string_view formatDescription,
    const std::function<void(std::shared_ptr<ZARCustomRenderedAd>)>& deliver)
{
    MAIN_THREAD_ONLY();
    if (!deliver)
        return DVARequestErrorWithDescription(
            kDVAErrorInvalidArgument,
            DVAFormat(
                "Ignoring delegate callback. Delegate does not conform to %@.\n%@: %@\nDelegate: (null)",
                {protocolName, formatLabel, formatDescription}));
    auto customAd = std::make_shared<ZARCustomRenderedAd>(ad.adHTML().value_or(""),
                                                          originRootURL(ad.adBaseURL()), std::move(events));
    // The slot is told rendering starts before the ad leaves, since `deliver` may release the
    // format.
    slot.willLoadAdHTMLInWebView();
    // The publisher may let go of the format as it takes the ad.
    deliver(std::move(customAd));
    return {};
}

void ZARSlotFinishedRenderingCustomAd(DVASlot* slot)
{
    if (slot)
        slot->didReceiveValidAd();
}

void ZARSlotRecordCustomAdClick(DVASlot* slot)
{
    if (slot)
        slot->pingClickURLs();
}

void ZARSlotRecordCustomAdImpression(DVASlot* slot)
{
    if (!slot)
        return;
    slot->didMakeAdImpression();
    slot->pingManualTrackingURLs();
}

} // namespace ads
