#pragma once

// The page's requests to hold back the moments its ad view would otherwise move on:
// - "delayPageClosed" ("start" and/or "stop" true) is posted as the notifications
//   "delay_page_close_start" / "delay_page_close_stop" with the ad view as object, for whoever closes
//   the ad; held until the ad view is attached to its placement.
// - "delayPageLoaded" ("start", "stop" or "cancel") counts the page's delays of its finished load and
//   tells the delegate (the banner delegate) each change; "cancel" ends the count and forgets the
//   delegate. It is taken synchronously, inside the navigation callback, before the load can finish.
// Made by the ad-view delegates; main thread only.

#include "ads/core/DVADMSGHandler.h"

#include <cstdint>

namespace ads {

class DVADelayPageCloseDMSGHandler final : public DVADMSGHandler {
public:
    static constexpr const char* kDelayPageCloseStartNotification = "delay_page_close_start";
    static constexpr const char* kDelayPageCloseStopNotification = "delay_page_close_stop";

    bool shouldBufferNotification(const DVANotification&, DVADMSGAdView*) override;

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveDelayPageCloseAction(DVADMSGAdView*, const platform::Dictionary&);
};

class DVADelayPageLoadDMSGHandler;

class DVADelayPageLoadDMSGHandlerDelegate {
public:
    virtual void loadHandlerDidChangeDelayFromTo(DVADelayPageLoadDMSGHandler&, int64_t from, int64_t to) = 0;
    virtual void loadHandlerDidCancel(DVADelayPageLoadDMSGHandler&) = 0;

protected:
    ~DVADelayPageLoadDMSGHandlerDelegate() = default;
};

class DVADelayPageLoadDMSGHandler final : public DVADMSGHandler {
public:
    // A page cannot hold its load back more often than this.
    static constexpr int64_t kMaximumDelayCount = 1000;

    explicit DVADelayPageLoadDMSGHandler(platform::WeakPtr<DVADelayPageLoadDMSGHandlerDelegate> delegate)
        : m_delegate(delegate)
    {
    }

    int64_t delayCount() const { return m_delayCount; }
    bool shouldHandleNotificationSynchronously() const override { return true; }

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDelayPageLoadWithArguments(DVADMSGAdView*, const platform::Dictionary&);
    void changeDelayCount(int64_t to);

    int64_t m_delayCount{0};
    platform::WeakPtr<DVADelayPageLoadDMSGHandlerDelegate> m_delegate;
};

} // namespace ads
