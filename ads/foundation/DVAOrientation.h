#pragma once

// Interface orientations as the SDK exchanges them with ad servers and scripts: the names
// "portrait", "landscape", "any", "p" and "l", the platform's orientation masks (bit 1 << orientation,
// orientations numbered 1 to 4 with 3 and 4 the landscape sides), the switch that lets full-screen ads
// follow the app's orientations, rectangles in interface coordinates, and rectangles and sizes as
// dictionaries for scripts. Stateless; any thread.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ads {

inline constexpr uint32_t kDVAOrientationMaskPortrait = 6;
inline constexpr uint32_t kDVAOrientationMaskLandscape = 24;
inline constexpr uint32_t kDVAOrientationMaskAny = 30;

// "any", "portrait" and "landscape", compared exactly; any other text gives 0.
uint32_t DVAInterfaceOrientationMaskFromString(std::string_view name);
// The orientation's bit; an orientation no mask can hold (below 0 or above 31) gives 0.
uint32_t DVAInterfaceOrientationMaskFromOrientation(int64_t orientation);
bool DVAInterfaceOrientationMaskContainsOrientation(uint32_t mask, int64_t orientation);
bool DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(uint32_t mask);
// "p" for both portraits, "l" for both landscapes, nothing for an unknown orientation.
std::optional<std::string> DVAOrientationStringFromInterfaceOrientation(int64_t orientation);
// "any" for a landscape bit with a portrait bit, "l" for landscape only, "p" for the upright portrait
// without landscape; nothing for an empty mask or one holding only the upside-down portrait.
std::optional<std::string> DVAOrientationStringFromMask(uint32_t mask);

bool DVAIsSplitScreenEnabled();
// Whether full-screen ads take the app's supported orientations (setting "vc_so_app_orient").
bool DVAUsesAppSupportedOrientations();

// {"x", "y", "width", "height"} and {"width", "height"}, each a double.
platform::Dictionary DVADictionaryFromRect(const platform::Rect& rect);
platform::Dictionary DVADictionaryFromSize(const platform::Size& size);

// Systems older than 8.0 keep the screen's coordinates in portrait whatever the interface
// orientation, while ads measure in interface coordinates: there the rectangle is turned into the
// given orientation within the screen's bounds. Newer systems already measure so; the rectangle
// comes back unchanged, as it does for an unknown or upright orientation.
platform::Rect DVARectInInterfaceOrientation(int64_t orientation, const platform::Rect& rect,
                                             const platform::Rect& screenBounds);

} // namespace ads
