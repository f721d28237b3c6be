/*
 * Adds correlator sharing, app events and publisher-drawn ads to the interstitial by answering its
 * slot's owner questions. A correlation tracker sees each load and later decides whether a new
 * load replaces the one in flight. Once a custom-rendered ad arrives, the SDK no longer presents
 * the interstitial; the ad's render, impression and click reports come back through this object to
 * the slot.
 */
#include "ads/formats/ZARInterstitial.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/MainThread.h"

namespace ads {

ZARInterstitial::ZARInterstitial(std::string adUnitID) : DVAInterstitial(std::move(adUnitID)) {}

ZARInterstitial::~ZARInterstitial() = default;

std::shared_ptr<DVACorrelator> ZARInterstitial::correlator() const
{
    return slot() ? slot()->correlator() : nullptr;
}

void ZARInterstitial::setCorrelator(std::shared_ptr<DVACorrelator> correlator)
{
    MAIN_THREAD_ONLY();
    // Checked before createSlot(), so a null correlator never makes a slot.
    if (!correlator)
        return;
    createSlot();
    slot()->setCorrelator(std::move(correlator));
}

void ZARInterstitial::presentFromRootViewController(platform::ViewController& rootViewController)
{
    if (m_customAdRenderingEnabled) {
        // The superclass is never reached, so the interstitial is not marked used and nothing is
        // presented.
        DVALogger::sharedInstance().logPublicMessage(kCustomRenderingPresentMessage);
        return;
    }
    DVAInterstitial::presentFromRootViewController(rootViewController);
}

void ZARInterstitial::finishedRenderingAdView(platform::View&)
{
    MAIN_THREAD_ONLY();
    ZARSlotFinishedRenderingCustomAd(slot().get());
}

void ZARInterstitial::recordClick()
{
    MAIN_THREAD_ONLY();
    ZARSlotRecordCustomAdClick(slot().get());
}

void ZARInterstitial::recordCustomAdImpression()
{
    MAIN_THREAD_ONLY();
    ZARSlotRecordCustomAdImpression(slot().get());
}

void ZARInterstitial::slotWillLoadAdWithRequest(DVASlot& slot, const DVARequest&)
{
    // Records the slot's correlation state at load time for slotShouldPreemptInProgressRequest()
    // to compare against; the tests show preemption only when a correlator was present then and
    // its id has changed since.
    m_correlationTracker.slotWillLoadAdWithRequest(slot);
}

bool ZARInterstitial::slotShouldPreemptInProgressRequest(DVASlot& slot)
{
    return m_correlationTracker.slotShouldPreemptInProgressRequest(slot);
}

void ZARInterstitial::slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& name,
                                                     const std::optional<std::string>& info)
{
    // The event is dropped silently when the weak delegate is gone.
    if (auto* delegate = m_appEventDelegate.get())
        delegate->interstitialDidReceiveAppEventWithInfo(*this, name, info);
}

platform::ErrorOr<void>
ZARInterstitial::slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot& slot,
                                                                   const std::shared_ptr<DVAAd>& ad)
{
    MAIN_THREAD_ONLY();
    if (!ad)
        return DVASlotOwner::slotNotifyPublisherToRenderCustomRenderingAdError(slot, ad);
    // Set before delivery is attempted, and nothing here clears it.
    m_customAdRenderingEnabled = true;
    std::function<void(std::shared_ptr<ZARCustomRenderedAd>)> deliver;
    // Without a delegate, deliver stays empty, and the call returns a refusal naming the expected
    // protocol, as the tests check.
    if (m_customRenderedInterstitialDelegate)
        deliver = [this, delegate = m_customRenderedInterstitialDelegate](
                      std::shared_ptr<ZARCustomRenderedAd> customAd) {
            // The weak delegate is checked again at delivery time, in case it went away in
            // between.
            if (delegate)
                delegate->interstitialDidReceiveCustomRenderedAd(*this, std::move(customAd));
        };
    // The events object is built on this interstitial, whose finishedRenderingAdView, recordClick
    // and recordCustomAdImpression receive the ad's reports.
    return ZARDeliverCustomRenderedAd(
        slot, *ad, std::make_shared<ZARCustomRenderedAdEvents<ZARInterstitial>>(*this),
        "ZARCustomRenderedInterstitialDelegate", "Interstitial", description(), deliver);
}

} // namespace ads
