#pragma once

// JSON as the SDK writes it to scripts and reads it from them. Stateless; any thread may call them.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace ads {

// The text of an array or dictionary holding only JSON values; anything else is error code 11
// "Invalid JSON object.".
platform::ErrorOr<std::string> DVAJSONStringFromObject(const platform::Value& object,
                                                       platform::JsonStyle style);
platform::ErrorOr<std::string> dva_JSONStringPretty(const platform::Value& object, bool pretty);

// A copy JSON can hold: values it cannot become their description.
platform::Value DVAJSONSafeObject(const platform::Value& value);
platform::Array dva_JSONSafeArray(const platform::Array& array);
platform::Dictionary dva_JSONSafeDictionary(const platform::Dictionary& dictionary);

// Any JSON value, a bare string, number or literal too.
platform::ErrorOr<platform::Value> dva_decodedJSONObject(std::string_view text);

// A mediation response: a JSON object, whose numbers too large for a double read as infinities, so that
// each value's own rules apply (a non-finite time limit takes the default). Text that is no JSON object
// is logged as a public message that says why, and answered as that error.
platform::ErrorOr<platform::Dictionary> DVADecodedMediationResponse(std::string_view text);

} // namespace ads
