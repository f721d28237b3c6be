#include "ads/core/DVANotification.h"

#include "ads/foundation/DVAURLHelpers.h"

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
    if (!value || !value->isString())
        return std::nullopt;
    return *value->asString();
}

} // namespace ads
