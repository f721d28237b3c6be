#pragma once

// Where a view sits on the screen and whether it is on screen at all, as the slot sends it with its
// ad requests. Main thread only.

#include "platform/foundation/Value.h"

#include <optional>

namespace platform {
class Screen;
class View;
} // namespace platform

namespace ads {

class DVAViewUtilities {
public:
    // {"x", "y", "width", "height", "visible"} in screen coordinates; nothing for a view without a
    // superview or a window. A hidden view is not visible, nor one wholly left of, right of, above or
    // below the screen's application frame (a left edge exactly on its right edge still counts).
    static std::optional<platform::Dictionary> positionOfViewInScreen(platform::View&,
                                                                      const platform::Screen&);
};

} // namespace ads
