#pragma once

// Keeps a dismissed interstitial's page running a little longer when its creative asked to delay its
// page close ("delay_page_close_start", until "delay_page_close_stop" or the setting
// "dva:delay_page_close_timeout", 2 s): the ad view goes into the application's placeholder view, off
// screen, and the slot lives on until then. Without such a wish the slot ends as the ad is dismissed.
//
// Made and owned by its interstitial; while it keeps a page running it also keeps itself. Main thread
// only.

#include "ads/loading/DVASlot.h"
#include "platform/foundation/NotificationCenter.h"

#include <memory>
#include <vector>

namespace ads {

class DVAInterstitialOwner : public std::enable_shared_from_this<DVAInterstitialOwner> {
public:
    DVAInterstitialOwner();

    // The interstitial made or adopted its slot: the creative's wishes are heard from its ad view.
    void interstitialDidCreateSlot(DVASlot& slot);
    void interstitialWillBePresented(std::shared_ptr<DVASlot> slot);
    void interstitialIsDismissed();

    bool isInterstitialCloseDelayed() const { return m_isInterstitialCloseDelayed; }
    // The slot whose page runs on after its dismissal; null when none does.
    const std::shared_ptr<DVASlot>& pageCloseDelayedSlot() const { return m_pageCloseDelayedSlot; }
    double delayPageCloseTimeoutInterval() const { return m_delayPageCloseTimeoutInterval; }

private:
    void interstitialDelayPageCloseStarted();
    void interstitialDelayPageCloseStopped();
    void stopObserving() { m_observers.clear(); }

    bool m_isSlotCreated{false};
    bool m_isInterstitialCloseDelayed{false};
    std::shared_ptr<DVASlot> m_presentedSlot;
    std::shared_ptr<DVASlot> m_pageCloseDelayedSlot;
    double m_delayPageCloseTimeoutInterval;
    std::vector<std::unique_ptr<platform::ObserverToken>> m_observers;
};

} // namespace ads
