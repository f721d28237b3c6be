#pragma once

// Network extras: objects a request carries for one ad network each, keyed by their class name. The
// SDK's own, DVAExtras, holds one dictionary of additional parameters; publishers, mediation and
// debug tools pass extra request keys through it ("gw", "_useOnce", "_ad", "_requestUrl", ...).
// Requests copied from one another share their extras objects. Not locked: set them up before the
// request is loaded.

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <string>

namespace ads {

class DVAAdNetworkExtras {
public:
    virtual ~DVAAdNetworkExtras() = default;
    // The key the request stores it under; one extras object per class.
    virtual std::string className() const = 0;
};

class DVAExtras : public DVAAdNetworkExtras {
public:
    static constexpr const char* kClassName = "DVAExtras";

    std::string className() const override { return kClassName; }

    const platform::Dictionary& additionalParameters() const { return m_additionalParameters; }
    void setAdditionalParameters(platform::Dictionary parameters)
    {
        m_additionalParameters = std::move(parameters);
    }

private:
    platform::Dictionary m_additionalParameters;
};

// A URL carried in a dictionary as an object, as debug extras such as "_requestUrl" hold one (a string
// there is a different ask).
inline constexpr const char* kDVAURLValueTypeName = "NSURL";

inline platform::Value DVAURLValue(platform::URL url)
{
    return platform::Value(
        platform::ObjectReference{std::make_shared<platform::URL>(std::move(url)), kDVAURLValueTypeName});
}

// Null when the value carries no URL object.
inline std::shared_ptr<platform::URL> DVAURLFromValue(const platform::Value& value)
{
    return value.objectOfType<platform::URL>(kDVAURLValueTypeName);
}

} // namespace ads
