/*
 * Connects a banner view to its slot: correlator and manual-impression settings are read and
 * written on the slot, and custom-ad rendering, clicks and impressions are reported through
 * ZARSlot functions. The slot's callbacks are answered here. Preemption and will-load go to
 * m_correlationTracker, size changes to the ad size delegate, app events to m_appEventDelegate,
 * and custom-rendered ads to ZARDeliverCustomRenderedAd.
 */
#include "ads/formats/ZARBannerView.h"

#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/MainThread.h"

namespace ads {

ZARBannerView::~ZARBannerView() = default;

void ZARBannerView::setValidAdSizesWithSizes(std::vector<DVAAdSize> sizes)
{
    // The sizes are stored before DVANoteValidAdSizesSet is called.
    setValidAdSizes(std::move(sizes));
    DVANoteValidAdSizesSet();
}

void ZARBannerView::resize(const DVAAdSize& size)
{
    MAIN_THREAD_ONLY();
    setAdSizeAndReload(size, false);
    DVANoteBannerResized();
}

std::shared_ptr<DVACorrelator> ZARBannerView::correlator() const
{
    return slot().correlator();
}

void ZARBannerView::setCorrelator(std::shared_ptr<DVACorrelator> correlator)
{
    slot().setCorrelator(std::move(correlator));
}

bool ZARBannerView::enableManualImpressions() const
{
    return slot().manualImpressionsEnabled();
}

void ZARBannerView::setEnableManualImpressions(bool enabled)
{
    slot().setManualImpressionsEnabled(enabled);
}

void ZARBannerView::recordImpression()
{
    MAIN_THREAD_ONLY();
    slot().pingManualTrackingURLs();
}

void ZARBannerView::finishedRenderingAdView(platform::View&)
{
    MAIN_THREAD_ONLY();
    ZARSlotFinishedRenderingCustomAd(&slot());
}

void ZARBannerView::recordClick()
{
    MAIN_THREAD_ONLY();
    ZARSlotRecordCustomAdClick(&slot());
}

void ZARBannerView::recordCustomAdImpression()
{
    MAIN_THREAD_ONLY();
    ZARSlotRecordCustomAdImpression(&slot());
}

bool ZARBannerView::slotShouldPreemptInProgressRequest(DVASlot& slot)
{
    return m_correlationTracker.slotShouldPreemptInProgressRequest(slot);
}

void ZARBannerView::slotWillLoadAdWithRequest(DVASlot& slot, const DVARequest&)
{
    m_correlationTracker.slotWillLoadAdWithRequest(slot);
}

void ZARBannerView::slotWillResizeToAdSize(DVASlot&, const DVAAdSize& size)
{
    // A resize to the size already shown tells the delegate nothing; e.g. a 320x50 ad in a 320x50
    // view is silent.
    if (DVAAdSizesAreEqual(size, adSize()))
        return;
    if (auto* delegate = adSizeDelegate())
        delegate->adViewWillChangeAdSizeTo(*this, size);
}

void ZARBannerView::slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& name,
                                                   const std::optional<std::string>& info)
{
    // With no app-event delegate the event is dropped.
    if (auto* delegate = m_appEventDelegate.get())
        delegate->adViewDidReceiveAppEventWithInfo(*this, name, info);
}

platform::ErrorOr<void>
ZARBannerView::slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot& slot,
                                                                 const std::shared_ptr<DVAAd>& ad)
{
    MAIN_THREAD_ONLY();
    // A null ad is left to the base banner's handling.
    if (!ad)
        return DVABannerView::slotNotifyPublisherToRenderCustomRenderingAdError(slot, ad);
    std::function<void(std::shared_ptr<ZARCustomRenderedAd>)> deliver;
    // Without a custom-rendered delegate, deliver stays empty. The lambda holds its own copy of
    // the delegate, checked again when called, so changing the member later does not redirect this
    // ad.
    if (m_customRenderedBannerViewDelegate)
        deliver = [this, delegate = m_customRenderedBannerViewDelegate](
                      std::shared_ptr<ZARCustomRenderedAd> customAd) {
            if (delegate)
                delegate->bannerViewDidReceiveCustomRenderedAd(*this, std::move(customAd));
        };
    // The events object is bound to this view; the delegate type name, "Banner view" and
    // description() go along as given.
    return ZARDeliverCustomRenderedAd(
        slot, *ad, std::make_shared<ZARCustomRenderedAdEvents<ZARBannerView>>(*this),
        "ZARCustomRenderedBannerViewDelegate", "Banner view", description(), deliver);
}

} // namespace ads
