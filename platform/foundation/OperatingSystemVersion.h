#pragma once

// A system version as three numbers, ordered part by part. A plain value; any thread.

#include <compare>

namespace platform {

struct OperatingSystemVersion {
    long majorVersion{0};
    long minorVersion{0};
    long patchVersion{0};

    auto operator<=>(const OperatingSystemVersion&) const = default;
};

} // namespace platform
