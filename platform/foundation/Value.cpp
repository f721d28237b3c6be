/*
 * Implements Value, a tagged value that holds null, a bool, an integer, a double, a string, bytes,
 * a date, an array, a dictionary, a point, a size, a rect or an object reference in one variant.
 * Bytes, arrays and dictionaries sit behind shared pointers to const, so copies of a Value share
 * them until mutableArray or mutableDictionary makes a private copy. The typed getters convert
 * leniently: strings are read from their leading characters, doubles are truncated and clamped,
 * and types that do not convert give false, 0 or an empty string. description builds indented text
 * for nested collections through a pair of mutually recursive helpers. Equality compares integers
 * and doubles by their numeric value and treats two NaNs as equal.
 */
#include "platform/foundation/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace platform {

namespace {

bool isAsciiWhitespace(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' ||
           character == '\v' || character == '\f';
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

std::string_view skipLeadingWhitespace(std::string_view text)
{
    std::size_t index = 0;
    while (index < text.size() && isAsciiWhitespace(text[index]))
        ++index;
    return text.substr(index);
}

// After whitespace, one sign and any leading zeros, only a first character of Y, y, T, t or 1 to 9
// reads as true. For example "  -007" becomes "7" and is true, "000" ends up empty and is false,
// and "12abc" is true.
bool stringBoolValue(std::string_view text)
{
    text = skipLeadingWhitespace(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    while (!text.empty() && text.front() == '0')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    char first = text.front();
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

// Reads only the digits that follow an optional sign and stops at the first non-digit, so "12abc"
// gives 12: result goes 0, -1, -12, then the loop stops at 'a' and the sign is flipped to 12. Text
// with no digits gives 0.
std::int64_t stringIntegerValue(std::string_view text)
{
    text = skipLeadingWhitespace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Accumulate negatively so INT64_MIN is reachable without overflow.
    std::int64_t result = 0;
    constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
    for (char character : text) {
        if (!isDigit(character))
            break;
        int digit = character - '0';
        // result * 10 - digit would fall below the minimum exactly when result is below this
        // bound. The division truncates toward zero, which is a ceiling for negatives, so the
        // bound is exact. On overflow the value saturates at the minimum.
        if (result < (minimum + digit) / 10) {
            result = minimum;
            break;
        }
        result = result * 10 - digit;
    }
    if (negative)
        return result;
    // A positive value that saturated cannot be negated, so it clamps to the maximum.
    // "9223372036854775808" lands here and gives INT64_MAX.
    if (result == minimum)
        return std::numeric_limits<std::int64_t>::max();
    return -result;
}

// The sign is removed before from_chars because from_chars rejects a leading '+', and the result
// is negated afterwards. "1.5e" parses as 1.5 because the exponent has no digits. "." and text
// without digits give 0.
double stringDoubleValue(std::string_view text)
{
    text = skipLeadingWhitespace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Find the longest prefix that is a decimal number: digits, an optional fraction, and an exponent
    // only when digits follow it.
    std::size_t index = 0;
    std::size_t mantissaDigits = 0;
    while (index < text.size() && isDigit(text[index])) {
        ++index;
        ++mantissaDigits;
    }
    if (index < text.size() && text[index] == '.') {
        ++index;
        while (index < text.size() && isDigit(text[index])) {
            ++index;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return 0;
    bool negativeExponent = false;
    if (index < text.size() && (text[index] == 'e' || text[index] == 'E')) {
        std::size_t exponentIndex = index + 1;
        if (exponentIndex < text.size() && (text[exponentIndex] == '+' || text[exponentIndex] == '-')) {
            negativeExponent = text[exponentIndex] == '-';
            ++exponentIndex;
        }
        if (exponentIndex < text.size() && isDigit(text[exponentIndex])) {
            index = exponentIndex;
            while (index < text.size() && isDigit(text[index]))
                ++index;
        }
    }
    double result = 0;
    // The range holds only the prefix found above, so trailing text such as "abc" in "2.5abc"
    // never reaches the parser.
    auto [end, error] = std::from_chars(text.data(), text.data() + index, result);
    // from_chars leaves result unchanged when the value is out of range, so it is set here. For
    // example "1e400" gives infinity and "1e-400" gives 0, and the sign is applied afterwards.
    if (error == std::errc::result_out_of_range)
        result = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    return negative ? -result : result;
}

// Truncates toward zero, so 2.75 gives 2 and -2.75 gives -2. NaN gives 0, and values outside the
// int64 range saturate. -2^63 itself is still cast, because it is exactly INT64_MIN.
std::int64_t clampedTruncation(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// to_chars with no format gives the shortest text that reads back to the same double, for example
// 2.75 becomes "2.75". The checks above make every NaN print as "nan" whatever its sign bit.
std::string shortestText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, end);
}

// True only for a whole double inside the int64 range that converts exactly to the integer. The
// negated range test also rejects NaN. INT64_MAX compared with its rounded double 2^63 fails the
// range test and is unequal.
bool integerEqualsDouble(std::int64_t integer, double number)
{
    constexpr double limit = 9223372036854775808.0;
    if (!(number >= -limit && number < limit) || std::trunc(number) != number)
        return false;
    return static_cast<std::int64_t>(number) == integer;
}

// Strings in old-style descriptions are quoted unless they are a plain word, as the phone OS prints them.
bool needsQuoting(std::string_view text)
{
    // The empty string is printed as "".
    if (text.empty())
        return true;
    for (char character : text) {
        bool plain = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                     isDigit(character) || character == '_' || character == '.' || character == '$' ||
                     character == '/' || character == ':';
        if (!plain)
            return true;
    }
    return false;
}

// Only the quote, the backslash and the newline are escaped, so a b becomes "a b". Other control
// characters are copied as they are.
std::string quotedIfNeeded(const std::string& text)
{
    if (!needsQuoting(text))
        return text;
    std::string result = "\"";
    for (char character : text) {
        if (character == '"' || character == '\\')
            result += '\\';
        if (character == '\n') {
            result += "\\n";
            continue;
        }
        result += character;
    }
    result += '"';
    return result;
}

// Declared ahead because appendNestedDescription and appendDescription call each other once per
// nesting level.
void appendDescription(const Value& value, int depth, std::string& output);

void appendIndent(int depth, std::string& output)
{
    output.append(static_cast<std::size_t>(depth) * 4, ' ');
}

// Strings inside collections are quoted when needed, while a top-level string's description is its
// plain text through stringValue.
void appendNestedDescription(const Value& value, int depth, std::string& output)
{
    if (value.isString()) {
        output += quotedIfNeeded(*value.asString());
        return;
    }
    appendDescription(value, depth, output);
}

// Each element goes on its own line, one indent level deeper than the closing bracket. Array{1, 2}
// becomes "(\n    1,\n    2\n)", and dictionary entries are written as key = value; in the
// dictionary's own iteration order.
void appendDescription(const Value& value, int depth, std::string& output)
{
    if (const Array* array = value.asArray()) {
        output += "(\n";
        for (std::size_t index = 0; index < array->size(); ++index) {
            appendIndent(depth + 1, output);
            appendNestedDescription((*array)[index], depth + 1, output);
            // The last element gets no trailing comma.
            output += index + 1 < array->size() ? ",\n" : "\n";
        }
        appendIndent(depth, output);
        output += ")";
        return;
    }
    if (const Dictionary* dictionary = value.asDictionary()) {
        output += "{\n";
        for (const auto& [key, element] : *dictionary) {
            appendIndent(depth + 1, output);
            output += quotedIfNeeded(key);
            output += " = ";
            appendNestedDescription(element, depth + 1, output);
            output += ";\n";
        }
        appendIndent(depth, output);
        output += "}";
        return;
    }
    output += value.description();
}

// Floors to whole seconds, so -0.5 becomes -1 and prints as 1969-12-31 23:59:59 +0000. Non-finite
// or very large times skip gmtime_r and print as the raw number of seconds.
std::string dateDescription(Date date)
{
    double seconds = std::floor(date.secondsSince1970);
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e15)
        return shortestText(date.secondsSince1970);
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d +0000", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

// "{first, second}", the platform's text for points, sizes and rects.
std::string bracedPair(const std::string& first, const std::string& second)
{
    std::string result = "{";
    result.append(first).append(", ").append(second).append("}");
    return result;
}

// Two lowercase hex digits per byte with a space after every fourth byte, so bytes 01 02 03 04 05
// give <01020304 05>.
std::string dataDescription(const Data& data)
{
    std::string result = "<";
    for (std::size_t index = 0; index < data.size(); ++index) {
        if (index > 0 && index % 4 == 0)
            result += ' ';
        static constexpr char hexDigits[] = "0123456789abcdef";
        result += hexDigits[data[index] >> 4];
        result += hexDigits[data[index] & 0xf];
    }
    result += '>';
    return result;
}

} // namespace

// The contents are moved into shared const storage, so copying this Value copies only the pointer.
Value::Value(Data value) : m_storage(std::make_shared<const Data>(std::move(value))) {}

Value::Value(Array value) : m_storage(std::make_shared<const Array>(std::move(value))) {}

Value::Value(Dictionary value) : m_storage(std::make_shared<const Dictionary>(std::move(value))) {}

std::optional<bool> Value::asBool() const
{
    if (const bool* value = std::get_if<bool>(&m_storage))
        return *value;
    return std::nullopt;
}

std::optional<std::int64_t> Value::asInteger() const
{
    if (const std::int64_t* value = std::get_if<std::int64_t>(&m_storage))
        return *value;
    return std::nullopt;
}

std::optional<double> Value::asDouble() const
{
    if (const double* value = std::get_if<double>(&m_storage))
        return *value;
    return std::nullopt;
}

// The pointer refers to the shared storage and is nullptr when the Value holds another type. It
// stays valid while this Value keeps that storage.
const Data* Value::asData() const
{
    const auto* data = std::get_if<std::shared_ptr<const Data>>(&m_storage);
    return data ? data->get() : nullptr;
}

std::optional<Date> Value::asDate() const
{
    if (const Date* value = std::get_if<Date>(&m_storage))
        return *value;
    return std::nullopt;
}

const Array* Value::asArray() const
{
    const auto* array = std::get_if<std::shared_ptr<const Array>>(&m_storage);
    return array ? array->get() : nullptr;
}

const Dictionary* Value::asDictionary() const
{
    const auto* dictionary = std::get_if<std::shared_ptr<const Dictionary>>(&m_storage);
    return dictionary ? dictionary->get() : nullptr;
}

std::optional<Point> Value::asPoint() const
{
    if (const Point* value = std::get_if<Point>(&m_storage))
        return *value;
    return std::nullopt;
}

std::optional<Size> Value::asSize() const
{
    if (const Size* value = std::get_if<Size>(&m_storage))
        return *value;
    return std::nullopt;
}

std::optional<Rect> Value::asRect() const
{
    if (const Rect* value = std::get_if<Rect>(&m_storage))
        return *value;
    return std::nullopt;
}

namespace {

// The shared storage is copied only when another Value still refers to it.
template<typename T> T* uniqueStorage(std::shared_ptr<const T>& storage)
{
    if (storage.use_count() != 1)
        storage = std::make_shared<const T>(*storage);
    return const_cast<T*>(storage.get());
}

} // namespace

// Other Values that shared the array keep the old contents. Only this Value sees changes made
// through the returned pointer.
Array* Value::mutableArray()
{
    auto* array = std::get_if<std::shared_ptr<const Array>>(&m_storage);
    return array ? uniqueStorage(*array) : nullptr;
}

Dictionary* Value::mutableDictionary()
{
    auto* dictionary = std::get_if<std::shared_ptr<const Dictionary>>(&m_storage);
    return dictionary ? uniqueStorage(*dictionary) : nullptr;
}

// Any nonzero number, NaN included, is true. Strings go through stringBoolValue, and every other
// type is false.
bool Value::boolValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage);
    case Type::Integer:
        return std::get<std::int64_t>(m_storage) != 0;
    case Type::Double:
        return std::get<double>(m_storage) != 0;
    case Type::String:
        return stringBoolValue(std::get<std::string>(m_storage));
    default:
        return false;
    }
}

// Doubles are truncated and clamped, and strings are read from their leading digits. Bytes, dates,
// collections and the rest give 0.
std::int64_t Value::integerValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        return std::get<std::int64_t>(m_storage);
    case Type::Double:
        return clampedTruncation(std::get<double>(m_storage));
    case Type::String:
        return stringIntegerValue(std::get<std::string>(m_storage));
    default:
        return 0;
    }
}

// Integers above 2^53 may round to the nearest double.
double Value::doubleValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        return static_cast<double>(std::get<std::int64_t>(m_storage));
    case Type::Double:
        return std::get<double>(m_storage);
    case Type::String:
        return stringDoubleValue(std::get<std::string>(m_storage));
    default:
        return 0;
    }
}

// Unlike description, data, dates, collections, geometry and objects give an empty string here.
// true gives "1" and 2.75 gives "2.75".
std::string Value::stringValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? "1" : "0";
    case Type::Integer:
        return std::to_string(std::get<std::int64_t>(m_storage));
    case Type::Double:
        return shortestText(std::get<double>(m_storage));
    case Type::String:
        return std::get<std::string>(m_storage);
    default:
        return {};
    }
}

std::string Value::description() const
{
    switch (type()) {
    case Type::Null:
        return "<null>";
    case Type::Bool:
    case Type::Integer:
    case Type::Double:
    case Type::String:
        return stringValue();
    case Type::Data:
        return dataDescription(*asData());
    case Type::Date:
        return dateDescription(*asDate());
    case Type::Array:
    case Type::Dictionary: {
        std::string output;
        appendDescription(*this, 0, output);
        return output;
    }
    case Type::Point: {
        Point point = *asPoint();
        return bracedPair(shortestText(point.x), shortestText(point.y));
    }
    case Type::Size: {
        Size size = *asSize();
        return bracedPair(shortestText(size.width), shortestText(size.height));
    }
    case Type::Rect: {
        Rect rect = *asRect();
        // The origin and size nest as braced pairs, for example {{0, 0}, {1, 1}}.
        return bracedPair(Value(rect.origin).description(), Value(rect.size).description());
    }
    case Type::Object: {
        const ObjectReference& reference = *asObject();
        char address[32];
        std::snprintf(address, sizeof(address), "%p", reference.object.get());
        std::string result = "<";
        result.append(reference.typeName).append(": ").append(address).append(">");
        return result;
    }
    }
    // Reached only when type() returns a value none of the cases above lists.
    return {};
}

bool Value::operator==(const Value& other) const
{
    // Integers and doubles compare by numeric value across kinds, so 3 equals 3.0, while two
    // non-double numbers compare through integerValue.
    if (isNumber() && other.isNumber()) {
        if (!isDouble() && !other.isDouble())
            return integerValue() == other.integerValue();
        if (isDouble() && other.isDouble()) {
            double left = std::get<double>(m_storage);
            double right = std::get<double>(other.m_storage);
            // NaN equals NaN here, unlike plain double comparison, so every Value equals itself.
            return left == right || (std::isnan(left) && std::isnan(right));
        }
        if (isDouble())
            return integerEqualsDouble(other.integerValue(), std::get<double>(m_storage));
        return integerEqualsDouble(integerValue(), std::get<double>(other.m_storage));
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Data:
        // Collections and bytes compare by contents, not by whether they share storage.
        return *asData() == *other.asData();
    case Type::Array:
        return *asArray() == *other.asArray();
    case Type::Dictionary:
        return *asDictionary() == *other.asDictionary();
    default:
        // Strings, dates, geometry and object references compare through the variant's own
        // equality.
        return m_storage == other.m_storage;
    }
}

// Keys come back in the order m_entries holds them.
std::vector<std::string> Dictionary::keys() const
{
    std::vector<std::string> result;
    result.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        result.push_back(entry.first);
    return result;
}

} // namespace platform
