// Fuzzes the MRAID properties a creative sends, as the dmsg message URLs that carry them (a resize, or
// orientation properties with an animation duration): resize properties are made only from a complete,
// sane set (every number finite, the size not negative, a known close position), and an animation
// duration is always a finite number within its bounds.

#include "ads/core/DVADMSGHandler.h"
#include "ads/core/DVAMRAIDResizeProperties.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzNotification.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto notification =
        fuzzNotificationFromURLText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!notification)
        return 0;
    const auto& parameters = notification->parameters();
    if (auto properties = ads::DVAMRAIDResizeProperties::initWithDictionary(parameters)) {
        FUZZ_CHECK(std::isfinite(properties->width) && std::isfinite(properties->height));
        FUZZ_CHECK(std::isfinite(properties->offsetX) && std::isfinite(properties->offsetY));
        FUZZ_CHECK(properties->width >= 0 && properties->height >= 0);
        const auto* position = parameters.get("customClosePosition");
        FUZZ_CHECK(position && position->asString() &&
                   ads::DVAMRAIDResizeProperties::customClosePositionFromName(*position->asString()) ==
                       properties->customClosePosition);
    }
    double duration = ads::DVADMSGHandler::clampedNumberParameter(
        parameters, "animationDuration", ads::DVADMSGHandler::kMaximumAnimationDurationSeconds);
    FUZZ_CHECK(std::isfinite(duration) && duration >= 0 &&
               duration <= ads::DVADMSGHandler::kMaximumAnimationDurationSeconds);
    return 0;
}
