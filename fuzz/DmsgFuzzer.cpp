// Fuzzes dmsg message URLs as web content sends them: a URL of any other scheme or without a name
// gives no message; a message has a non-empty name and string parameters only, and its parameters
// always make a receive-message script that is one call.

#include "ads/core/DVANotification.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/URL.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = platform::URL::parse(text);
    if (url.isError())
        return 0;
    auto notification = ads::DVANotification::initWithNotificationURL(*url);
    if (!notification)
        return 0;
    FUZZ_CHECK(ads::DVANotification::isNotificationURL(*url));
    FUZZ_CHECK(!notification->name().empty());
    for (const auto& [key, value] : notification->parameters())
        FUZZ_CHECK(value.isString());
    std::string script =
        ads::DVABuildReceiveMessageJavaScript(notification->name(), notification->parameters());
    FUZZ_CHECK(script.starts_with("ZEVA_ReceiveMessage(\"") && script.ends_with(");"));
    FUZZ_CHECK(script.find('\n') == std::string::npos);
    return 0;
}
