#pragma once

// Keyed archiving of Values: a KeyedArchiver collects values under string keys and produces archive
// data (a binary property list); a KeyedUnarchiver reads it back with type-checked decoding, so data
// that was tampered with or written by a newer version yields an error instead of a value of the wrong
// type. Unlike a plain property list, an archive also keeps nulls and boxed geometry. Objects are not
// archived: a type that persists itself encodes its own values under its own keys.
//
// Both are single-use value objects; one thread at a time.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* keyedArchiveErrorDomain = "NSCocoaErrorDomain";
// The phone OS's codes for an archive that cannot be read and for a value that cannot be archived.
inline constexpr std::int64_t keyedArchiveReadCorruptCode = 4864;
inline constexpr std::int64_t keyedArchiveWriteInvalidCode = 4866;

class KeyedArchiver {
public:
    // A later value for the same key replaces the earlier one. A value that cannot be archived (an
    // object, or anything a property list refuses) makes archivedData() fail.
    void encode(std::string key, const Value& value);

    ErrorOr<Data> archivedData() const;

private:
    Dictionary m_top;
    std::optional<Error> m_error;
};

class KeyedUnarchiver {
public:
    static ErrorOr<KeyedUnarchiver> create(const Data& archive);

    bool containsValueForKey(std::string_view key) const { return m_top.contains(key); }

    // The value for the key, checked to be of the given type: null when the key is absent, an error
    // when the stored value has another type. Bool, Integer and Double each accept any number, as the
    // phone OS's number class does.
    ErrorOr<Value> decodeObjectOfType(std::string_view key, Value::Type type) const;
    // The value for the key whatever its type; null when absent.
    Value decodeObject(std::string_view key) const { return m_top.valueForKey(key); }

    // Scalars read as the phone OS reads them: false / 0 when absent or not a number.
    bool decodeBool(std::string_view key) const;
    std::int64_t decodeInteger(std::string_view key) const;
    double decodeDouble(std::string_view key) const;

private:
    explicit KeyedUnarchiver(Dictionary top) : m_top(std::move(top)) {}

    const Value* number(std::string_view key) const;

    Dictionary m_top;
};

} // namespace platform
