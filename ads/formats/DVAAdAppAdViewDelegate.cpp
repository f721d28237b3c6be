/*
 * Adds full-screen behaviour on top of the base ad-view delegate. The constructor registers dmsg
 * handlers according to the controller's slot. A clicked link schedules a click ping on the main
 * queue. Load start and finish write monotonic times into the ad's statistics before the base
 * class is told. Each hook reaches the slot through the weakly held controller, so each one copes
 * with a controller, slot or ad that is already gone.
 */
#include "ads/formats/DVAAdAppAdViewDelegate.h"

#include "ads/core/DVAAdAppDMSGHandler.h"
#include "ads/core/DVAAppEventDMSGHandler.h"
#include "ads/formats/DVAAdAppViewController.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVASlot.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// Walks controller, then slot, then ad, and returns null at the first missing link, so callers
// only need to test the result.
std::shared_ptr<DVAStatisticDictionary> slotAdStatistics(DVAAdAppViewController* controller)
{
    auto slot = controller ? controller->slot() : nullptr;
    return slot && slot->ad() ? slot->ad()->statistics() : nullptr;
}

// Only an exact "1" disables the pings; an unset setting or any other value leaves them on.
bool secondClickPingsDisabled()
{
    return DVASettingsObject("second_interstitial_click_disabled") == platform::Value("1");
}

} // namespace

DVAAdAppAdViewDelegate::DVAAdAppAdViewDelegate(DVAAdAppViewController& controller,
                                               std::unique_ptr<DVAOpener> opener)
    : DVAAdViewDelegate(std::move(opener)), m_adAppViewController(&controller)
{
    // Added before the slot check, so even a controller with no slot gets this handler.
    addDMSGHandler(std::make_shared<DVAAdAppDMSGHandler>());
    auto slot = controller.slot();
    // Without a slot, or with a slot that is not interstitial, the constructor ends here and the
    // two slot-bound handlers are never added.
    if (!slot || !slot->isInterstitial())
        return;
    addDMSGHandler(std::make_shared<DVAAppEventDMSGHandler>(slot));
    addDMSGHandler(std::make_shared<DVAAdMetadataDMSGHandler>(slot));
}

bool DVAAdAppAdViewDelegate::adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(
    DVAAdView& adView, const platform::URLRequest& request, platform::NavigationType type)
{
    MAIN_THREAD_ONLY();
    if (type == platform::NavigationType::LinkClicked && !secondClickPingsDisabled()) {
        auto* controller = m_adAppViewController.get();
        // The slot is captured weakly and resolved only when the task runs, so a slot freed before
        // then is skipped rather than kept alive by the ping.
        std::weak_ptr<DVASlot> slot = controller ? controller->slot() : nullptr;
        // Deferred to a later turn of the main queue, so the navigation decision returns first;
        // the base class still decides whether the load goes ahead.
        platform::DispatchQueue::main().async([slot] {
            if (auto liveSlot = slot.lock())
                liveSlot->pingClickURLs();
        });
    }
    return DVAAdViewDelegate::adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(adView, request,
                                                                                           type);
}

void DVAAdAppAdViewDelegate::adViewDidStartLoad(DVAAdView& adView)
{
    MAIN_THREAD_ONLY();
    // The landing page's first start is the one that counts.
    if (auto statistics = slotAdStatistics(m_adAppViewController.get());
        statistics && !statistics->objectForKeyedSubscript("tlanding_page_load_start"))
        statistics->setObjectForKeyShouldNotifyDelegate(platform::Value(DVAMonotonicMilliseconds()),
                                                        "tlanding_page_load_start", true);
    DVAAdViewDelegate::adViewDidStartLoad(adView);
}

void DVAAdAppAdViewDelegate::adViewDidFinishLoad(DVAAdView& adView)
{
    MAIN_THREAD_ONLY();
    // Overwritten on every finish, so the end follows the most recent load while the start keeps
    // the first; both are monotonic milliseconds, so only their difference means anything.
    if (auto statistics = slotAdStatistics(m_adAppViewController.get()))
        statistics->setObjectForKeyShouldNotifyDelegate(platform::Value(DVAMonotonicMilliseconds()),
                                                        "tlanding_page_load_end", true);
    DVAAdViewDelegate::adViewDidFinishLoad(adView);
}

} // namespace ads
