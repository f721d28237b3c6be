#pragma once

// The records an ad's page asks to animate with its "animateViews" message: the box of the native video
// under the page, and the box of a store sheet shown inside the ad. Read from the page's animation
// dictionaries ("type" "video" or "in_app_store"); a box is {"x", "y", "w", "h"} (absent numbers read as
// 0, so a missing box is a zero rectangle) or {"use_current_frame": ...}, which reads as
// kDVAAnimationKeepCurrentFrame. Plain values; any thread.

#include "platform/foundation/Geometry.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ads {

// The box that keeps a view where it is.
inline constexpr platform::Rect kDVAAnimationKeepCurrentFrame{-1, -1, -1, -1};

struct DVAVideoAnimationData {
    // Nothing unless the animation has "initial_video_box" or "final_video_box", or when a box holds a
    // number that is not finite.
    static std::optional<DVAVideoAnimationData> initWithAnimation(const platform::Dictionary&);

    platform::Rect initialVideoFrame;
    platform::Rect finalVideoFrame;
};

struct DVAStoreKitProductAnimationData {
    // Nothing unless "product_id" is a string and "initial_app_store_box" or "final_app_store_box" a
    // dictionary, or when a box holds a number that is not finite.
    static std::optional<DVAStoreKitProductAnimationData> initWithAnimation(const platform::Dictionary&);

    std::string productIdentifier;
    // The page's "request_id", under which it hears that the sheet was dismissed; nothing when it gave
    // no string.
    std::optional<std::string> dismissalNotificationRequestIdentifier;
    platform::Rect initialStoreKitFrame;
    platform::Rect finalStoreKitFrame;
};

struct DVAAnimationData {
    using Record = std::variant<DVAVideoAnimationData, DVAStoreKitProductAnimationData>;

    // A page decides how many animations it sends; records beyond this many are dropped.
    static constexpr std::size_t kMaximumAnimations = 64;

    // The records of the animations in their order; entries of another type, and entries that make no
    // record, are skipped.
    static std::vector<Record> animationsDataFromAnimations(const platform::Array&);
};

} // namespace ads
