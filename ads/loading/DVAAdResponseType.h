#pragma once

// What an ad response holds, told by its headers (DVAAdFetcher): it decides the road the slot takes
// with the ad. The numbers are the ones the event log records.

#include <cstdint>

namespace ads {

enum class DVAAdResponseType : uint64_t {
    Failure = 0,
    HTML = 1,
    Mediation = 2,
    Native = 3,
    CustomRendering = 4,
};

} // namespace ads
