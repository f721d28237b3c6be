#pragma once

// For tests only (platform_foundation_testsupport): shorthands for values a test writes as literals.
// Test files pull them in with a using-declaration, which any number of files may repeat.

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace platform::values_for_testing {

// A URL the test knows to be valid; a typo fails the test at once.
inline URL url(std::string_view text)
{
    return URL::parse(text).releaseValue();
}

inline std::string text(const Data& data)
{
    return std::string(data.begin(), data.end());
}

} // namespace platform::values_for_testing
