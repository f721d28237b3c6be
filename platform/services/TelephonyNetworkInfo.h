#pragma once

// The cellular side of the network: the subscriber's carrier codes and the radio-access technology.
// A desktop has no cellular radio, so this answers as a phone without a SIM card does: no carrier
// codes and no radio technology. Nothing is ever posted under radioAccessTechnologyDidChangeNotification,
// but callers observe it as they would on a phone. Any thread may use it.

#include <optional>
#include <string>

namespace platform {

struct Carrier {
    std::optional<std::string> carrierName;
    std::optional<std::string> mobileCountryCode;
    std::optional<std::string> mobileNetworkCode;
};

class TelephonyNetworkInfo {
public:
    static constexpr const char* radioAccessTechnologyDidChangeNotification =
        "CTRadioAccessTechnologyDidChangeNotification";

    Carrier subscriberCellularProvider() const { return {}; }
    std::optional<std::string> currentRadioAccessTechnology() const { return std::nullopt; }
};

} // namespace platform
