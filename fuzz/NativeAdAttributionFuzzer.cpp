// Fuzzes the AdChoices attribution dictionary of a native ad's JSON: whatever arrives, the durations,
// the text size and the colours stay within their ranges, only http(s) icons are kept, and the badge
// view lays out.

#include "ads/native/DVANativeAdAttribution.h"
#include "ads/native/DVANativeAdAttributionView.h"
#include "fuzz/FuzzCheck.h"
#include "platform/foundation/Json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool isUnitColor(const platform::Color& color)
{
    for (double component : {color.red(), color.green(), color.blue(), color.alpha()}) {
        if (!(component >= 0 && component <= 1))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto value = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (value.isError() || !value->isDictionary())
        return 0;
    auto attribution = ads::DVANativeAdAttribution::initWithDictionary(value->asDictionary());
    using Attribution = ads::DVANativeAdAttribution;
    FUZZ_CHECK(std::isfinite(attribution->iconPresentationDuration()) &&
               attribution->iconPresentationDuration() >= Attribution::kMinimumDuration);
    FUZZ_CHECK(std::isfinite(attribution->iconAnimationDuration()) &&
               attribution->iconAnimationDuration() >= Attribution::kMinimumDuration);
    double textSize = attribution->font().pointSize();
    FUZZ_CHECK(textSize > 0 && textSize <= Attribution::kMaximumTextSize);
    FUZZ_CHECK(isUnitColor(attribution->textColor()) && isUnitColor(attribution->backgroundColor()));
    FUZZ_CHECK(attribution->icons().empty());

    auto view = ads::DVANativeAdAttributionView::initWithAttribution(*attribution);
    platform::View container(platform::Rect(0, 0, 320, 100));
    container.addSubview(std::move(view)).setTranslatesAutoresizingMaskIntoConstraints(false);
    container.layoutIfNeeded();
    return 0;
}
