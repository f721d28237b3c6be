#pragma once

// DVALogbookConfig: the event log's settings as the SDK-core page last delivered them, read afresh from
// the setting "dvas:logbook_config" each time one is made. The numbers come from a server, so they are
// clamped: the beacon interval and the buffer size are positive and finite. A plain value; any thread.

#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ads {

inline constexpr const char* kDVALogbookConfigSettingName = "dvas:logbook_config";

struct DVALogbookConfig {
    static constexpr double kDefaultBeaconInterval = 60.0;
    static constexpr std::int64_t kDefaultMaxBufferedCommandSize = 100;
    // However large a size the server names, a logger buffers no more records than this.
    static constexpr std::int64_t kLargestMaxBufferedCommandSize = 10000;

    // Nothing when the setting is not a dictionary.
    static std::optional<DVALogbookConfig> current();

    bool enabled{false};
    double beaconInterval{kDefaultBeaconInterval};
    bool useJSCore{false};
    std::optional<std::string> version;
    std::optional<platform::URL> scriptURL;
    std::optional<platform::URL> baseURL;
    std::int64_t maxBufferedCommandSize{kDefaultMaxBufferedCommandSize};
    std::string JSConfig;
    // The script's SHA-256 in hexadecimal ("script_sha256"), checked before the script runs when given.
    std::optional<std::string> scriptSHA256;
};

} // namespace ads
