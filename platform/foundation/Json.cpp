/*
 * Turns JSON text into Values and Values back into JSON text. parseJson refuses NUL bytes and then
 * drives nlohmann's SAX parser through parseWith into a ValueBuilder, which assembles containers
 * on a stack of frames. When the caller allows it and the parse stopped on a number overflow, the
 * text is rewritten and parsed again by a fresh builder that turns the numbers it names into
 * infinities. toJson walks a Value with JsonWriter, which does its own string escaping. Values it
 * cannot write as they are come out as description strings, and isJsonSafe and jsonSafeCopy share
 * the same scalar rule, isJsonScalar.
 */
#include "platform/foundation/Json.h"

#include "platform/foundation/JsonOverflowingNumbers.h"
#include "platform/foundation/StringUtilities.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace platform {

namespace {

using Json = nlohmann::json;

// Builds Values straight from the parser's events, so no intermediate document is made.
class ValueBuilder final : public nlohmann::json_sax<Json> {
public:
    // The numbers, by their index among the document's numbers, to read as an infinity (true: negative).
    explicit ValueBuilder(std::map<std::size_t, bool> infiniteNumbers = {})
        : m_infiniteNumbers(std::move(infiniteNumbers))
    {
    }
    // Moves the result out, so it is meaningful once, after a parse that returned true.
    Value releaseResult() { return std::move(m_result); }
    const std::string& errorText() const { return m_errorText; }
    // Whether the parse stopped at a number too large for a double.
    bool stoppedAtNumberOverflow() const { return m_stoppedAtNumberOverflow; }

    bool null() override { return add(Value()); }
    bool boolean(bool value) override { return add(Value(value)); }
    // All three number events go through addNumber, so m_numbersRead counts every number in
    // document order whatever its kind, which matches the indices in m_infiniteNumbers.
    bool number_integer(number_integer_t value) override { return addNumber(Value(value)); }
    bool number_unsigned(number_unsigned_t value) override { return addNumber(Value(value)); }
    bool number_float(number_float_t value, const string_t&) override { return addNumber(Value(value)); }
    bool string(string_t& value) override { return add(Value(std::move(value))); }
    // Returning false from any event stops sax_parse at once.
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return push(Frame::Kind::Dictionary); }
    // The key waits in the open dictionary frame until the next value arrives, and add() then
    // moves it into the dictionary.
    bool key(string_t& key) override
    {
        m_frames.back().key = std::move(key);
        return true;
    }
    bool end_object() override { return pop(); }
    bool start_array(std::size_t) override { return push(Frame::Kind::Array); }
    bool end_array() override { return pop(); }

    // Returning false makes sax_parse return false, and parseWith then reports m_errorText.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) override
    {
        // nlohmann's "number overflow" error.
        constexpr int numberOverflowError = 406;
        m_stoppedAtNumberOverflow = exception.id == numberOverflowError;
        m_errorText = withoutExceptionPrefix(exception.what());
        return false;
    }

    // nlohmann's messages start with "[json.exception.parse_error.101] ", which tells a reader nothing.
    static std::string withoutExceptionPrefix(std::string_view message)
    {
        // The text is stripped only when it has the nlohmann prefix. For
        // "[json.exception.parse_error.101] parse error..." everything through "] " is removed,
        // and any other message is returned whole.
        std::size_t end = message.find("] ");
        if (message.starts_with("[json.exception.") && end != std::string_view::npos)
            message.remove_prefix(end + 2);
        return std::string(message);
    }

private:
    // Each frame carries both containers, but only the one matching kind is filled or used.
    struct Frame {
        enum class Kind { Array, Dictionary };
        Kind kind;
        Array array;
        Dictionary dictionary;
        std::string key;
    };

    bool addNumber(Value value)
    {
        // The post-increment looks up the zero-based index of this number and advances the count
        // for the next one.
        auto infinite = m_infiniteNumbers.find(m_numbersRead++);
        if (infinite == m_infiniteNumbers.end())
            return add(std::move(value));
        double infinity = std::numeric_limits<double>::infinity();
        return add(Value(infinite->second ? -infinity : infinity));
    }

    bool add(Value value)
    {
        // With no open frame, the value is the top-level result: a bare scalar, or the outermost
        // container when pop() closes it.
        if (m_frames.empty()) {
            m_result = std::move(value);
            return true;
        }
        Frame& top = m_frames.back();
        if (top.kind == Frame::Kind::Array)
            top.array.push_back(std::move(value));
        else
            top.dictionary.set(std::move(top.key), std::move(value));
        return true;
    }

    bool push(Frame::Kind kind)
    {
        // The check runs before pushing, so 512 open containers are allowed and the 513th is
        // refused. Returning false ends the parse with this message as the error text.
        if (m_frames.size() >= maxJsonNesting) {
            m_errorText = "JSON text nests deeper than " + std::to_string(maxJsonNesting) + " levels";
            return false;
        }
        m_frames.push_back(Frame{kind, {}, {}, {}});
        return true;
    }

    bool pop()
    {
        // The frame must be moved out and popped before add(), so that the finished container
        // lands in its parent frame (or becomes the result) rather than in itself.
        Frame top = std::move(m_frames.back());
        m_frames.pop_back();
        if (top.kind == Frame::Kind::Array)
            return add(Value(std::move(top.array)));
        return add(Value(std::move(top.dictionary)));
    }

    std::vector<Frame> m_frames;
    Value m_result;
    std::string m_errorText;
    std::map<std::size_t, bool> m_infiniteNumbers;
    std::size_t m_numbersRead{0};
    bool m_stoppedAtNumberOverflow{false};
};

Error jsonError(std::string detail)
{
    return Error(jsonErrorDomain, jsonErrorCode,
                 "The data couldn't be read because it isn't in the correct format: " + detail);
}

// The scalar rule shared by writing and checking. Integers always pass, doubles only when finite,
// and strings only when valid UTF-8. Containers and all other types answer false, and callers
// handle containers before asking.
bool isJsonScalar(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null:
    case Value::Type::Bool:
    case Value::Type::Integer:
        return true;
    case Value::Type::Double:
        return std::isfinite(*value.asDouble());
    case Value::Type::String:
        return isValidUtf8(*value.asString());
    default:
        return false;
    }
}

class JsonWriter {
public:
    explicit JsonWriter(JsonStyle style) : m_style(style) {}

    std::string releaseOutput() { return std::move(m_output); }

    // Containers are handled first. Non-finite doubles and types JSON has no form for fall through
    // to their description() written as a string, so the output is always well-formed JSON.
    void write(const Value& value, int depth)
    {
        if (const Array* array = value.asArray()) {
            writeArray(*array, depth);
            return;
        }
        if (const Dictionary* dictionary = value.asDictionary()) {
            writeDictionary(*dictionary, depth);
            return;
        }
        switch (value.type()) {
        case Value::Type::Null:
            m_output += "null";
            return;
        case Value::Type::Bool:
            m_output += *value.asBool() ? "true" : "false";
            return;
        case Value::Type::Integer:
        case Value::Type::Double:
            if (isJsonScalar(value)) {
                m_output += value.stringValue();
                return;
            }
            break;
        case Value::Type::String:
            writeString(*value.asString());
            return;
        default:
            break;
        }
        writeString(value.description());
    }

private:
    // Compact output adds nothing. Pretty output starts a new line indented two spaces per level,
    // so depth 2 gets four spaces.
    void newline(int depth)
    {
        if (m_style == JsonStyle::Compact)
            return;
        m_output += '\n';
        m_output.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    // An empty array stays "[]" even when pretty. Otherwise [1,2] at depth 0 pretty-prints as "[",
    // "  1,", "  2", "]" on separate lines, with each comma placed before the next newline.
    void writeArray(const Array& array, int depth)
    {
        if (array.empty()) {
            m_output += "[]";
            return;
        }
        m_output += '[';
        for (std::size_t index = 0; index < array.size(); ++index) {
            if (index > 0)
                m_output += ',';
            newline(depth + 1);
            write(array[index], depth + 1);
        }
        newline(depth);
        m_output += ']';
    }

    void writeDictionary(const Dictionary& dictionary, int depth)
    {
        if (dictionary.isEmpty()) {
            m_output += "{}";
            return;
        }
        m_output += '{';
        bool first = true;
        for (const auto& [key, element] : dictionary) {
            if (!first)
                m_output += ',';
            first = false;
            newline(depth + 1);
            writeString(key);
            // Pretty style puts a space on each side of the colon, and compact style puts none.
            m_output += m_style == JsonStyle::Pretty ? " : " : ":";
            write(element, depth + 1);
        }
        newline(depth);
        m_output += '}';
    }

    // Ill-formed UTF-8 is repaired before escaping, so the writer never emits invalid bytes.
    void writeString(std::string_view text)
    {
        if (!isValidUtf8(text)) {
            writeValidString(makeValidUtf8(text));
            return;
        }
        writeValidString(text);
    }

    void writeValidString(std::string_view text)
    {
        static constexpr char hexDigits[] = "0123456789abcdef";
        m_output += '"';
        for (std::size_t index = 0; index < text.size(); ++index) {
            unsigned char character = static_cast<unsigned char>(text[index]);
            switch (character) {
            case '"':
                m_output += "\\\"";
                continue;
            case '\\':
                m_output += "\\\\";
                continue;
            case '\n':
                m_output += "\\n";
                continue;
            case '\r':
                m_output += "\\r";
                continue;
            case '\t':
                m_output += "\\t";
                continue;
            case '\b':
                m_output += "\\b";
                continue;
            case '\f':
                m_output += "\\f";
                continue;
            default:
                break;
            }
            if (character < 0x20) {
                m_output += "\\u00";
                m_output += hexDigits[character >> 4];
                m_output += hexDigits[character & 0xf];
                continue;
            }
            // U+2028 and U+2029 end a line inside a script string literal; escaping them keeps the text
            // safe to hand to a script engine.
            if (character == 0xe2 && index + 2 < text.size() &&
                static_cast<unsigned char>(text[index + 1]) == 0x80 &&
                (static_cast<unsigned char>(text[index + 2]) == 0xa8 ||
                 static_cast<unsigned char>(text[index + 2]) == 0xa9)) {
                m_output += static_cast<unsigned char>(text[index + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                // This skips the two continuation bytes, and the loop's increment moves past the
                // last one.
                index += 2;
                continue;
            }
            // Other bytes, including those of multi-byte UTF-8 sequences, are copied unchanged.
            m_output += static_cast<char>(character);
        }
        m_output += '"';
    }

    JsonStyle m_style;
    std::string m_output;
};

} // namespace

namespace {

// The parser either returns false, when the builder holds the error text, or throws. nlohmann
// exceptions get their prefix stripped, and any other std::exception message is used as it is.
ErrorOr<Value> parseWith(std::string_view text, ValueBuilder& builder)
{
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &builder))
            return jsonError(builder.errorText());
    } catch (const Json::exception& exception) {
        return jsonError(ValueBuilder::withoutExceptionPrefix(exception.what()));
    } catch (const std::exception& exception) {
        return jsonError(exception.what());
    }
    return builder.releaseResult();
}

} // namespace

ErrorOr<Value> parseJson(std::string_view text, JsonNumberOverflow overflow)
{
    // The parser takes a NUL byte for the end of input and would ignore what follows; JSON text can never
    // hold a raw NUL, so it is refused here.
    if (std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return jsonError("invalid NUL byte at column " + std::to_string(nul + 1));
    ValueBuilder builder;
    auto parsed = parseWith(text, builder);
    // The first result stands when it succeeded, when overflow is refused, or when it failed for
    // any reason other than number overflow.
    if (!parsed.isError() || overflow == JsonNumberOverflow::Refuse || !builder.stoppedAtNumberOverflow())
        return parsed;
    // Read again, each number too large for a double taken as an infinity.
    auto tamed = jsonWithOverflowingNumbersAsZero(text);
    // A fresh builder is used because the first one stopped mid-document with frames still open.
    // The map it receives pairs each number's index in the rewritten text with its sign.
    ValueBuilder infinitiesBuilder(std::move(tamed.overflowingNumbers));
    return parseWith(tamed.text, infinitiesBuilder);
}

std::string toJson(const Value& value, JsonStyle style)
{
    JsonWriter writer(style);
    writer.write(value, 0);
    return writer.releaseOutput();
}

// This recurses through containers, and dictionary keys must be valid UTF-8 as well as their
// values safe.
bool isJsonSafe(const Value& value)
{
    if (const Array* array = value.asArray())
        return std::all_of(array->begin(), array->end(),
                           [](const Value& element) { return isJsonSafe(element); });
    if (const Dictionary* dictionary = value.asDictionary()) {
        return std::all_of(dictionary->begin(), dictionary->end(), [](const auto& entry) {
            return isValidUtf8(entry.first) && isJsonSafe(entry.second);
        });
    }
    return isJsonScalar(value);
}

Value jsonSafeCopy(const Value& value)
{
    // A value that is already safe is returned as a whole copy without being rebuilt.
    if (isJsonSafe(value))
        return value;
    if (const Array* array = value.asArray()) {
        Array copy;
        copy.reserve(array->size());
        for (const Value& element : *array)
            copy.push_back(jsonSafeCopy(element));
        return copy;
    }
    if (const Dictionary* dictionary = value.asDictionary()) {
        Dictionary copy;
        for (const auto& [key, element] : *dictionary)
            copy.set(makeValidUtf8(key), jsonSafeCopy(element));
        return copy;
    }
    if (const std::string* text = value.asString())
        return makeValidUtf8(*text);
    // What remains is a non-finite double or a type JSON cannot hold, and it is replaced by its
    // description string.
    return value.description();
}

} // namespace platform
