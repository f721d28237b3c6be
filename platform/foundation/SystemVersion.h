#pragma once

#include "platform/foundation/OperatingSystemVersion.h"

// The system version the platform reports, shaped as the phone OS's ("15.0"): the system code
// branches on it as it would on a phone. Linux has no such number, so it is a setting: by default
// the newest version the system branches on, overridable with TPC_SYSTEM_VERSION, the window's
// `--system-version` option or tests. Any thread may read it.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class SystemVersion {
public:
    static constexpr OperatingSystemVersion defaultVersion{15, 0, 0};

    static OperatingSystemVersion current();
    // "12.4" when the patch is 0, as the phone OS writes it; "12.4.1" otherwise.
    static std::string currentString();
    static bool isAtLeast(int major, int minor, int patch);

    // "12", "12.4" or "12.4.1"; nothing for anything else.
    static std::optional<OperatingSystemVersion> parse(std::string_view text);

    // Pins a version; nothing restores the configured one (TPC_SYSTEM_VERSION or the default).
    static void setCurrent(std::optional<OperatingSystemVersion> version);
};

} // namespace platform
