#pragma once

// Which headers a report that leaves the device (safe-browsing reports, bad-ad reports) must leave
// out: credentials and cookies always, whatever the server's settings say, and the names its settings
// add ("header_to_scrub"). Names compare without case. Any thread.

#include "platform/foundation/Value.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

inline constexpr std::array<std::string_view, 4> kDVAAlwaysScrubbedHeaders{
    "authorization", "cookie", "proxy-authorization", "set-cookie"};
// The most names a setting may add; the rest are ignored.
inline constexpr std::size_t kDVAMaximumScrubbedHeaderNames = 64;

// The string entries of a "header_to_scrub" array, lower-cased; none for any other value.
std::vector<std::string> DVAHeaderNamesToScrub(const platform::Value* names);
bool DVAShouldScrubHeader(std::string_view name, const std::vector<std::string>& namesToScrub);
// The text without its "Name: value" lines whose header is to be scrubbed.
std::string DVAScrubHeaderLines(std::string_view text, const std::vector<std::string>& namesToScrub);

} // namespace ads
