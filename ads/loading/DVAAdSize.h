#pragma once

#include "platform/foundation/Geometry.h"

#include <cstdint>

namespace ads {

// The size of a banner ad: fixed points, or flags that resolve on use (full width, smart banner,
// fluid). A plain value; main thread (resolving reads the screen and device).
struct DVAAdSize {
    enum Flags : std::uint32_t {
        FullWidth = 1 << 1,
        SmartBanner = 1 << 4,
        Fluid = 1 << 5,
    };

    platform::Size size;
    std::uint32_t flags{0};

    bool operator==(const DVAAdSize&) const = default;

    bool isFluid() const { return flags & Fluid; }
    // The size the ad takes: a smart banner spans the portrait screen's width and is 50 points high on
    // a phone, 90 on a pad, and 0 by 0 on a device of unknown idiom.
    platform::Size resolvedSize() const;
    // Something an ad can be asked for: a finite, non-negative size that is not empty unless it
    // resolves from its flags.
    bool isValid() const;
};

// Full width, smart banner, portrait.
inline constexpr DVAAdSize kDVAAdSizeSmartBannerPortrait{{}, DVAAdSize::FullWidth | DVAAdSize::SmartBanner};
inline constexpr DVAAdSize kDVAAdSizeInvalid{};

// A custom size of exactly these points.
DVAAdSize DVAAdSizeFromCGSize(platform::Size);

} // namespace ads
