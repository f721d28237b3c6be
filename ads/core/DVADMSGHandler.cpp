/*
 * Turns a message's string parameters into typed values and dispatches messages to the action
 * table that a handler class supplies. Every parameter reader goes through stringParameter, so the
 * same length cap applies to all of them. handleRequest turns a URL into a notification, and
 * handleNotification looks up its name, asks shouldBufferNotification, and then either runs the
 * action or holds the message. Held messages keep their ad view only weakly, so flushBuffer skips
 * messages whose view is gone and offers the rest to handleNotification again.
 */
#include "ads/core/DVADMSGHandler.h"

#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ads {

std::optional<std::string> DVADMSGHandler::stringParameter(const platform::Dictionary& parameters,
                                                           std::string_view key, std::size_t maximumLength)
{
    // The cap counts bytes: text exactly maximumLength long is kept, and one byte more gives
    // nothing.
    const auto* text = parameters.getString(key);
    if (!text || text->size() > maximumLength)
        return std::nullopt;
    return *text;
}

std::optional<platform::URL> DVADMSGHandler::URLFromParams(const platform::Dictionary& parameters,
                                                           std::string_view key)
{
    auto text = stringParameter(parameters, key);
    if (!text)
        return std::nullopt;
    // A malformed address gives nothing, just as an absent one does, so callers cannot tell the
    // two apart.
    auto url = platform::URL::parse(*text);
    if (url.isError())
        return std::nullopt;
    return url.releaseValue();
}

double DVADMSGHandler::clampedNumberParameter(const platform::Dictionary& parameters, std::string_view key,
                                              double maximum)
{
    auto text = stringParameter(parameters, key);
    if (!text)
        return 0;
    double number = 0;
    // from_chars has to consume the whole text. "12px" stops at 'p' and gives 0, and so does " 3",
    // because leading spaces are not accepted. "nan" and "inf" parse but fail isfinite. "-5"
    // clamps to 0, and "25" with maximum 10 gives 10.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(number))
        return 0;
    return std::clamp(number, 0.0, maximum);
}

std::optional<bool> DVADMSGHandler::boolParameter(const platform::Dictionary& parameters,
                                                  std::string_view key)
{
    auto text = stringParameter(parameters, key);
    if (!text)
        return std::nullopt;
    return platform::Value(*text).boolValue();
}

std::optional<double> DVADMSGHandler::numberParameter(const platform::Dictionary& parameters,
                                                      std::string_view key)
{
    auto text = stringParameter(parameters, key);
    if (!text)
        return std::nullopt;
    // No range limit applies here; only a non-finite result gives nothing.
    double number = platform::Value(*text).doubleValue();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

int64_t DVADMSGHandler::integerForKeyFromDictionaryWithDefaultValue(std::string_view key,
                                                                    const platform::Dictionary& parameters,
                                                                    int64_t defaultValue)
{
    auto text = stringParameter(parameters, key);
    if (!text)
        return defaultValue;
    int64_t number = 0;
    // Overflow of int64_t gives result_out_of_range, and therefore the default. "12.5" stops at
    // '.' and also gives the default.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    if (error != std::errc() || end != text->data() + text->size())
        return defaultValue;
    return number;
}

bool DVADMSGHandler::performSubAction(const ActionTable& subActions, std::string_view key,
                                      DVADMSGAdView* adView, const platform::Dictionary& parameters)
{
    auto name = stringParameter(parameters, key);
    if (!name)
        return false;
    // The table's std::less<> lets the lookup compare strings without building a key; the
    // sub-action receives the same parameters as the outer message.
    auto action = subActions.find(*name);
    if (action == subActions.end())
        return false;
    action->second(*this, adView, parameters);
    return true;
}

bool DVADMSGHandler::handleRequest(const platform::URL& url, DVADMSGAdView* adView)
{
    // A URL that makes no notification returns false, so the caller can offer it to the next
    // handler.
    auto notification = DVANotification::initWithNotificationURL(url);
    return notification && handleNotification(*notification, adView);
}

bool DVADMSGHandler::handleNotification(const DVANotification& notification, DVADMSGAdView* adView)
{
    // A null table is checked before buffering, so a handler that knows no message never holds
    // one.
    const ActionTable* table = actionBlockDictionary();
    if (!table)
        return false;
    auto action = table->find(notification.name());
    if (action == table->end())
        return false;
    // The hold is decided only after the name is known. When the buffer is full the message is
    // dropped, yet it still counts as handled, so no later handler takes it.
    if (shouldBufferNotification(notification, adView)) {
        if (m_bufferedNotifications.size() < kMaximumBufferedNotifications)
            m_bufferedNotifications.emplace_back(notification, adView);
        return true;
    }
    action->second(*this, adView, notification.parameters());
    return true;
}

void DVADMSGHandler::flushBuffer()
{
    MAIN_THREAD_ONLY();
    // Moving the buffer out first means a message held again during the replay goes into the
    // member and not into the vector being iterated. The clear is needed because a moved-from
    // vector is valid but its contents are unspecified.
    auto held = std::move(m_bufferedNotifications);
    m_bufferedNotifications.clear();
    for (auto& [notification, adView] : held) {
        // The view the message was for is gone: there is nothing left to act on.
        if (!adView)
            continue;
        // This call may hold the message again, which happens while the view is still not ready.
        handleNotification(notification, adView.get());
    }
}

} // namespace ads
