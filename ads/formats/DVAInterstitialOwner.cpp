/*
 * Delays ending a dismissed interstitial's slot when its creative asks. Presentation and the
 * creative's start notice record the slot to keep. Dismissal either invalidates the presented slot
 * or parks the kept ad view in the placeholder. A stop notice or the time-out then removes and
 * invalidates it and drops the subscriptions.
 */
#include "ads/formats/DVAInterstitialOwner.h"

#include "ads/core/DVADelayPageDMSGHandlers.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVASettings.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

#include <cmath>

namespace ads {

DVAInterstitialOwner::DVAInterstitialOwner()
    : m_delayPageCloseTimeoutInterval(DVASettingsPositiveDouble("dva:delay_page_close_timeout", 2.0))
{
}

void DVAInterstitialOwner::interstitialDidCreateSlot(DVASlot& slot)
{
    MAIN_THREAD_ONLY();
    if (m_isSlotCreated)
        return;
    // Set before the ad-view check, so even a slot without an ad view uses up the single
    // subscription.
    m_isSlotCreated = true;
    auto* adView = slot.adView();
    if (!adView)
        return;
    const void* object = adView->DMSGAdView().notificationObject();
    auto& center = platform::NotificationCenter::defaultCenter();
    auto observe = [&](const char* name, void (DVAInterstitialOwner::*handler)()) {
        // Handlers hold the owner weakly, so a subscription alone never keeps it alive; the tokens
        // live until stopObserving.
        m_observers.push_back(
            center.addObserver(name, object, [owner = weak_from_this(), handler](const auto&) {
                // The creative's messages come on the main thread.
                if (auto live = owner.lock())
                    ((*live).*handler)();
            }));
    };
    observe(DVADelayPageCloseDMSGHandler::kDelayPageCloseStartNotification,
            &DVAInterstitialOwner::interstitialDelayPageCloseStarted);
    observe(DVADelayPageCloseDMSGHandler::kDelayPageCloseStopNotification,
            &DVAInterstitialOwner::interstitialDelayPageCloseStopped);
}

void DVAInterstitialOwner::interstitialDelayPageCloseStarted()
{
    m_pageCloseDelayedSlot = m_presentedSlot;
    m_isInterstitialCloseDelayed = true;
}

void DVAInterstitialOwner::interstitialWillBePresented(std::shared_ptr<DVASlot> slot)
{
    MAIN_THREAD_ONLY();
    m_presentedSlot = std::move(slot);
    // A start notice before presentation left the delayed slot null; this catches the slot
    // presented afterwards.
    if (m_isInterstitialCloseDelayed)
        m_pageCloseDelayedSlot = m_presentedSlot;
}

void DVAInterstitialOwner::interstitialIsDismissed()
{
    MAIN_THREAD_ONLY();
    // Moving out leaves m_presentedSlot null, so a later dismissal finds nothing to invalidate.
    auto presented = std::move(m_presentedSlot);
    if (!m_pageCloseDelayedSlot) {
        if (presented)
            presented->invalidate();
        return;
    }
    // The page runs on off screen, in the application's placeholder, until its creative is done.
    if (auto* adView = m_pageCloseDelayedSlot->adView())
        (void)DVAApplication::placeholderView().addSubview(adView->view());
    // Holds the owner strongly until the time-out, default 2 s. If the creative stops first, this
    // later call finds no kept slot and only clears the subscriptions.
    platform::DispatchQueue::main().asyncAfter(
        DVAMillisecondsFromSeconds(m_delayPageCloseTimeoutInterval),
        [owner = shared_from_this()] { owner->interstitialDelayPageCloseStopped(); });
}

void DVAInterstitialOwner::interstitialDelayPageCloseStopped()
{
    if (auto slot = std::move(m_pageCloseDelayedSlot)) {
        auto* adView = slot->adView();
        // Detached only while it still sits in the placeholder, so a view moved elsewhere
        // meanwhile stays there.
        if (adView && adView->view().superview() == &DVAApplication::placeholderView())
            adView->view().removeFromSuperview();
        slot->invalidate();
    }
    stopObserving();
}

} // namespace ads
