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
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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
    // An orientation change a page asks for is animated for at most this long.
    static constexpr double kMaximumAnimationDurationSeconds = 10;
    // A parameter text longer than this is ignored: nothing a handler passes on needs more.
    static constexpr std::size_t kMaximumParameterLength = 16 * 1024;

    // The parameter's text; nothing when it is absent, not a string or longer than the cap.
    static std::optional<std::string> stringParameter(const platform::Dictionary& parameters,
                                                      std::string_view key,
                                                      std::size_t maximumLength = kMaximumParameterLength);
    // The parameter made into a URL; nothing when it is absent or no URL.
    static std::optional<platform::URL> URLFromParams(const platform::Dictionary& parameters,
                                                      std::string_view key);
    // The parameter as a finite number of at most `maximum` and at least 0 (clamped); 0 when it is
    // absent or not a number's text.
    static double clampedNumberParameter(const platform::Dictionary& parameters, std::string_view key,
                                         double maximum);
    // The parameter's text read as the platform reads a boolean; nothing when it is absent.
    static std::optional<bool> boolParameter(const platform::Dictionary& parameters, std::string_view key);
    // The parameter's text read as the platform reads a number (0 for text that is none); nothing when
    // it is absent or not finite.
    static std::optional<double> numberParameter(const platform::Dictionary& parameters,
                                                 std::string_view key);
    // The parameter's integer value when it is a number's text, else the default.
    static int64_t integerForKeyFromDictionaryWithDefaultValue(std::string_view key,
                                                               const platform::Dictionary& parameters,
                                                               int64_t defaultValue);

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

    // An action that calls one method of the handler class with the ad view and the parameters.
    template<typename Handler>
    static Action method(void (Handler::*body)(DVADMSGAdView*, const platform::Dictionary&))
    {
        return
            [body](DVADMSGHandler& handler, DVADMSGAdView* adView, const platform::Dictionary& parameters) {
                (static_cast<Handler&>(handler).*body)(adView, parameters);
            };
    }
    // Runs the second-level action named by the parameter `key`; false when it names none.
    bool performSubAction(const ActionTable& subActions, std::string_view key, DVADMSGAdView* adView,
                          const platform::Dictionary& parameters);

private:
    std::vector<std::pair<DVANotification, platform::WeakPtr<DVADMSGAdView>>> m_bufferedNotifications;
};

} // namespace ads
