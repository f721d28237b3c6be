/*
 * Turns the page's animation array into typed records. Each dictionary entry is sent by its "type"
 * to the video or store reader. That reader reads its two boxes through frameFromBox and
 * boxNumber, and gives nothing when a box number cannot be held by a float. A box that is missing
 * or not a dictionary becomes a zero rectangle, and a box holding "use_current_frame" becomes the
 * keep-current value. The list stops growing once it holds kMaximumAnimations records.
 */
#include "ads/core/DVAAnimationData.h"

#include <cmath>
#include <limits>

namespace ads {

namespace {

// A box entry as a float, as the page's numbers are read; nothing when no finite float holds it.
std::optional<double> boxNumber(const platform::Dictionary& box, std::string_view key)
{
    double number = box.valueForKey(key).doubleValue();
    // The negated comparison also rejects NaN and infinities, since every comparison with NaN is
    // false; 1e39 is beyond the float maximum and gives nothing, while 80.5 passes.
    if (!(std::fabs(number) <= std::numeric_limits<float>::max()))
        return std::nullopt;
    // The number is rounded to float precision before it widens back to double, so the frame
    // carries only what a float can hold.
    return static_cast<float>(number);
}

// A missing box, or one that is no dictionary, is a zero rectangle.
std::optional<platform::Rect> frameFromBox(const platform::Value* box)
{
    const auto* dictionary = box ? box->asDictionary() : nullptr;
    if (!dictionary)
        return platform::Rect{};
    // Only the key's presence counts, and it is checked before any number, so
    // {"use_current_frame": false, "x": 10} still keeps the current frame.
    if (dictionary->contains("use_current_frame"))
        return kDVAAnimationKeepCurrentFrame;
    auto x = boxNumber(*dictionary, "x");
    auto y = boxNumber(*dictionary, "y");
    auto width = boxNumber(*dictionary, "w");
    auto height = boxNumber(*dictionary, "h");
    // One bad number voids the whole frame, and the caller then drops the record.
    if (!x || !y || !width || !height)
        return std::nullopt;
    return platform::Rect{*x, *y, *width, *height};
}

bool isDictionary(const platform::Value* value)
{
    return value && value->isDictionary();
}

} // namespace

std::optional<DVAVideoAnimationData>
DVAVideoAnimationData::initWithAnimation(const platform::Dictionary& animation)
{
    const auto* initialBox = animation.get("initial_video_box");
    const auto* finalBox = animation.get("final_video_box");
    // Presence of either key is enough here, whatever its type: {"initial_video_box": 5} makes a
    // record of two zero rectangles.
    if (!initialBox && !finalBox)
        return std::nullopt;
    auto initialFrame = frameFromBox(initialBox);
    auto finalFrame = frameFromBox(finalBox);
    if (!initialFrame || !finalFrame)
        return std::nullopt;
    return DVAVideoAnimationData{*initialFrame, *finalFrame};
}

std::optional<DVAStoreKitProductAnimationData>
DVAStoreKitProductAnimationData::initWithAnimation(const platform::Dictionary& animation)
{
    const auto* productID = animation.getString("product_id");
    const auto* initialBox = animation.get("initial_app_store_box");
    const auto* finalBox = animation.get("final_app_store_box");
    // Unlike the video reader, this one needs at least one box to be a dictionary and "product_id"
    // to be a string; a number such as 42 is refused.
    if (!productID || (!isDictionary(initialBox) && !isDictionary(finalBox)))
        return std::nullopt;
    auto initialFrame = frameFromBox(initialBox);
    auto finalFrame = frameFromBox(finalBox);
    if (!initialFrame || !finalFrame)
        return std::nullopt;
    std::optional<std::string> requestID;
    if (const auto* text = animation.getString("request_id"))
        requestID = *text;
    return DVAStoreKitProductAnimationData{*productID, std::move(requestID), *initialFrame, *finalFrame};
}

std::vector<DVAAnimationData::Record>
DVAAnimationData::animationsDataFromAnimations(const platform::Array& animations)
{
    std::vector<Record> records;
    for (const auto& entry : animations) {
        // The limit is checked before each entry, so skipped entries never count toward it, and
        // reading ends at the first entry after the limit is reached.
        if (records.size() == kMaximumAnimations)
            break;
        const auto* animation = entry.asDictionary();
        if (!animation)
            continue;
        const auto* type = animation->getString("type");
        if (!type)
            continue;
        // Any other type string, such as "fade", falls through both branches and adds nothing.
        if (*type == "video") {
            if (auto record = DVAVideoAnimationData::initWithAnimation(*animation))
                records.emplace_back(std::move(*record));
        } else if (*type == "in_app_store") {
            if (auto record = DVAStoreKitProductAnimationData::initWithAnimation(*animation))
                records.emplace_back(std::move(*record));
        }
    }
    return records;
}

} // namespace ads
