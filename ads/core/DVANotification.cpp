/*
 * Parses "dmsg" URLs into named messages with string parameters, and builds the script that sends
 * a message back to the page. initWithNotificationURL checks the scheme, drops the path's leading
 * slash to get the name and hands off to initWithNameParameters, which refuses an empty name. The
 * private constructor keeps every instance behind these checks.
 */
#include "ads/core/DVANotification.h"

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "platform/foundation/Json.h"

#include <cstdio>

namespace ads {

DVANotification::DVANotification(std::string name, platform::Dictionary parameters)
    : m_name(std::move(name)), m_parameters(std::move(parameters))
{
}

bool DVANotification::isNotificationURL(const platform::URL& url)
{
    return DVAURLHasScheme(url, "dmsg");
}

std::optional<DVANotification> DVANotification::initWithNotificationURL(const platform::URL& url)
{
    if (!isNotificationURL(url))
        return std::nullopt;
    std::string path = url.path();
    // The keys keep their case: dmsg arguments are case-sensitive.
    return initWithNameParameters(path.empty() ? path : path.substr(1),
                                  DVADictionaryFromURLQuery(url, false));
}

std::optional<DVANotification> DVANotification::initWithNameParameters(std::string name,
                                                                       platform::Dictionary parameters)
{
    if (name.empty())
        return std::nullopt;
    return DVANotification(std::move(name), std::move(parameters));
}

std::optional<std::string> DVANotification::parameter(std::string_view key) const
{
    const auto* value = m_parameters.get(key);
    // A key holding a non-string value reads as absent, the same as a missing key.
    if (!value || !value->isString())
        return std::nullopt;
    return *value->asString();
}

std::string DVANotification::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<DVANotification: " + std::string(address) + "> name:" + m_name +
           " parameters:" + platform::Value(m_parameters).description();
}

std::string DVABuildReceiveMessageJavaScript(std::string_view name,
                                             const std::optional<platform::Dictionary>& parameters)
{
    std::string script = "ZEVA_ReceiveMessage(" + platform::toJson(platform::Value(name));
    if (parameters) {
        // Parameters that cannot be written as JSON are left out rather than failing, so the page
        // still receives the name.
        if (auto json = dva_JSONStringPretty(*parameters, false); !json.isError())
            script += ", " + json.value();
    }
    return script + ");";
}

} // namespace ads
