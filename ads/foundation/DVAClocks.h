#pragma once

// The SDK's two clocks, both read through platform::Clock::current() so tests drive them with a
// manual clock. Any thread may read them.

#include <cstdint>

namespace ads {

// Milliseconds since the first reading, plus 1: the first reading is 1, never 0, because callers
// use 0 for "no time recorded". Readings never decrease, even when a test swaps the clock.
uint64_t DVAMonotonicMilliseconds();

// Seconds since the machine booted, with the fraction in [0, 1).
double DVASecondsSinceBoot();

} // namespace ads
