#pragma once

// The properties an MRAID creative sends with a resize: the new size, its offset from the default
// position, where the close control goes and whether the ad may leave the screen. Made only from a
// complete, sane set (every number finite, the size non-negative, a known close position); a plain
// value, any thread.

#include "platform/foundation/Value.h"

#include <optional>
#include <string_view>

namespace ads {

struct DVAMRAIDResizeProperties {
    enum class CustomClosePosition {
        TopLeft,
        TopCenter,
        TopRight,
        Center,
        BottomLeft,
        BottomCenter,
        BottomRight
    };

    // Nothing unless the dictionary has "width", "height", "offsetX", "offsetY", "customClosePosition"
    // and "allowOffscreen", each of a usable type and value.
    static std::optional<DVAMRAIDResizeProperties> initWithDictionary(const platform::Dictionary&);
    static std::optional<CustomClosePosition> customClosePositionFromName(std::string_view);

    double width{0};
    double height{0};
    double offsetX{0};
    double offsetY{0};
    CustomClosePosition customClosePosition{CustomClosePosition::TopRight};
    bool allowOffscreen{true};

    bool operator==(const DVAMRAIDResizeProperties&) const = default;
};

} // namespace ads
