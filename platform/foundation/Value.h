#pragma once

// Value is the one dynamic value the system passes around: null, bool, integer, double, UTF-8 string,
// data, date, array, dictionary, boxed geometry, and an object reference where a dictionary must carry
// an object. Conversions (boolValue, integerValue, doubleValue, stringValue) and equality follow one set
// of rules, the phone OS's, everywhere.
//
// Values are plain copyable values with no owner. Arrays, dictionaries and data share immutable storage
// between copies and copy on the first write, so passing a parsed document around is cheap. A Value may
// be read from several threads at once; writing one needs the usual exclusive access.

#include "platform/foundation/Geometry.h"

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class Value;
class Dictionary;

template<typename T>
concept IntegerNotBool = std::integral<T> && !std::same_as<T, bool>;

using Array = std::vector<Value>;
using Data = std::vector<std::uint8_t>;

// A point in time, in seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double secondsSince1970{0};

    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

// A shared object carried in a dictionary. Equality is identity, as for objects on the phone OS.
struct ObjectReference {
    std::shared_ptr<void> object;
    std::string typeName;

    bool operator==(const ObjectReference& other) const { return object == other.object; }
};

class Value {
public:
    // In the order of Storage's alternatives: type() is the alternative's index.
    enum class Type {
        Null,
        Bool,
        Integer,
        Double,
        String,
        Data,
        Date,
        Array,
        Dictionary,
        Point,
        Size,
        Rect,
        Object
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_storage(value) {}
    // Every integer type lands in int64; unsigned values too large for it become doubles rather than
    // wrapping to negative numbers.
    template<IntegerNotBool T> Value(T value)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (value > static_cast<std::uint64_t>(INT64_MAX)) {
                m_storage = static_cast<double>(value);
                return;
            }
        }
        m_storage = static_cast<std::int64_t>(value);
    }
    Value(double value) : m_storage(value) {}
    Value(float value) : m_storage(static_cast<double>(value)) {}
    Value(const char* value) : m_storage(std::string(value ? value : "")) {}
    // Any other pointer would silently become a bool.
    template<typename T> Value(T*) = delete;
    Value(std::string value) : m_storage(std::move(value)) {}
    Value(std::string_view value) : m_storage(std::string(value)) {}
    Value(Data value);
    Value(Date value) : m_storage(value) {}
    Value(Array value);
    Value(Dictionary value);
    Value(Point value) : m_storage(value) {}
    Value(Size value) : m_storage(value) {}
    Value(Rect value) : m_storage(value) {}
    Value(ObjectReference value) : m_storage(std::move(value)) {}

    template<typename T> static Value object(std::shared_ptr<T> object, std::string typeName)
    {
        return ObjectReference{std::move(object), std::move(typeName)};
    }

    Type type() const { return static_cast<Type>(m_storage.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    // Bools, integers and doubles are all numbers, as on the phone OS.
    bool isNumber() const { return isBool() || isInteger() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isPoint() const { return type() == Type::Point; }
    bool isSize() const { return type() == Type::Size; }
    bool isRect() const { return type() == Type::Rect; }
    bool isObject() const { return type() == Type::Object; }

    // Typed access: null or nullopt when the value holds another type. No conversion happens here.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    const std::string* asString() const { return std::get_if<std::string>(&m_storage); }
    const Data* asData() const;
    std::optional<Date> asDate() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;
    std::optional<Point> asPoint() const;
    std::optional<Size> asSize() const;
    std::optional<Rect> asRect() const;
    const ObjectReference* asObject() const { return std::get_if<ObjectReference>(&m_storage); }

    // The carried object when it was stored under this type name, else null.
    template<typename T> std::shared_ptr<T> objectOfType(std::string_view typeName) const
    {
        const ObjectReference* reference = asObject();
        if (!reference || reference->typeName != typeName)
            return nullptr;
        return std::static_pointer_cast<T>(reference->object);
    }

    // In-place edits; storage shared with other copies is copied first. Null when the value holds
    // another type.
    Array* mutableArray();
    Dictionary* mutableDictionary();

    // Conversions as the phone OS reads values. A string's bool is true when, after white space and an
    // optional sign and leading zeros, it starts with Y, y, T, t or a non-zero digit. A string's integer
    // and double values parse a leading number after white space and stop at the first character that
    // cannot continue it (0 when there is none; integers clamp at the int64 range). Numbers convert by
    // value (doubles truncate toward zero and clamp). Every other type reads as false / 0.
    bool boolValue() const;
    std::int64_t integerValue() const;
    double doubleValue() const;
    // A string itself; a number's text ("1" / "0" for bools, shortest round-trip text for doubles);
    // "" for every other type.
    std::string stringValue() const;
    // A readable text for any value, used wherever the phone OS takes an object's description
    // (query values, JSON-safe copies, logs).
    std::string description() const;

    // Numbers compare by value across bool, integer and double (true == 1 == 1.0); NaN equals NaN so
    // equality stays reflexive. Strings compare by bytes, containers element by element, objects by
    // identity.
    bool operator==(const Value& other) const;

private:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string,
                                 std::shared_ptr<const Data>, Date, std::shared_ptr<const Array>,
                                 std::shared_ptr<const Dictionary>, Point, Size, Rect, ObjectReference>;

    Storage m_storage;
};

// A string → Value map ordered by key (byte order), so iteration and serialisation are deterministic.
class Dictionary {
public:
    using Storage = std::map<std::string, Value, std::less<>>;
    using const_iterator = Storage::const_iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<const std::string, Value>> entries) : m_entries(entries) {}

    // The value for the key, or null when the key is absent (an absent key differs from a stored null).
    const Value* get(std::string_view key) const
    {
        auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    // The text for the key, or null when the key is absent or holds something else.
    const std::string* getString(std::string_view key) const
    {
        const Value* value = get(key);
        return value ? value->asString() : nullptr;
    }
    // The dictionary for the key, or null when the key is absent or holds something else.
    const Dictionary* getDictionary(std::string_view key) const;
    Value* getMutable(std::string_view key)
    {
        auto found = m_entries.find(key);
        return found == m_entries.end() ? nullptr : &found->second;
    }
    // The value for the key, or a null Value when absent: for readers that convert right away.
    Value valueForKey(std::string_view key) const
    {
        const Value* value = get(key);
        return value ? *value : Value();
    }
    void set(std::string key, Value value) { m_entries.insert_or_assign(std::move(key), std::move(value)); }
    // Whether the key was there.
    bool remove(std::string_view key)
    {
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            return false;
        m_entries.erase(found);
        return true;
    }
    bool contains(std::string_view key) const { return m_entries.find(key) != m_entries.end(); }

    std::size_t size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.empty(); }
    std::vector<std::string> keys() const;
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    bool operator==(const Dictionary& other) const { return m_entries == other.m_entries; }

private:
    Storage m_entries;
};

inline const Dictionary* Dictionary::getDictionary(std::string_view key) const
{
    const Value* value = get(key);
    return value ? value->asDictionary() : nullptr;
}

} // namespace platform
