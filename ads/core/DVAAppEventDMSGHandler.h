#pragma once

// Carries the page's events for the publisher to its slot: "appEvent" (a named event with optional
// info; held until the slot has a placement) and "adMetadata" (the ad's metadata changed). The slot
// passes each to its delegate when that listens. Made by the banner and ad-app delegates with their
// slot, held weakly: once it is gone the messages go nowhere. Main thread only.

#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVADMSGSlot.h"

#include <memory>

namespace ads {

class DVAAppEventDMSGHandler final : public DVADMSGHandler {
public:
    explicit DVAAppEventDMSGHandler(std::weak_ptr<DVADMSGSlot> slot) : m_slot(std::move(slot)) {}

    bool shouldBufferNotification(const DVANotification&, DVADMSGAdView*) override;

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveAppEventNotification(DVADMSGAdView*, const platform::Dictionary&);

    std::weak_ptr<DVADMSGSlot> m_slot;
};

class DVAAdMetadataDMSGHandler final : public DVADMSGHandler {
public:
    explicit DVAAdMetadataDMSGHandler(std::weak_ptr<DVADMSGSlot> slot) : m_slot(std::move(slot)) {}

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidChangeAdMetadataNotification(DVADMSGAdView*, const platform::Dictionary&);

    std::weak_ptr<DVADMSGSlot> m_slot;
};

} // namespace ads
