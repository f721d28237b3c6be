/*
 * Turns an HTTP Range field value into one of three requests for a body, then into a status, a
 * slice of that body and a Content-Range value. parseRangeRequest falls back to the whole body on
 * anything it cannot read, and answers unsatisfiable only for a readable range that misses the
 * body. answerRange calls it with the body's size and formats the answer from the request it gets
 * back.
 */
#include "tools/adserver/ByteRangeAnswer.h"

#include <algorithm>
#include <charconv>

namespace adserver {

namespace {

// Decimal digits only: no sign, no blanks, nothing after them.
std::optional<std::size_t> parseNumber(std::string_view text)
{
    // from_chars takes no sign and no leading blanks, and it stops at the first non-digit, so
    // "0x1" stops after the "0"; the end check then refuses the number, and an overflowing one
    // comes back with result_out_of_range.
    std::size_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// Default members: kind Whole, range {0, 0}.
constexpr RangeRequest whole{};
constexpr RangeRequest unsatisfiable{RangeRequestKind::Unsatisfiable, {}};

} // namespace

RangeRequest parseRangeRequest(std::optional<std::string_view> field, std::size_t length)
{
    if (!field)
        return whole;
    std::string_view text = *field;
    constexpr std::string_view unit = "bytes=";
    // A comma means several ranges, which are answered with the whole body.
    if (!text.starts_with(unit) || text.find(',') != std::string_view::npos)
        return whole;
    text.remove_prefix(unit.size());
    auto dash = text.find('-');
    if (dash == std::string_view::npos)
        return whole;
    auto firstText = text.substr(0, dash);
    auto lastText = text.substr(dash + 1);
    // Suffix form "-N" asks for the last N bytes: with "-2" and length 10 the range is {8, 9}, and
    // with "-50" the min gives {0, 9}.
    if (firstText.empty()) {
        auto suffix = parseNumber(lastText);
        if (!suffix)
            return whole;
        // A zero length is refused here so that the length - 1 below cannot wrap.
        if (*suffix == 0 || length == 0)
            return unsatisfiable;
        return {RangeRequestKind::Partial, {length - std::min(*suffix, length), length - 1}};
    }
    auto first = parseNumber(firstText);
    // With "N-" the last value copies first, so only a bad first can fail the check below.
    auto last = lastText.empty() ? std::optional<std::size_t>(first) : parseNumber(lastText);
    if (!first || !last)
        return whole;
    // This also covers a zero length, so every length - 1 after it is at least 0.
    if (*first >= length)
        return unsatisfiable;
    if (lastText.empty())
        return {RangeRequestKind::Partial, {*first, length - 1}};
    if (*last < *first)
        return whole;
    // Clamps the end to the body: "8-100" on ten bytes gives {8, 9}.
    return {RangeRequestKind::Partial, {*first, std::min(*last, length - 1)}};
}

RangedAnswer answerRange(std::optional<std::string_view> field, std::string_view body)
{
    auto request = parseRangeRequest(field, body.size());
    auto length = std::to_string(body.size());
    switch (request.kind) {
    case RangeRequestKind::Partial:
        // first < size and last <= size - 1, so the slice length last - first + 1 stays within the
        // body.
        return {206, body.substr(request.range.first, request.range.last - request.range.first + 1),
                "bytes " + std::to_string(request.range.first) + "-" + std::to_string(request.range.last) +
                    "/" + length};
    case RangeRequestKind::Unsatisfiable:
        return {416, {}, "bytes */" + length};
    case RangeRequestKind::Whole:
        break;
    }
    return {200, body, std::nullopt};
}

} // namespace adserver
