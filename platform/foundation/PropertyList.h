#pragma once

// Reading and writing property lists (XML and binary) as Values. Free functions with no state; any
// thread may call them.
//
// A property list holds bools, integers, doubles, UTF-8 strings, data, dates, arrays and dictionaries.
// Null, boxed geometry and objects have no property-list form, nor do strings with NUL bytes or
// ill-formed UTF-8: writing such a value is an error, never a silent loss. XML keeps dates to the
// second; binary keeps them to the microsecond.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <string_view>

namespace platform {

enum class PropertyListFormat { Xml, Binary };

inline constexpr const char* propertyListErrorDomain = "NSCocoaErrorDomain";
// The phone OS's codes for a property list that cannot be read or written.
inline constexpr std::int64_t propertyListReadCorruptCode = 3840;
inline constexpr std::int64_t propertyListWriteInvalidCode = 3851;
// Deeper values are refused, so no recursive walk can exhaust the stack.
inline constexpr std::size_t maxPropertyListNesting = 512;

// Reads either format, recognised by its first bytes.
ErrorOr<Value> parsePropertyList(std::string_view bytes);
ErrorOr<Value> parsePropertyList(const Data& bytes);

ErrorOr<Data> serializePropertyList(const Value& value, PropertyListFormat format);

// Whether serializePropertyList() can write the value.
bool isPropertyListValue(const Value& value);

} // namespace platform
