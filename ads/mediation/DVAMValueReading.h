#pragma once

// How the mediation library reads the loosely typed values of a mediation response. A server may send
// a number as a number, as numeric text or as a bool, so every numeric or flag setting reads any of
// those; values of other types (arrays, dictionaries, null) read as absent, and the caller keeps its
// default. Stateless; any thread.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ads {

// A number, or the leading number of a text (0 when the text starts with none); non-finite values
// are returned as they are, for the caller to refuse.
std::optional<double> DVAMDoubleValue(const platform::Value* value);
std::optional<int64_t> DVAMIntegerValue(const platform::Value* value);
// A number's truth, or a text's (see platform::Value::boolValue).
std::optional<bool> DVAMBoolValue(const platform::Value* value);
// The list or the dictionary under the key, when the value has that type.
std::optional<platform::Array> DVAMArrayFor(const platform::Dictionary& dictionary, std::string_view key);
std::optional<platform::Dictionary> DVAMDictionaryFor(const platform::Dictionary& dictionary,
                                                      std::string_view key);
// An identifier the server may send as text or as a number: a text as it is, an integer or a bool by
// its decimal digits, a double by its shortest text. Other types have none.
std::optional<std::string> DVAMIdentifierText(const platform::Value* value);

} // namespace ads
