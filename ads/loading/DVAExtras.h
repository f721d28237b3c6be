#pragma once

// Network extras: objects a request carries for one ad network each, keyed by their class name. The
// SDK's own, DVAExtras, holds one dictionary of additional parameters; publishers, mediation and
// debug tools pass extra request keys through it ("gw", "_useOnce", "_ad", "_requestUrl", ...).
// Requests copied from one another share their extras objects. Not locked: set them up before the
// request is loaded.

#include "platform/foundation/Value.h"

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

} // namespace ads
