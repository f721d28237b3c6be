/*
 * Reads and writes property lists through libplist, converting between its node trees and Value.
 * Reading sends binary input to parseBinaryPropertyList, screens XML input with ShallowXmlScanner
 * before plist_from_xml builds a tree, then walks that tree with toValue, which recurses through
 * arrayToValue and dictionaryToValue and stops at maxPropertyListNesting. Writing first runs
 * unwritableReason over the whole Value so toPlist only sees values it can convert, then has the
 * library emit XML or binary and copies those bytes out. Library-allocated trees, iterators, keys
 * and output buffers are held in unique_ptrs with their matching free functions, so early error
 * returns release them.
 */
#include "platform/foundation/PropertyList.h"

#include "platform/foundation/PropertyListPrivate.h"
#include "platform/foundation/StringUtilities.h"

#include <plist/plist.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

namespace {

// Lets OwnedPlist release a library tree through plist_free when it leaves scope.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistDeleter>;

// Input starting with these bytes goes to the binary reader; anything else is treated as XML.
constexpr std::string_view binaryMagic = "bplist";

Error propertyListWriteError(std::string detail)
{
    return Error(propertyListErrorDomain, propertyListWriteInvalidCode,
                 "The property list could not be written: " + detail);
}

ErrorOr<Value> toValue(plist_t node, std::size_t depth);

// Children are converted one level deeper; the first failing element's error returns through TRY
// and the partial array is discarded.
ErrorOr<Value> arrayToValue(plist_t node, std::size_t depth)
{
    Array array;
    uint32_t count = plist_array_get_size(node);
    array.reserve(count);
    for (uint32_t index = 0; index < count; ++index)
        array.push_back(TRY(toValue(plist_array_get_item(node, index), depth + 1)));
    return Value(std::move(array));
}

ErrorOr<Value> dictionaryToValue(plist_t node, std::size_t depth)
{
    Dictionary dictionary;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    // Owned at once so the iterator is freed on every exit, including a TRY return from inside the
    // loop.
    std::unique_ptr<void, decltype(&std::free)> ownedIterator(iterator, &std::free);
    while (true) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &rawKey, &item);
        // The key is owned before the end-of-iteration check, so it is freed whichever way the
        // loop continues or stops.
        std::unique_ptr<char, decltype(&std::free)> key(rawKey, &std::free);
        // A null item or key marks the end of the dictionary.
        if (!item || !key)
            break;
        dictionary.set(key.get(), TRY(toValue(item, depth + 1)));
    }
    return Value(std::move(dictionary));
}

ErrorOr<Value> toValue(plist_t node, std::size_t depth)
{
    // The root is depth 0; a value more than maxPropertyListNesting levels below it is refused
    // before its type is read.
    if (depth > maxPropertyListNesting)
        return propertyListReadError("nested deeper than " + std::to_string(maxPropertyListNesting) +
                                     " levels");
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return Value(value != 0);
    }
    case PLIST_UINT: {
        // The library keeps every integer as 64 raw bits; signed is how property lists mean them.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return Value(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return Value(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // A null string pointer is read as an empty string.
        std::string_view view(text ? text : "", text ? length : 0);
        if (!isValidUtf8(view))
            return propertyListReadError("a string is not valid UTF-8");
        return Value(view);
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        // A null data pointer gives empty Data rather than a range built from null.
        return Value(bytes ? Data(begin, begin + length) : Data());
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // The node holds seconds and microseconds since the property-list reference date; adding
        // the reference offset gives Unix seconds, e.g. 10 seconds and 500000 microseconds become
        // the offset plus 10.5.
        return Value(Date{propertyListReferenceDateSince1970 + seconds + microseconds / 1e6});
    }
    case PLIST_ARRAY:
        return arrayToValue(node, depth);
    case PLIST_DICT:
        return dictionaryToValue(node, depth);
    default:
        // Any other node type is reported as unsupported.
        return propertyListReadError("it holds a value of an unsupported type");
    }
}

// Why the value cannot be written, or nothing when it can.
std::optional<std::string> unwritableReason(const Value& value, std::size_t depth)
{
    // The same depth limit toValue enforces on reading.
    if (depth > maxPropertyListNesting)
        return "nested deeper than " + std::to_string(maxPropertyListNesting) + " levels";
    // NUL bytes are refused because toPlist passes strings as c_str(), which would cut them at the
    // first NUL.
    auto checkText = [](std::string_view text) -> std::optional<std::string> {
        if (text.find('\0') != std::string_view::npos)
            return "a string holds a NUL byte";
        if (!isValidUtf8(text))
            return "a string is not valid UTF-8";
        return std::nullopt;
    };
    switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Double:
    case Value::Type::Data:
        return std::nullopt;
    case Value::Type::String:
        return checkText(*value.asString());
    case Value::Type::Date: {
        // Floors the same way toPlist does; the negated comparison also rejects NaN, for which
        // both comparisons are false.
        double seconds = std::floor(value.asDate()->secondsSince1970 - propertyListReferenceDateSince1970);
        if (!(seconds >= std::numeric_limits<int32_t>::min() &&
              seconds <= std::numeric_limits<int32_t>::max()))
            return "a date is out of range";
        return std::nullopt;
    }
    case Value::Type::Array:
        for (const Value& element : *value.asArray()) {
            if (auto reason = unwritableReason(element, depth + 1))
                return reason;
        }
        return std::nullopt;
    case Value::Type::Dictionary:
        for (const auto& [key, element] : *value.asDictionary()) {
            // Keys reach the library as c_str() too, so they get the same text checks as string
            // values.
            if (auto reason = checkText(key))
                return reason;
            if (auto reason = unwritableReason(element, depth + 1))
                return reason;
        }
        return std::nullopt;
    default:
        // Any remaining type, null included, has no property-list form.
        if (value.isNull())
            return "a null value has no property-list form";
        return value.description() + " has no property-list form";
    }
}

// Only called on values unwritableReason() accepted.
plist_t toPlist(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Bool:
        return plist_new_bool(*value.asBool() ? 1 : 0);
    case Value::Type::Integer:
        // A negative integer is stored as its two's-complement bit pattern, -1 as all ones, which
        // toValue's signed cast turns back into -1.
        return plist_new_uint(static_cast<uint64_t>(*value.asInteger()));
    case Value::Type::Double:
        return plist_new_real(*value.asDouble());
    case Value::Type::String:
        return plist_new_string(value.asString()->c_str());
    case Value::Type::Data: {
        const Data& data = *value.asData();
        return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case Value::Type::Date: {
        double sinceReference = value.asDate()->secondsSince1970 - propertyListReferenceDateSince1970;
        double seconds = std::floor(sinceReference);
        // The fraction is rounded to whole microseconds; a fraction of 0.9999997 rounds to
        // 1000000, which is carried into the seconds below.
        auto microseconds = static_cast<int32_t>(std::lround((sinceReference - seconds) * 1e6));
        if (microseconds >= 1000000) {
            seconds += 1;
            microseconds -= 1000000;
        }
        return plist_new_date(static_cast<int32_t>(seconds), microseconds);
    }
    case Value::Type::Array: {
        plist_t array = plist_new_array();
        // Children are built depth first and attached to the new array, so freeing the root in
        // serializePropertyList frees them with it.
        for (const Value& element : *value.asArray())
            plist_array_append_item(array, toPlist(element));
        return array;
    }
    case Value::Type::Dictionary: {
        plist_t dictionary = plist_new_dict();
        for (const auto& [key, element] : *value.asDictionary())
            plist_dict_set_item(dictionary, key.c_str(), toPlist(element));
        return dictionary;
    }
    default:
        // Unreachable for values unwritableReason accepted.
        return nullptr;
    }
}

// Walks XML markup one construct at a time for isShallowWellFormedXml, with no recursion and no more
// memory than the allowed depth of open elements.
class ShallowXmlScanner {
public:
    // The scanner keeps only a view, so the text must outlive it.
    ShallowXmlScanner(std::string_view xml, std::size_t maximumDepth)
        : m_xml(xml), m_maximumDepth(maximumDepth)
    {
    }

    bool isWellFormedAndShallow()
    {
        // Each pass jumps to the next '<'; the character data between constructs is not examined.
        while ((m_position = m_xml.find('<', m_position)) != std::string_view::npos) {
            std::string_view rest = m_xml.substr(m_position);
            // Order matters: comments, CDATA and DOCTYPE are matched before the tag fallback, and
            // any other "<!" form reaches readTag and fails there because '!' is not a name
            // character. CDATA is accepted only inside an element.
            bool read = rest.starts_with("<!--")        ? readComment()
                        : rest.starts_with("<![CDATA[") ? !m_openElements.empty() && skipPast("]]>")
                        : rest.starts_with("<?")        ? readDeclaration("?>")
                        : rest.starts_with("<!DOCTYPE") ? readDeclaration(">")
                                                        : readTag(rest.starts_with("</"));
            if (!read)
                return false;
        }
        // Every start tag must have been closed.
        return m_openElements.empty();
    }

private:
    static bool isNameCharacter(char character)
    {
        // Bytes from 0x80 upward are accepted so UTF-8 names pass without being decoded.
        return std::isalnum(static_cast<unsigned char>(character)) || character == '_' || character == '-' ||
               character == '.' || character == ':' || static_cast<unsigned char>(character) >= 0x80;
    }

    // Moves past the terminator that ends the construct begun here; false when there is none.
    bool skipPast(std::string_view terminator)
    {
        std::size_t end = m_xml.find(terminator, m_position);
        if (end == std::string_view::npos)
            return false;
        m_position = end + terminator.size();
        return true;
    }

    bool readComment()
    {
        // Skips "<!--"; the first "--" after it must be followed by '>', so a "--" inside a
        // comment makes the markup fail, as XML requires.
        m_position += 4;
        if (!skipPast("--") || m_position >= m_xml.size() || m_xml[m_position] != '>')
            return false;
        ++m_position;
        return true;
    }

    // A processing instruction or a declaration, which may not hold markup (no internal subset).
    bool readDeclaration(std::string_view terminator)
    {
        std::size_t start = m_position;
        if (!skipPast(terminator))
            return false;
        std::string_view construct = m_xml.substr(start, m_position - start);
        // The search starts after the opening '<'; "<!DOCTYPE plist [ ]>" fails on its '[' while
        // "<?xml version=\"1.0\"?>" passes.
        return construct.find_first_of("<[", 1) == std::string_view::npos;
    }

    // Where the tag whose name ends at `nameEnd` closes: attribute values may hold '>' and '/' only
    // inside quotes, '<' nowhere.
    std::optional<std::size_t> endOfTag(std::size_t nameEnd) const
    {
        char quote = 0;
        for (std::size_t cursor = nameEnd; cursor < m_xml.size(); ++cursor) {
            char character = m_xml[cursor];
            // A '<' before the closing '>' fails the tag even inside quotes.
            if (character == '<')
                return std::nullopt;
            if (quote) {
                if (character == quote)
                    quote = 0;
                continue;
            }
            if (character == '"' || character == '\'')
                quote = character;
            else if (character == '>')
                return cursor;
        }
        return std::nullopt;
    }

    bool readTag(bool isEndTag)
    {
        std::size_t nameStart = m_position + (isEndTag ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < m_xml.size() && isNameCharacter(m_xml[nameEnd]))
            ++nameEnd;
        if (nameEnd == nameStart)
            return false;
        std::string_view name = m_xml.substr(nameStart, nameEnd - nameStart);
        auto end = endOfTag(nameEnd);
        if (!end)
            return false;
        // "<true/>" is self-closing because the byte before '>' is '/'; it neither opens nor
        // closes an element.
        bool isEmptyElement = !isEndTag && m_xml[*end - 1] == '/';
        m_position = *end + 1;
        if (isEndTag) {
            // An end tag must name the innermost open element: "<a><b></a>" fails at "</a>".
            if (m_openElements.empty() || m_openElements.back() != name)
                return false;
            m_openElements.pop_back();
            return true;
        }
        if (isEmptyElement)
            return true;
        // With maximumDepth elements already open, one more start tag is refused.
        if (m_openElements.size() == m_maximumDepth)
            return false;
        m_openElements.push_back(name);
        return true;
    }

    const std::string_view m_xml;
    const std::size_t m_maximumDepth;
    std::size_t m_position{0};
    // Views into m_xml, so names are compared without copying.
    std::vector<std::string_view> m_openElements;
};

// Whether the XML is well-formed as far as its markup goes (comments, processing instructions, a
// declaration without an internal subset, CDATA, tags with quoted attributes, each end tag matching its
// start tag) and nests its elements no deeper than `maximumDepth`. libplist builds the whole tree and
// frees it recursively, so a file nested a few hundred thousand levels deep overflows the stack inside
// the library, whatever we check afterwards; this looks first. Being strict means the library cannot
// read a shallow-looking file as deep.
bool isShallowWellFormedXml(std::string_view xml, std::size_t maximumDepth)
{
    return ShallowXmlScanner(xml, maximumDepth).isWellFormedAndShallow();
}

} // namespace

Error propertyListReadError(std::string detail)
{
    return Error(propertyListErrorDomain, propertyListReadCorruptCode,
                 "The property list could not be read: " + detail);
}

ErrorOr<Value> parsePropertyList(std::string_view bytes)
{
    // Empty input fails before any format is tried.
    if (bytes.empty())
        return propertyListReadError("it is empty");
    if (bytes.starts_with(binaryMagic))
        return parseBinaryPropertyList(bytes);
    // plist_from_xml takes a 32-bit length, so larger XML is refused instead of truncated.
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        return propertyListReadError("it is too large");
    // The root <plist> element and the leaf values' elements wrap the deepest array or dictionary.
    if (!isShallowWellFormedXml(bytes, maxPropertyListNesting + 3))
        return propertyListReadError("it is not well-formed XML, or nests deeper than " +
                                     std::to_string(maxPropertyListNesting) + " levels");
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    // Ownership is taken before the null check; an empty owner frees nothing.
    OwnedPlist owned(root);
    if (!root)
        return propertyListReadError("it is not in a property-list format");
    // The tree is freed when owned leaves scope, after toValue has built a Value from it.
    return toValue(root, 0);
}

ErrorOr<Value> parsePropertyList(const Data& bytes)
{
    // Views the same bytes as characters without copying.
    return parsePropertyList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

ErrorOr<Data> serializePropertyList(const Value& value, PropertyListFormat format)
{
    if (auto reason = unwritableReason(value, 0))
        return propertyListWriteError(*reason);
    // Non-null here because unwritableReason has accepted the value.
    OwnedPlist root(toPlist(value));
    char* bytes = nullptr;
    uint32_t length = 0;
    bool isXml = format == PropertyListFormat::Xml;
    if (isXml)
        plist_to_xml(root.get(), &bytes, &length);
    else
        plist_to_bin(root.get(), &bytes, &length);
    if (!bytes)
        return propertyListWriteError("the writer failed");
    // The buffer is released by the free function matching the writer that produced it.
    std::unique_ptr<char, void (*)(char*)> owned(bytes, isXml ? &plist_to_xml_free : &plist_to_bin_free);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
    // The bytes are copied into Data before owned frees the library's buffer.
    return Data(begin, begin + length);
}

bool isPropertyListValue(const Value& value)
{
    // Uses the same checks serializePropertyList applies before writing.
    return !unwritableReason(value, 0).has_value();
}

} // namespace platform
