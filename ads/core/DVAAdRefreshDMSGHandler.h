#pragma once

// Carries "refresh" with "action" "pause" or "resume": the page stops or restarts its slot's automatic
// reload. Ignored while the setting "enable_refresh_dmsg_protection" is on. The slot is the opener's
// at the time of the message. Made by the ad-view delegate with its opener, which it holds weakly;
// main thread only.

#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVADMSGOpener.h"

namespace ads {

class DVAAdRefreshDMSGHandler final : public DVADMSGHandler {
public:
    explicit DVAAdRefreshDMSGHandler(platform::WeakPtr<DVADMSGOpener> opener) : m_opener(opener) {}

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveRefreshAction(DVADMSGAdView*, const platform::Dictionary&);

    platform::WeakPtr<DVADMSGOpener> m_opener;
};

} // namespace ads
