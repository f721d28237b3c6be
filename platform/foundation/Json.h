#pragma once

// Reading and writing JSON text as Values. Free functions with no state; any thread may call them.
//
// Reading accepts any JSON value at the top level (a bare string or number too), rejects trailing text,
// ill-formed UTF-8 and nesting deeper than maxJsonNesting, and answers an Error whose description says
// where and why. Writing never fails: values JSON cannot hold are written as jsonSafeCopy() makes them.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace platform {

enum class JsonStyle { Compact, Pretty };

// Parse errors carry this domain and code, as the phone OS's JSON reader reports them.
inline constexpr const char* jsonErrorDomain = "NSCocoaErrorDomain";
inline constexpr std::int64_t jsonErrorCode = 3840;
// Deeper documents are refused rather than risking the stack of every later recursive walk.
inline constexpr std::size_t maxJsonNesting = 512;

// How the reader takes a number too large for a double (1e999): refused with the rest of the text, as
// JSON readers do, or read as an infinity of its sign, for a reader whose rules say what a non-finite
// number means (a time limit's default applies).
enum class JsonNumberOverflow { Refuse, Infinity };

ErrorOr<Value> parseJson(std::string_view text, JsonNumberOverflow = JsonNumberOverflow::Refuse);

// Compact: no white space. Pretty: two-space indentation and "key" : value, as the phone OS prints.
// Dictionary keys come out sorted. U+2028 and U+2029 are escaped, so the text is also a safe script
// literal.
std::string toJson(const Value& value, JsonStyle style = JsonStyle::Compact);

// Whether every value inside is one JSON holds as it is: null, bool, finite number, valid UTF-8 string,
// array, dictionary. A scalar at the top level counts as safe.
bool isJsonSafe(const Value& value);

// Arrays and dictionaries copied element by element; safe scalars kept; every other value replaced by
// its description(), and ill-formed UTF-8 repaired.
Value jsonSafeCopy(const Value& value);

} // namespace platform
