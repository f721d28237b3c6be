/*
 * Converts between interface-orientation numbers, their one-bit masks and the short or long names
 * used with servers and scripts. Out-of-range orientation numbers and unknown names give 0 or
 * nothing rather than undefined shifts. The file also turns rectangles and sizes into
 * dictionaries. It rotates rectangles into interface coordinates on systems before 8.0.
 */
#include "ads/foundation/DVAOrientation.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVASettings.h"

namespace ads {

namespace {

// Orientation 1, the upright portrait. The portrait mask 6 also holds bit 4, the upside-down one.
constexpr uint32_t uprightPortraitBit = 1u << 1;

} // namespace

// The comparison is exact and case-sensitive, so "PORTRAIT" or "p" gives 0.
uint32_t DVAInterfaceOrientationMaskFromString(std::string_view name)
{
    if (name == "any")
        return kDVAOrientationMaskAny;
    if (name == "portrait")
        return kDVAOrientationMaskPortrait;
    if (name == "landscape")
        return kDVAOrientationMaskLandscape;
    return 0;
}

uint32_t DVAInterfaceOrientationMaskFromOrientation(int64_t orientation)
{
    // A server or script may hand any number; shifting by it must stay defined.
    if (orientation < 0 || orientation > 31)
        return 0;
    // For example, orientation 3 gives 8.
    return 1u << orientation;
}

bool DVAInterfaceOrientationMaskContainsOrientation(uint32_t mask, int64_t orientation)
{
    // An out-of-range orientation gives mask 0, so even 0xffffffff contains nothing.
    return (mask & DVAInterfaceOrientationMaskFromOrientation(orientation)) != 0;
}

bool DVAInterfaceOrientationMaskAllowsPortraitAndLandscape(uint32_t mask)
{
    // At least one bit from each pair is enough, so 4 | 16 qualifies.
    return (mask & kDVAOrientationMaskLandscape) != 0 && (mask & kDVAOrientationMaskPortrait) != 0;
}

std::optional<std::string> DVAOrientationStringFromInterfaceOrientation(int64_t orientation)
{
    if (orientation == 1 || orientation == 2)
        return "p";
    if (orientation == 3 || orientation == 4)
        return "l";
    return std::nullopt;
}

std::optional<std::string> DVAOrientationStringFromMask(uint32_t mask)
{
    // Either landscape bit (8 or 16) counts. Mask 12 (4 | 8) gives "any", since 4 is a portrait
    // bit.
    bool landscape = (mask & kDVAOrientationMaskLandscape) != 0;
    if (landscape)
        return (mask & kDVAOrientationMaskPortrait) != 0 ? "any" : "l";
    // Only the upside-down portrait, or nothing at all, is no orientation an ad could ask for.
    if ((mask & uprightPortraitBit) != 0)
        return "p";
    // Masks 4, 1 and 0 land here.
    return std::nullopt;
}

bool DVAIsSplitScreenEnabled()
{
    return DVAApplication::sharedInstance().isSplitScreenEnabled();
}

bool DVAUsesAppSupportedOrientations()
{
    // The setting defaults to off.
    return DVASettingsBool("vc_so_app_orient", false);
}

platform::Dictionary DVADictionaryFromRect(const platform::Rect& rect)
{
    return platform::Dictionary{
        {"x", rect.origin.x}, {"y", rect.origin.y}, {"width", rect.size.width}, {"height", rect.size.height}};
}

platform::Dictionary DVADictionaryFromSize(const platform::Size& size)
{
    return platform::Dictionary{{"width", size.width}, {"height", size.height}};
}

platform::Rect DVARectInInterfaceOrientation(int64_t orientation, const platform::Rect& rect,
                                             const platform::Rect& screenBounds)
{
    // From 8.0 on, the rectangle comes back unchanged.
    if (DVADevice::sharedInstance().isOSAtLeastMajorMinorPatch(8, 0, 0))
        return rect;
    // Distances from the rectangle to each screen edge. With a 320 x 480 screen and rect (10, 20,
    // 100, 50): top 20, bottom 410, left 10, right 210.
    double top = rect.origin.y;
    double bottom = screenBounds.size.height - (rect.origin.y + rect.size.height);
    double left = rect.origin.x;
    double right = screenBounds.size.width - (rect.origin.x + rect.size.width);
    switch (orientation) {
    case 2:
        // Upside down: (210, 410, 100, 50).
        return platform::Rect(right, bottom, rect.size.width, rect.size.height);
    case 3:
        // Width and height swap: (20, 210, 50, 100).
        return platform::Rect(top, right, rect.size.height, rect.size.width);
    case 4:
        // The other landscape side gives (410, 10, 50, 100).
        return platform::Rect(bottom, left, rect.size.height, rect.size.width);
    default:
        // Orientation 1 and any unknown number reach here.
        return rect;
    }
}

} // namespace ads
