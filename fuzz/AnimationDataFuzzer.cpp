// Fuzzes the animations an ad's page sends with "animateViews" (JSON text, as the message carries it):
// whatever the text, no more records than the cap come out, and every frame they hold is finite.

#include "ads/core/DVAAnimationData.h"
#include "ads/foundation/DVAJSON.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace {

bool isFinite(const platform::Rect& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) &&
           std::isfinite(rect.height());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto decoded = ads::dva_decodedJSONObject(std::string_view(reinterpret_cast<const char*>(data), size));
    if (decoded.isError() || !decoded->asArray())
        return 0;
    auto records = ads::DVAAnimationData::animationsDataFromAnimations(*decoded->asArray());
    FUZZ_CHECK(records.size() <= ads::DVAAnimationData::kMaximumAnimations);
    for (const auto& record : records) {
        if (const auto* video = std::get_if<ads::DVAVideoAnimationData>(&record)) {
            FUZZ_CHECK(isFinite(video->initialVideoFrame) && isFinite(video->finalVideoFrame));
            continue;
        }
        const auto& store = std::get<ads::DVAStoreKitProductAnimationData>(record);
        FUZZ_CHECK(isFinite(store.initialStoreKitFrame) && isFinite(store.finalStoreKitFrame));
    }
    return 0;
}
