#pragma once

// ByteRangeAnswer: how a server answers a GET of a whole body that may carry a "Range" header field,
// as video players and download managers send them. One range of bytes ("bytes=0-99", "bytes=100-",
// "bytes=-100") is answered 206 with that slice and its Content-Range; a range that starts at or past
// the end (or an empty suffix) 416 with "bytes */<length>"; anything else (no field, several ranges,
// other units, bad syntax, a last byte before the first) 200 with the whole body, as a server may.
// Pure functions of the field's text and the body; the field is outside input. Any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace adserver {

struct ByteRange {
    std::size_t first{0};
    // Inclusive, as HTTP counts it.
    std::size_t last{0};
    bool operator==(const ByteRange&) const = default;
};

enum class RangeRequestKind { Whole, Partial, Unsatisfiable };

struct RangeRequest {
    RangeRequestKind kind{RangeRequestKind::Whole};
    // Within the body; meaningful for a partial request only.
    ByteRange range;
    bool operator==(const RangeRequest&) const = default;
};

// The request a Range field value makes of a body of `length` bytes; no field asks for the whole.
RangeRequest parseRangeRequest(std::optional<std::string_view> field, std::size_t length);

struct RangedAnswer {
    int status{200};
    // A view into the body given.
    std::string_view body;
    // "bytes first-last/length" for a 206, "bytes */length" for a 416.
    std::optional<std::string> contentRange;
};

RangedAnswer answerRange(std::optional<std::string_view> field, std::string_view body);

} // namespace adserver
