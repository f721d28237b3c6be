#pragma once

// What an ad view needs of the ad it shows: the creative's HTML, the address it is read as coming
// from, the orientations it supports and whether it is a test ad to be labelled. Made by whoever hands
// the ad over (the slot, from the fetched ad). A plain value.

#include "platform/foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ads {

struct DVAAdViewContent {
    std::string adHTML;
    std::optional<platform::URL> adBaseURL;
    // An interface-orientation mask; 0 when the ad names none.
    uint32_t supportedOrientations{0};
    bool renderTestAdLabel{false};
};

} // namespace ads
