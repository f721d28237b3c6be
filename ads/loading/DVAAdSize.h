#pragma once

// The size of a banner ad: fixed points and a set of flags. Fixed sizes are the industry's standard
// banners; smart, full-width and fluid sizes resolve against the screen when an ad is requested or
// laid out. Plain values and free functions; resolving reads the screen and the device, so it runs on
// the main thread, everything else on any thread.

#include "platform/foundation/Error.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ads {

enum DVAAdSizeFlag : uint64_t {
    kDVAAdSizeFlagCustom = 1,
    kDVAAdSizeFlagFullWidth = 2,
    kDVAAdSizeFlagSkinny = 4,
    kDVAAdSizeFlagLandscape = 8,
    kDVAAdSizeFlagSmart = 16,
    kDVAAdSizeFlagFluid = 32,
};

struct DVAAdSize {
    platform::Size size;
    uint64_t flags{0};

    // Equal sizes and flags, as DVAAdSizesAreEqual.
    bool operator==(const DVAAdSize&) const = default;
};

inline constexpr DVAAdSize kDVAAdSizeBanner{{320, 50}, 0};
inline constexpr DVAAdSize kDVAAdSizeLargeBanner{{320, 100}, 0};
inline constexpr DVAAdSize kDVAAdSizeMediumRectangle{{300, 250}, 0};
inline constexpr DVAAdSize kDVAAdSizeFullBanner{{468, 60}, 0};
inline constexpr DVAAdSize kDVAAdSizeLeaderboard{{728, 90}, 0};
inline constexpr DVAAdSize kDVAAdSizeSkyscraper{{120, 600}, 0};
inline constexpr DVAAdSize kDVAAdSizeSmartBannerPortrait{{0, 0},
                                                         kDVAAdSizeFlagSmart | kDVAAdSizeFlagFullWidth};
inline constexpr DVAAdSize kDVAAdSizeSmartBannerLandscape{
    {0, 0}, kDVAAdSizeFlagSmart | kDVAAdSizeFlagLandscape | kDVAAdSizeFlagFullWidth};
inline constexpr DVAAdSize kDVAAdSizeSmartBannerSkinnyPortrait{
    {0, 0}, kDVAAdSizeFlagSmart | kDVAAdSizeFlagSkinny | kDVAAdSizeFlagFullWidth};
inline constexpr DVAAdSize kDVAAdSizeSmartBannerSkinnyLandscape{
    {0, 0}, kDVAAdSizeFlagSmart | kDVAAdSizeFlagLandscape | kDVAAdSizeFlagSkinny | kDVAAdSizeFlagFullWidth};
inline constexpr DVAAdSize kDVAAdSizeFluid{{0, 0}, kDVAAdSizeFlagFluid};
inline constexpr DVAAdSize kDVAAdSizeInvalid{{-1, -1}, 0};

// The type name a boxed ad size carries.
inline constexpr std::string_view kDVAAdSizeObjCType = "{DVAAdSize={CGSize=dd}Q}";

// A standard size (or the invalid one) when the points match one, else those points as a custom size.
DVAAdSize DVAMakeAdSizeFromCGSize(platform::Size size);
DVAAdSize DVAMakeFluidAdSizeWithCGSize(platform::Size size);
bool DVAAdSizesAreEqual(const DVAAdSize& first, const DVAAdSize& second);
// The points the ad takes on this screen and device; zero by zero when the size names none.
platform::Size DVAResolveAdSizeToCGSize(const DVAAdSize& size);
bool DVAIsFluidAdSize(const DVAAdSize& size);
bool DVAIsFullWidthAdSize(const DVAAdSize& size);
bool DVAIsSmartBannerAdSize(const DVAAdSize& size);
// False only for kDVAAdSizeInvalid.
bool DVAIsValidAdSize(const DVAAdSize& size);
// As DVAIsValidAdSize; an invalid size also sets `error` (when given) to "Invalid ad size." (code 12).
bool DVAValidateAdSize(const DVAAdSize& size, platform::Error* error);
// The constant's name for a named size ("kDVAAdSizeBanner"), else a description of its kind.
std::string DVADescribeAdSize(const DVAAdSize& size);
platform::Value DVAMakeNSValueFromAdSize(const DVAAdSize& size);
// The boxed size, or kDVAAdSizeInvalid for any other value.
DVAAdSize DVAMakeAdSizeFromNSValue(const platform::Value& value);
// "320x50" → 320 by 50; text that is not a size reads as zero by zero.
platform::Size DVAParseCGSizeFromSizeString(std::string_view text);
// "{320, 50}", as the phone OS writes a size.
std::string DVAStringFromCGSize(platform::Size size);

} // namespace ads
