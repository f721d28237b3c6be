/*
 * Maps request error codes to fixed English messages and wraps either that text or a caller's own
 * description into an error of the SDK's domain. DVARequestErrorWithDescription falls back to
 * DVARequestErrorText when no description is given.
 */
#include "ads/loading/DVARequestError.h"

#include <iterator>

namespace ads {

std::string DVARequestErrorText(std::int64_t code)
{
    // Indexed by code, so the order must follow the DVAErrorCode values from 0 up; inserting a
    // message shifts every later code's text.
    static const char* const messages[] = {
        "Invalid request.",
        "No ad to show.",
        "A network error occurred.",
        "The ad server returned an error.",
        "Operating system version is too low.",
        "Request timed out.",
        "Will not send request because interstitial object has been used.",
        "Received invalid mediation data.",
        "Mediation adapter error.",
        "Mediation ad network had no ad to show.",
        "Invalid ad size for mediation.",
        "Internal error.",
        "Invalid argument.",
        "Received invalid response.",
    };
    // Negative codes and codes past the table, such as 14, get the unknown-error text instead of
    // reading outside the array.
    if (code < 0 || code >= static_cast<std::int64_t>(std::size(messages)))
        return "Request Error: Unknown error.";
    return std::string("Request Error: ") + messages[code];
}

platform::Error DVARequestErrorWithDescription(std::int64_t code, std::optional<std::string> description)
{
    std::string text = description ? std::move(*description) : DVARequestErrorText(code);
    // The failure reason carries the same text that is passed as the error's description.
    platform::Dictionary userInfo{{"NSLocalizedFailureReason", text}};
    return platform::Error(kDVAErrorDomain, code, text, std::move(userInfo));
}

} // namespace ads
