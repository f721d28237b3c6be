#pragma once

// Carries the Viewability messages: "trackViewabilityUnit" and "untrackViewabilityUnit" switch the ad
// view's own Viewability reporter on and off; from the SDK-core page, "visibilityChanged" and an
// untrack with a "hashCode" reach the delegate (the core page's web view), which tells the observer of
// that Viewability ID. Made by the ad-view delegate (no delegate) and by the SDK-core web view. Main
// thread only.

#include "ads/core/DVADMSGHandler.h"

#include <cstdint>
#include <memory>

namespace ads {

class DVAViewabilityDMSGHandler;

class DVAViewabilityDMSGHandlerDelegate {
public:
    virtual ~DVAViewabilityDMSGHandlerDelegate() = default;
    virtual void
    viewabilityDMSGHandlerDidReceiveVisibilityNotificationForViewabilityID(bool visible,
                                                                           uint64_t viewabilityID) = 0;
    virtual void
    viewabilityDMSGHandlerDidReceiveUntrackNotificationForViewabilityID(uint64_t viewabilityID) = 0;
};

class DVAViewabilityDMSGHandler final : public DVADMSGHandler {
public:
    explicit DVAViewabilityDMSGHandler(std::weak_ptr<DVAViewabilityDMSGHandlerDelegate> delegate = {})
        : m_delegate(std::move(delegate))
    {
    }

    // A Viewability ID as the page writes it: a non-negative decimal integer.
    static std::optional<uint64_t> viewabilityIDFromParameters(const platform::Dictionary&);

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveViewabilityTrackViewabilityNotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveViewabilityUntrackViewabilityNotification(DVADMSGAdView*,
                                                                   const platform::Dictionary&);
    void adViewDidReceiveViewabilityVisibilityChangedNotification(DVADMSGAdView*,
                                                                  const platform::Dictionary&);

    std::weak_ptr<DVAViewabilityDMSGHandlerDelegate> m_delegate;
};

} // namespace ads
