#pragma once

// Finds the numbers of a JSON text too large for a double (1e999, a 400-digit integer), which the JSON
// reader refuses, so that a reader asked to can take each as an infinity instead: the text comes back
// with each such number written as 0, beside the places of those numbers among all the text's numbers,
// in document order. Strings are skipped whole; nothing else of the text changes. Internal to the JSON
// reader (Json.cpp). Free functions with no state; any thread may call them.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace platform {

struct JsonWithOverflowingNumbersAsZero {
    std::string text;
    // The index of each overflowing number among the text's numbers, and whether it is negative.
    std::map<std::size_t, bool> overflowingNumbers;
};

JsonWithOverflowingNumbersAsZero jsonWithOverflowingNumbersAsZero(std::string_view text);

} // namespace platform
