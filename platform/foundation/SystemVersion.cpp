/*
 * Keeps the system version the platform reports. A pin set by setCurrent is held under a mutex and
 * takes precedence. Otherwise the configured version applies, read once from TPC_SYSTEM_VERSION,
 * with a fallback to the default when the variable is unset or does not parse.
 */
#include "platform/foundation/SystemVersion.h"

#include "platform/foundation/Mutex.h"

#include <atomic>
#include <charconv>
#include <cstdlib>

namespace platform {

namespace {

struct VersionState {
    Mutex mutex;
    std::optional<OperatingSystemVersion> override GUARDED_BY(mutex);
};

VersionState& state()
{
    // The state is allocated once and never deleted, so the mutex and the pin stay usable during
    // static destruction.
    static auto* s_state = new VersionState;
    return *s_state;
}

OperatingSystemVersion configuredVersion()
{
    // This is evaluated once, on first use, so changing the environment variable later has no
    // effect.
    static const OperatingSystemVersion s_configured = [] {
        const char* text = std::getenv("TPC_SYSTEM_VERSION");
        if (!text)
            return SystemVersion::defaultVersion;
        return SystemVersion::parse(text).value_or(SystemVersion::defaultVersion);
    }();
    return s_configured;
}

} // namespace

std::optional<OperatingSystemVersion> SystemVersion::parse(std::string_view text)
{
    int parts[3] = {0, 0, 0};
    std::size_t count = 0;
    const char* position = text.data();
    const char* end = text.data() + text.size();
    while (count < 3) {
        auto result = std::from_chars(position, end, parts[count]);
        if (result.ec != std::errc() || parts[count] < 0)
            return std::nullopt;
        ++count;
        position = result.ptr;
        if (position == end)
            return OperatingSystemVersion{parts[0], parts[1], parts[2]};
        if (*position != '.')
            return std::nullopt;
        ++position;
    }
    return std::nullopt;
}

OperatingSystemVersion SystemVersion::current()
{
    auto& versionState = state();
    MutexLocker lock(versionState.mutex);
    return versionState.override.value_or(configuredVersion());
}

std::string SystemVersion::currentString()
{
    auto version = current();
    std::string text = std::to_string(version.majorVersion) + "." + std::to_string(version.minorVersion);
    // 9.3.0 gives "9.3", and 12.4.1 gives "12.4.1".
    if (version.patchVersion != 0)
        text += "." + std::to_string(version.patchVersion);
    return text;
}

bool SystemVersion::isAtLeast(int major, int minor, int patch)
{
    return current() >= OperatingSystemVersion{major, minor, patch};
}

void SystemVersion::setCurrent(std::optional<OperatingSystemVersion> version)
{
    auto& versionState = state();
    MutexLocker lock(versionState.mutex);
    versionState.override = version;
}

} // namespace platform
