#pragma once

// The properties an MRAID creative sends with a resize: the new size, its offset from the default
// position, where the close control goes and whether the ad may leave the screen. Made only from a
// complete, sane set (every number finite, the size non-negative, a known close position); a plain
// value, any thread. Also the geometry of a resized ad: where its 50-point close button sits and
// whether a content frame is acceptable within the screen's bounds.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"

#include <cstdint>

#include <optional>
#include <string_view>

namespace ads {

struct DVAMRAIDResizeProperties {
    // The numbers are the close positions' values throughout the SDK.
    enum class CustomClosePosition {
        TopRight = 0,
        TopCenter = 1,
        TopLeft = 2,
        Center = 3,
        BottomRight = 4,
        BottomCenter = 5,
        BottomLeft = 6
    };
    static constexpr double kCloseButtonSize = 50;

    // Nothing unless the dictionary has "width", "height", "offsetX", "offsetY", "customClosePosition"
    // and "allowOffscreen", each of a usable type and value.
    static std::optional<DVAMRAIDResizeProperties> initWithDictionary(const platform::Dictionary&);
    static std::optional<CustomClosePosition> customClosePositionFromName(std::string_view);

    // The close button's square in the content frame; a value outside the table puts it at the frame's
    // origin.
    static platform::Rect closeButtonRectForPositionContentFrame(CustomClosePosition position,
                                                                 const platform::Rect& contentFrame);
    // The platform's resizing flags (flexible margins) that keep the close button in its place as
    // the content changes size; none for a value outside the table.
    static uint32_t resizingFlagsForClosePosition(CustomClosePosition position);
    // Whether the content frame (only its close button when the ad may leave the screen) lies wholly
    // inside the bounds. A frame that is not finite never does.
    static bool isContentFrameValidForBoundsAllowOffscreenCloseButtonPosition(
        const platform::Rect& contentFrame, const platform::Rect& bounds, bool allowOffscreen,
        CustomClosePosition position);
    // The content frame the properties describe: their size at their offset.
    platform::Rect contentFrame() const { return {offsetX, offsetY, width, height}; }

    double width{0};
    double height{0};
    double offsetX{0};
    double offsetY{0};
    CustomClosePosition customClosePosition{CustomClosePosition::TopRight};
    bool allowOffscreen{true};

    bool operator==(const DVAMRAIDResizeProperties&) const = default;
};

} // namespace ads
