/*
 * Answers each part's questions by forwarding to the slot and passes each part's news on as calls
 * to the slot. Reads come from the slot's own state: its ad view, its current and loading ads,
 * whether it is an interstitial or mediating, the impression flag, its intermission and its owner.
 * Only three answers take more than a forward. The forced orientation is read from the ad view's
 * controller, and the owner's frame and the MRAID load are each answered only while the weakly
 * held owner is still there.
 */
#include "ads/loading/DVASlotPartsHost.h"

#include "ads/foundation/DVAForcedAdOrientationProvider.h"
#include "ads/loading/DVASlot.h"
#include "platform/ui/ViewController.h"

namespace ads {

DVASlotAdView* DVASlotPartsHost::adView() const
{
    return m_slot.adView();
}

const std::shared_ptr<DVAAd>& DVASlotPartsHost::ad() const
{
    return m_slot.ad();
}

bool DVASlotPartsHost::isInterstitial() const
{
    return m_slot.isInterstitial();
}

bool DVASlotPartsHost::isMediating() const
{
    return m_slot.isMediating();
}

bool DVASlotPartsHost::viewabilityAdHasMadeImpression() const
{
    return m_slot.impressionsAndClicks().viewHasMadeImpression();
}

bool DVASlotPartsHost::hasIntermission() const
{
    return m_slot.intermission() != nullptr;
}

// The orientation comes only from a controller that is a DVAForcedAdOrientationProvider. No ad
// view, no controller, or a controller of another kind all give 0.
int64_t DVASlotPartsHost::adViewForcedOrientation()
{
    auto* view = adView();
    auto* controller = view ? view->DMSGAdView().viewController() : nullptr;
    auto* provider = dynamic_cast<DVAForcedAdOrientationProvider*>(controller);
    return provider ? provider->forcedAdOrientation() : 0;
}

std::optional<platform::Rect> DVASlotPartsHost::ownerFrameInInterface() const
{
    // The owner may already be gone; then no frame is given, just as an owner that does not answer
    // gives none.
    auto* delegate = owner();
    return delegate ? delegate->frameInInterface() : std::nullopt;
}

void DVASlotPartsHost::viewabilityDidLoadMRAIDAd()
{
    // With no owner the MRAID load goes unheard; nothing else is told of it.
    if (auto* delegate = owner())
        delegate->slotDidLoadMRAIDAd(m_slot);
}

bool DVASlotPartsHost::slotHasAttemptedAnAdRequestAtLeastOnce() const
{
    // Until this is true the reload timer refuses to schedule.
    return m_slot.m_slotHasAttemptedAnAdRequestAtLeastOnce;
}

void DVASlotPartsHost::reloadCurrentRequest()
{
    m_slot.reloadCurrentRequest();
}

void DVASlotPartsHost::reportManualImpressionToMediatedNetwork()
{
    m_slot.reportManualImpressionToMediatedNetwork();
}

void DVASlotPartsHost::adDidMakeImpression()
{
    m_slot.adDidMakeImpression();
}

void DVASlotPartsHost::adClickWasPinged()
{
    m_slot.adClickWasPinged();
}

DVASlotOwner* DVASlotPartsHost::owner() const
{
    return m_slot.owner();
}

const DVAAdType& DVASlotPartsHost::adType() const
{
    return m_slot.adType();
}

const std::shared_ptr<DVAAd>& DVASlotPartsHost::loadingAd() const
{
    return m_slot.loadingAd();
}

} // namespace ads
