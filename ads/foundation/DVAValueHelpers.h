#pragma once

// Small text and value helpers the whole SDK shares. Stateless; any thread may call them.

#include "platform/foundation/Value.h"
#include "platform/services/RegularExpression.h"

#include <optional>
#include <string>
#include <string_view>

namespace ads {

// "1" or "0".
std::string DVAStringFromBool(bool value);
// Integer 1 or 0.
platform::Value DVANumberFromBool(bool value);
// Six decimals with trailing zeros and a trailing "." dropped: 1.5 → "1.5", 2.0 → "2".
std::string DVAStringFromDouble(double value);
// Sets the value only when there is one (not null).
void DVASetObjectForKeyIfNotNil(platform::Dictionary& dictionary, std::string key,
                                const std::optional<platform::Value>& value);
// The value for the key when it has the type, else null.
const platform::Value* DVADictionaryObjectOfClass(const platform::Dictionary& dictionary,
                                                  std::string_view key, platform::Value::Type type);
// Nothing when the pattern does not compile.
std::optional<platform::RegularExpression> DVARegularExpressionWithPattern(std::string_view pattern);
// Drops one trailing "/".
std::string DVAStringByRemovingTrailingSlash(std::string_view text);

} // namespace ads
