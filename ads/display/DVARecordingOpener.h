#pragma once

// The test double of the click-through opener: it records what it was asked to open, in order, as
// "app <url>", "email <url>" or "sms <url>" (and each dmsg opening as the core double records it). A slot
// double beside it answers the click test's questions and records clicks. Script panels present from
// `topController` once the ad view was touched. Test support
// (ads_display_testsupport); main thread only.

#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/display/DVAOpener.h"

#include <string>
#include <vector>

namespace ads {

class DVARecordingOpener final : public DVARecordingDMSGOpenerOf<DVAOpener> {
public:
    using DVARecordingDMSGOpenerOf::DVARecordingDMSGOpenerOf;

    platform::ViewController* topViewController() const override { return topController.get(); }

    platform::WeakPtr<platform::ViewController> topController;

protected:
    void performOpenEmailComposer(const platform::URL& url) override
    {
        record("email " + url.absoluteString());
    }
    void performOpenSmsComposer(const platform::URL& url) override { record("sms " + url.absoluteString()); }
};

class DVARecordingOpenerSlot final : public DVARecordingDMSGSlot<DVAOpenerSlot> {
public:
    DVASlotState state() const override { return slotState; }
    uint64_t timeLastLoaded() const override { return lastLoaded; }
    void pingClickURLs() override { calls.push_back("pingClickURLs"); }
    void adWillLeaveApplication() override { calls.push_back("adWillLeaveApplication"); }
    void willLeaveAppDueToClick() override { calls.push_back("willLeaveAppDueToClick"); }
    std::shared_ptr<DVAStatisticDictionary> adStatistics() const override { return statistics; }
    std::shared_ptr<DVASlot> slot() const override { return owner; }

    DVASlotState slotState{DVASlotState::ValidAd};
    uint64_t lastLoaded{0};
    std::shared_ptr<DVAStatisticDictionary> statistics;
    std::shared_ptr<DVASlot> owner;
};

} // namespace ads
