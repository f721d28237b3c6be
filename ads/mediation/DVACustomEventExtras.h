#pragma once

// The publisher's extras for its custom events: one dictionary per custom-event label, so that several
// custom events of one request each get their own. Registered on the request like any network extras;
// the custom-events adapter hands a custom event the dictionary of the label its mediation entry names.
// Not locked: set it up before the request is loaded.

#include "ads/loading/DVAExtras.h"
#include "platform/foundation/Value.h"

#include <map>
#include <optional>
#include <string>

namespace ads {

class DVACustomEventExtras final : public DVAAdNetworkExtras {
public:
    static constexpr const char* kClassName = "DVACustomEventExtras";

    std::string className() const override { return kClassName; }

    // Nothing as extras removes the label's entry; without a label nothing changes and the publisher's
    // log says why.
    void setExtrasForLabel(std::optional<platform::Dictionary> extras,
                           const std::optional<std::string>& label);
    std::optional<platform::Dictionary> extrasForLabel(const std::string& label) const;
    void removeAllExtras() { m_extras.clear(); }
    const std::map<std::string, platform::Dictionary>& allExtras() const { return m_extras; }

private:
    std::map<std::string, platform::Dictionary> m_extras;
};

} // namespace ads
