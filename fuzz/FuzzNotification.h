#pragma once

// The dmsg message that web content would send as this URL text: nothing when the text makes no URL,
// or the URL no message. Used only by the programs in this folder.

#include "ads/core/DVANotification.h"
#include "platform/foundation/URL.h"

#include <optional>
#include <string_view>

inline std::optional<ads::DVANotification> fuzzNotificationFromURLText(std::string_view text)
{
    auto url = platform::URL::parse(text);
    if (url.isError())
        return std::nullopt;
    return ads::DVANotification::initWithNotificationURL(*url);
}
