#include "ads/foundation/DVARequestError.h"

#include <array>

namespace ads {

std::string DVARequestErrorFixedText(int64_t code)
{
    static constexpr std::array<const char*, 14> messages = {
        "Invalid ad request parameter(s). Check the Xcode console for details.",
        "No ad to show.",
        "A network error occurred.",
        "Server error processing the request.",
        "This device's OS is %@. It is below the minimum of %ld.%ld.",
        "The Doruva Ad request was unable to be fulfilled before a timeout occurred.",
        "Will not send request because interstitial object has been used.",
        "The mediation response was invalid.",
        "Cannot find an ad network adapter for mediation.",
        "No ad to show from all configured ad networks.",
        "Incompatible ad type requested.",
        "Internal error.",
        "Invalid argument.",
        "Received invalid response.",
    };
    if (code < 0 || code >= static_cast<int64_t>(messages.size()))
        code = kDVAErrorInternalError;
    return std::string("Request Error: ") + messages[static_cast<std::size_t>(code)];
}

platform::Error DVARequestErrorWithDescription(int64_t code, std::optional<std::string> description)
{
    std::string text = description ? std::move(*description) : DVARequestErrorFixedText(code);
    platform::Dictionary userInfo;
    userInfo.set("NSLocalizedFailureReason", text);
    return platform::Error(kDVAErrorDomain, code, std::move(text), std::move(userInfo));
}

} // namespace ads
