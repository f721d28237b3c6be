#pragma once

// The last touch an ad's page reported ("touch" message: x, y and duration, -1 for a value it did not
// give), kept for the click signals of later requests. Main thread only.

#include <cstdint>
#include <optional>

namespace ads {

struct DVATouchSignal {
    int64_t x{-1};
    int64_t y{-1};
    int64_t duration{-1};

    bool operator==(const DVATouchSignal&) const = default;
};

void DVARecordTouchSignal(int64_t x, int64_t y, int64_t duration);
// Nothing until a page has reported a touch.
std::optional<DVATouchSignal> DVALastTouchSignal();
void DVAResetTouchSignalForTesting();

} // namespace ads
