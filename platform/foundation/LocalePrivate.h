#pragma once

// Internals of Locale shared with its tests: the time zone lookup with its file locations as
// arguments, so tests can point it at a fixture instead of the machine's /etc.

#include <filesystem>
#include <string>

namespace platform::locale_private {

// tzVariable is the value of TZ, or null when TZ is unset.
std::string timeZoneName(const char* tzVariable, const std::filesystem::path& localtimeLink,
                         const std::filesystem::path& timezoneFile);

} // namespace platform::locale_private
