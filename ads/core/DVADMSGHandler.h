#pragma once

// The base of every dmsg handler: a handler owns a table from message name to action (one table per
// handler class, built once and shared), runs the action of a message it knows, and may hold a
// message back until the ad view is ready, replaying it at the next flush. The ad-view delegate and
// the SDK-core web view offer each message to their handlers in turn; the first that knows it takes
// it.
//
// A handler lives as long as the list that holds it. Main thread only, except that a handler that
// handles messages synchronously runs them on the thread that delivered the navigation.

#include "ads/core/DVADMSGAdView.h"
#include "ads/core/DVANotification.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ads {

class DVADMSGHandler {
public:
    // Calls one method of the handler with the ad view (null when it is gone) and the message's
    // parameters.
    using Action = std::function<void(DVADMSGHandler&, DVADMSGAdView*, const platform::Dictionary&)>;
    using ActionTable = std::map<std::string, Action, std::less<>>;

    // Held messages beyond this many are dropped: web content decides how many it sends.
    static constexpr std::size_t kMaximumBufferedNotifications = 64;

    virtual ~DVADMSGHandler() = default;

    // Whether the URL is a dmsg message this handler took.
    bool handleRequest(const platform::URL& url, DVADMSGAdView* adView);
    // Whether this handler knows the message; a message held back counts as handled.
    bool handleNotification(const DVANotification& notification, DVADMSGAdView* adView);
    // Offers every held message again, in arrival order; those still to be held are held again.
    void flushBuffer();

    virtual bool shouldBufferNotification(const DVANotification&, DVADMSGAdView*) { return false; }
    virtual bool shouldHandleNotificationSynchronously() const { return false; }

protected:
    // The class's table; null for a handler that knows no message.
    virtual const ActionTable* actionBlockDictionary() const { return nullptr; }

private:
    std::vector<std::pair<DVANotification, platform::WeakPtr<DVADMSGAdView>>> m_bufferedNotifications;
};

} // namespace ads
