/*
 * Parses an MRAID resize-properties dictionary into a DVAMRAIDResizeProperties. Numbers may be
 * numeric values or strings holding exactly one number, and flags may be bools or the strings
 * "true", "false", "1" and "0"; any missing, malformed, non-finite or negative-size entry rejects
 * the whole set. The rest is geometry keyed by CustomClosePosition: the close button's square
 * within a content frame, the resizing flags that keep it in place, and a bounds check on either
 * the frame or that square. The flag table depends on the enum's values 0 to 6.
 */
#include "ads/core/DVAMRAIDResizeProperties.h"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace ads {

namespace {

// A number's text longer than this is no size a creative means.
constexpr std::size_t kMaximumNumberLength = 32;

// The whole value as a finite number: a number, or a string that is exactly one number.
std::optional<double> finiteNumber(const platform::Value* value)
{
    // A null pointer means the key is absent.
    if (!value)
        return std::nullopt;
    double number = 0;
    if (value->isInteger() || value->isDouble()) {
        number = value->doubleValue();
    } else if (const auto* text = value->asString()) {
        // Empty and overlong strings are rejected before parsing; a string of 64 digits exceeds
        // the 32-character limit.
        if (text->empty() || text->size() > kMaximumNumberLength)
            return std::nullopt;
        // from_chars accepts no leading whitespace, so " 300" fails. "1e400" reports out of range,
        // and the end check rejects trailing text such as "300px".
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
        if (error != std::errc() || end != text->data() + text->size())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // This catches "inf" and "nan", which from_chars parses, as well as numeric infinities and
    // NaNs.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<bool> flag(const platform::Value* value)
{
    if (!value)
        return std::nullopt;
    if (value->isBool())
        return value->boolValue();
    // Numbers are not flags: an integer 1 is neither a bool nor a string, so it gives nothing.
    const auto* text = value->asString();
    if (!text)
        return std::nullopt;
    if (*text == "true" || *text == "1")
        return true;
    if (*text == "false" || *text == "0")
        return false;
    return std::nullopt;
}

} // namespace

std::optional<DVAMRAIDResizeProperties::CustomClosePosition>
DVAMRAIDResizeProperties::customClosePositionFromName(std::string_view name)
{
    // Names match exactly and case-sensitively, so "Top-Left" is unknown.
    static constexpr std::array<std::pair<std::string_view, CustomClosePosition>, 7> names{{
        {"top-left", CustomClosePosition::TopLeft},
        {"top-center", CustomClosePosition::TopCenter},
        {"top-right", CustomClosePosition::TopRight},
        {"center", CustomClosePosition::Center},
        {"bottom-left", CustomClosePosition::BottomLeft},
        {"bottom-center", CustomClosePosition::BottomCenter},
        {"bottom-right", CustomClosePosition::BottomRight},
    }};
    for (const auto& [text, position] : names) {
        if (text == name)
            return position;
    }
    return std::nullopt;
}

std::optional<DVAMRAIDResizeProperties>
DVAMRAIDResizeProperties::initWithDictionary(const platform::Dictionary& dictionary)
{
    auto width = finiteNumber(dictionary.get("width"));
    auto height = finiteNumber(dictionary.get("height"));
    // Offsets move the ad from its default position and may be negative; a size may not.
    auto offsetX = finiteNumber(dictionary.get("offsetX"));
    auto offsetY = finiteNumber(dictionary.get("offsetY"));
    const auto* closeName = dictionary.get("customClosePosition");
    auto allowOffscreen = flag(dictionary.get("allowOffscreen"));
    // The close position must be a string, so a number such as 3 is rejected even though it is a
    // valid enum value.
    if (!width || !height || !offsetX || !offsetY || !allowOffscreen || !closeName || !closeName->asString())
        return std::nullopt;
    // Zero is accepted as a size; only the offsets may be negative.
    if (*width < 0 || *height < 0)
        return std::nullopt;
    auto position = customClosePositionFromName(*closeName->asString());
    if (!position)
        return std::nullopt;
    return DVAMRAIDResizeProperties{*width, *height, *offsetX, *offsetY, *position, *allowOffscreen};
}

platform::Rect
DVAMRAIDResizeProperties::closeButtonRectForPositionContentFrame(CustomClosePosition position,
                                                                 const platform::Rect& contentFrame)
{
    double x = contentFrame.minX();
    double y = contentFrame.minY();
    // Horizontal and vertical placement are chosen independently, starting from the frame's
    // top-left corner.
    switch (position) {
    case CustomClosePosition::TopRight:
    case CustomClosePosition::BottomRight:
        x = contentFrame.maxX() - kCloseButtonSize;
        break;
    case CustomClosePosition::TopCenter:
    case CustomClosePosition::Center:
    case CustomClosePosition::BottomCenter:
        // For a 300-wide frame at x 0, this gives 150 - 25 = 125.
        x = contentFrame.midX() - kCloseButtonSize / 2;
        break;
    // The left-hand positions and any value outside the enum keep minX.
    default:
        break;
    }
    switch (position) {
    case CustomClosePosition::Center:
        // For a 250-high frame at y 0, Center gives 125 - 25 = 100 and the bottom positions give
        // 250 - 50 = 200.
        y = contentFrame.midY() - kCloseButtonSize / 2;
        break;
    case CustomClosePosition::BottomRight:
    case CustomClosePosition::BottomCenter:
    case CustomClosePosition::BottomLeft:
        y = contentFrame.maxY() - kCloseButtonSize;
        break;
    default:
        break;
    }
    return {x, y, kCloseButtonSize, kCloseButtonSize};
}

uint32_t DVAMRAIDResizeProperties::resizingFlagsForClosePosition(CustomClosePosition position)
{
    // Flexible margins: left 1, right 4, top 8, bottom 32; the button keeps the edges it touches.
    constexpr uint32_t byPosition[] = {1 | 32, 5 | 32, 4 | 32, 5 | 40, 1 | 8, 5 | 8, 4 | 8};
    auto index = static_cast<size_t>(position);
    // Out-of-table values get 0. TopRight (0) gets 1|32, flexible left and bottom margins, which
    // pins the button to the top-right; Center gets all four.
    return index < std::size(byPosition) ? byPosition[index] : 0;
}

bool DVAMRAIDResizeProperties::isContentFrameValidForBoundsAllowOffscreenCloseButtonPosition(
    const platform::Rect& contentFrame, const platform::Rect& bounds, bool allowOffscreen,
    CustomClosePosition position)
{
    if (!contentFrame.isFinite() || !bounds.isFinite())
        return false;
    // With allowOffscreen only the close button's square must stay inside the bounds; without it
    // the whole frame must.
    auto tested =
        allowOffscreen ? closeButtonRectForPositionContentFrame(position, contentFrame) : contentFrame;
    // Edges are inclusive, so a frame equal to the bounds is valid. The frame (-150,0,300,250)
    // with TopRight puts the button at x 100 to 150, which is inside bounds 320 wide.
    return tested.minX() >= bounds.minX() && tested.maxX() <= bounds.maxX() &&
           tested.minY() >= bounds.minY() && tested.maxY() <= bounds.maxY();
}

} // namespace ads
