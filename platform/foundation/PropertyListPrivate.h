#pragma once

// Internals shared by the property-list reader's files.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

namespace platform {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
inline constexpr double propertyListReferenceDateSince1970 = 978307200;

Error propertyListReadError(std::string detail);

// Reads a binary property list ("bplist00"). Our own reader rather than libplist's, which aborts the
// process on some damaged files; a damaged settings file must never stop the app from starting.
ErrorOr<Value> parseBinaryPropertyList(std::string_view bytes);

} // namespace platform
