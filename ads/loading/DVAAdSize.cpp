/*
 * Builds ad sizes, resolves them to points, validates, describes, boxes and parses them. Fixed
 * sizes are matched by points against the six standard banners. Resolution takes the first flag
 * that matches, in the order fluid, full width, custom. Full-width sizes read the main screen's
 * portrait bounds and the device idiom. Descriptions try the named constants before falling back
 * to text based on the flags.
 */
#include "ads/loading/DVAAdSize.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <utility>

namespace ads {

namespace {

// Both building from points and resolving unflagged sizes check this list, so an unflagged size
// not in it resolves to zero by zero.
constexpr std::array<DVAAdSize, 6> kStandardSizes = {kDVAAdSizeBanner,          kDVAAdSizeLargeBanner,
                                                     kDVAAdSizeMediumRectangle, kDVAAdSizeFullBanner,
                                                     kDVAAdSizeLeaderboard,     kDVAAdSizeSkyscraper};

bool hasFlag(const DVAAdSize& size, uint64_t flag)
{
    return (size.flags & flag) != 0;
}

bool isStandardSize(platform::Size size)
{
    for (const auto& standard : kStandardSizes) {
        if (standard.size == size)
            return true;
    }
    return false;
}

// Width is the portrait width, or the portrait height when the landscape flag is set. Height
// depends on the idiom: 50 on a phone (32 in landscape), 90 on a pad (66 when skinny). For
// example, a 375 by 667 phone resolves smart landscape to 667 by 32.
platform::Size resolveFullWidth(const DVAAdSize& adSize)
{
    // The screen the device's static parameters describe: the main screen in portrait form.
    platform::Size portrait = platform::Screen::main().portraitBounds().size;
    bool landscape = hasFlag(adSize, kDVAAdSizeFlagLandscape);
    double width = landscape ? portrait.height : portrait.width;
    double height = 0;
    switch (platform::Device::current().userInterfaceIdiom()) {
    case platform::UserInterfaceIdiom::Phone:
        height = landscape ? 32 : 50;
        break;
    case platform::UserInterfaceIdiom::Pad:
        height = hasFlag(adSize, kDVAAdSizeFlagSkinny) ? 66 : 90;
        break;
    // Idioms other than phone and pad have no banner height, so they resolve to zero by zero.
    default:
        return {};
    }
    // Smart takes the idiom's height. Custom keeps its own height, so {0, 100} with flags 3 on a
    // 768-wide pad gives 768 by 100. Full width with neither flag resolves to zero by zero.
    if (hasFlag(adSize, kDVAAdSizeFlagSmart))
        return {width, height};
    if (hasFlag(adSize, kDVAAdSizeFlagCustom))
        return {width, adSize.size.height};
    return {};
}

} // namespace

DVAAdSize DVAMakeAdSizeFromCGSize(platform::Size size)
{
    // The invalid points are checked first, so {-1, -1} gives the invalid constant rather than a
    // custom size.
    if (kDVAAdSizeInvalid.size == size)
        return kDVAAdSizeInvalid;
    for (const auto& standard : kStandardSizes) {
        if (standard.size == size)
            return standard;
    }
    // Any other points become a custom size; for example, 320 by 51.
    return {size, kDVAAdSizeFlagCustom};
}

DVAAdSize DVAMakeFluidAdSizeWithCGSize(platform::Size size)
{
    return {size, kDVAAdSizeFlagFluid};
}

bool DVAAdSizesAreEqual(const DVAAdSize& first, const DVAAdSize& second)
{
    return first == second;
}

platform::Size DVAResolveAdSizeToCGSize(const DVAAdSize& size)
{
    // Unflagged sizes resolve only when they are standard, so kDVAAdSizeInvalid resolves to zero
    // by zero.
    if (size.flags == 0)
        return isStandardSize(size.size) ? size.size : platform::Size{};
    // Fluid is checked before full width and custom, so it wins when several flags are set.
    if (hasFlag(size, kDVAAdSizeFlagFluid)) {
        if (size.size != platform::Size{})
            return size.size;
        // A fluid size with no points takes the key window's width and a height of one point.
        return {DVADevice::sharedInstance().standardizedOrientedKeyWindowSize().width, 1.0};
    }
    if (hasFlag(size, kDVAAdSizeFlagFullWidth))
        return resolveFullWidth(size);
    if (hasFlag(size, kDVAAdSizeFlagCustom))
        return size.size;
    return {};
}

bool DVAIsFluidAdSize(const DVAAdSize& size)
{
    return hasFlag(size, kDVAAdSizeFlagFluid);
}

bool DVAIsFullWidthAdSize(const DVAAdSize& size)
{
    return hasFlag(size, kDVAAdSizeFlagFullWidth);
}

bool DVAIsSmartBannerAdSize(const DVAAdSize& size)
{
    return hasFlag(size, kDVAAdSizeFlagSmart);
}

bool DVAIsValidAdSize(const DVAAdSize& size)
{
    // Only an exact match with the invalid constant's points and flags fails, so {-1, -1} with the
    // custom flag is valid.
    return !DVAAdSizesAreEqual(size, kDVAAdSizeInvalid);
}

bool DVAValidateAdSize(const DVAAdSize& size, platform::Error* error)
{
    if (DVAIsValidAdSize(size))
        return true;
    if (error)
        *error = DVARequestErrorWithDescription(kDVAErrorInvalidArgument, "Invalid ad size.");
    return false;
}

std::string DVAStringFromCGSize(platform::Size size)
{
    return "{" + DVAStringFromDouble(size.width) + ", " + DVAStringFromDouble(size.height) + "}";
}

std::string DVADescribeAdSize(const DVAAdSize& size)
{
    static const std::array<std::pair<DVAAdSize, const char*>, 12> names = {{
        {kDVAAdSizeBanner, "kDVAAdSizeBanner"},
        {kDVAAdSizeLargeBanner, "kDVAAdSizeLargeBanner"},
        {kDVAAdSizeMediumRectangle, "kDVAAdSizeMediumRectangle"},
        {kDVAAdSizeFullBanner, "kDVAAdSizeFullBanner"},
        {kDVAAdSizeLeaderboard, "kDVAAdSizeLeaderboard"},
        {kDVAAdSizeSkyscraper, "kDVAAdSizeSkyscraper"},
        {kDVAAdSizeSmartBannerSkinnyPortrait, "kDVAAdSizeSmartBannerSkinnyPortrait"},
        {kDVAAdSizeSmartBannerSkinnyLandscape, "kDVAAdSizeSmartBannerSkinnyLandscape"},
        {kDVAAdSizeSmartBannerPortrait, "kDVAAdSizeSmartBannerPortrait"},
        {kDVAAdSizeSmartBannerLandscape, "kDVAAdSizeSmartBannerLandscape"},
        {kDVAAdSizeFluid, "kDVAAdSizeFluid"},
        {kDVAAdSizeInvalid, "kDVAAdSizeInvalid"},
    }};
    // Named constants come first, so the smart banners get their names instead of the full-width
    // text.
    for (const auto& [named, name] : names) {
        if (DVAAdSizesAreEqual(named, size))
            return name;
    }
    // Full width is checked before custom and fluid, and its height is printed with %f; for
    // example, 250.000000.
    if (hasFlag(size, kDVAAdSizeFlagFullWidth)) {
        char height[64];
        std::snprintf(height, sizeof height, "%f", size.size.height);
        return std::string("Full width DVAAdSize with height: ") + height;
    }
    if (hasFlag(size, kDVAAdSizeFlagCustom))
        return "Custom DVAAdSize: " + DVAStringFromCGSize(size.size);
    if (hasFlag(size, kDVAAdSizeFlagFluid))
        return "Fluid DVAAdSize: " + DVAStringFromCGSize(size.size);
    // Flags that no branch above names are printed in hex; for example, flags 0x48 print as 48.
    char flags[32];
    std::snprintf(flags, sizeof flags, "%llx", static_cast<unsigned long long>(size.flags));
    return "DVAAdSize: " + DVAStringFromCGSize(size.size) + ", " + flags;
}

platform::Value DVAMakeNSValueFromAdSize(const DVAAdSize& size)
{
    // Boxes a copy under kDVAAdSizeObjCType; DVAMakeAdSizeFromNSValue reads back only values boxed
    // under that type name.
    return platform::Value::object(std::make_shared<DVAAdSize>(size), std::string(kDVAAdSizeObjCType));
}

DVAAdSize DVAMakeAdSizeFromNSValue(const platform::Value& value)
{
    auto boxed = value.objectOfType<DVAAdSize>(kDVAAdSizeObjCType);
    // Anything else, such as an empty value or a plain size, reads back as invalid.
    return boxed ? *boxed : kDVAAdSizeInvalid;
}

platform::Size DVAParseCGSizeFromSizeString(std::string_view text)
{
    // Exactly one 'x' is required; text with none or with two gives zero by zero.
    auto separator = text.find('x');
    if (separator == std::string_view::npos || text.find('x', separator + 1) != std::string_view::npos)
        return {};
    // A part counts only when from_chars uses all of it; otherwise that part alone is zero, so
    // "320xabc" gives 320 by 0.
    auto number = [](std::string_view part) {
        double value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return error == std::errc() && end == part.data() + part.size() ? value : 0.0;
    };
    return {number(text.substr(0, separator)), number(text.substr(separator + 1))};
}

} // namespace ads
