#pragma once

// One "dmsg" message from web content to native code: a URL with the scheme "dmsg" (any case), any
// host, the message name as its path and the arguments as its query. Parameter values are the
// unescaped strings of the query; nothing here decodes JSON or numbers. An immutable value; any
// thread.

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace ads {

class DVANotification {
public:
    static bool isNotificationURL(const platform::URL& url);
    // Nothing for another scheme or an empty name.
    static std::optional<DVANotification> initWithNotificationURL(const platform::URL& url);
    static std::optional<DVANotification> initWithNameParameters(std::string name,
                                                                 platform::Dictionary parameters);

    const std::string& name() const { return m_name; }
    const platform::Dictionary& parameters() const { return m_parameters; }
    // The parameter's text, or nothing when it is absent.
    std::optional<std::string> parameter(std::string_view key) const;
    // "<DVANotification: address> name:<name> parameters:<parameters>".
    std::string description() const;

private:
    DVANotification(std::string name, platform::Dictionary parameters);

    std::string m_name;
    platform::Dictionary m_parameters;
};

// The script that delivers a native message to web content: ZEVA_ReceiveMessage("name", {...}); or,
// without parameters (or with parameters that cannot be written as JSON), ZEVA_ReceiveMessage("name");.
// Name and parameters go in as JSON literals, so no text of theirs can end the call early.
std::string DVABuildReceiveMessageJavaScript(std::string_view name,
                                             const std::optional<platform::Dictionary>& parameters);

} // namespace ads
