/*
 * Tests the property-list reader and writer: round trips in both formats, refusal of values with
 * no property-list form, and rejection of corrupt, hostile and over-nested input. Every expected
 * failure must carry the read-corrupt or write-invalid code. Hand-made binary files are assembled
 * by binaryPropertyList() from raw objects, with reference(), container() and longMarker()
 * producing references, containers and long markers in the layout it declares.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

using namespace std::string_literals;

Value sampleDocument()
{
    // Covers every writable type and its edges: the largest int64, text with non-ASCII and
    // XML-special characters, bytes 0 and 255, and empty containers.
    return Dictionary{
        {"flag", true},
        {"negative", -5},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 0.25},
        {"text", "你好 <b> & \"quotes\""},
        {"bytes", Data{0, 1, 254, 255}},
        {"when", Date{1700000000}},
        {"list", Array{1, "two", Array{}, Dictionary{}}},
        {"nested", Dictionary{{"/doruva/ads/traversal_interval", 10.0}}},
    };
}

TEST(PropertyListTest, RoundTripsInBothFormats)
{
    for (PropertyListFormat format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        SCOPED_TRACE(format == PropertyListFormat::Xml ? "xml" : "binary");
        ErrorOr<Data> bytes = serializePropertyList(sampleDocument(), format);
        ASSERT_FALSE(bytes.isError()) << bytes.error().localizedDescription();
        ErrorOr<Value> parsed = parsePropertyList(*bytes);
        ASSERT_FALSE(parsed.isError()) << parsed.error().localizedDescription();
        // The parsed document must equal a freshly built sample.
        EXPECT_EQ(parsed.value(), sampleDocument());
        // Types survive, not only values: the integer stays an integer.
        EXPECT_TRUE(parsed->asDictionary()->valueForKey("negative").isInteger());
        EXPECT_TRUE(parsed->asDictionary()->valueForKey("flag").isBool());
    }
}

TEST(PropertyListTest, DatesKeepSubSecondsInBinary)
{
    // The .25 s fraction must survive; the second check uses a date 1000 s before 1970.
    Value date = Date{1700000000.25};
    EXPECT_EQ(parsePropertyList(serializePropertyList(date, PropertyListFormat::Binary).value()).value(),
              date);
    EXPECT_EQ(parsePropertyList(serializePropertyList(Value(Date{-1e3}), PropertyListFormat::Binary).value())
                  .value(),
              Value(Date{-1e3}));
}

TEST(PropertyListTest, ValuesWithoutAPropertyListFormAreRefused)
{
    // Each value must be refused both by isPropertyListValue() and by the binary writer, with the
    // write-invalid code.
    const Value cases[] = {
        Value(),
        Value(Array{1, nullptr}),
        Value(Dictionary{{"frame", Rect{0, 0, 1, 1}}}),
        Value::object(std::make_shared<int>(1), "Thing"),
        Value("nul\0inside"s),
        Value("bad \xff"),
        Value(Dictionary{{"key\xfe", 1}}),
        Value(Date{1e12}),
    };
    for (const Value& value : cases) {
        SCOPED_TRACE(value.description());
        EXPECT_FALSE(isPropertyListValue(value));
        ErrorOr<Data> written = serializePropertyList(value, PropertyListFormat::Binary);
        ASSERT_TRUE(written.isError());
        EXPECT_EQ(written.error().code(), propertyListWriteInvalidCode);
    }
    EXPECT_TRUE(isPropertyListValue(sampleDocument()));
}

TEST(PropertyListTest, CorruptInputIsAnError)
{
    // Half of a valid binary file serves as one truncated case.
    Data binary = serializePropertyList(sampleDocument(), PropertyListFormat::Binary).value();
    const std::string cases[] = {
        "",
        "garbage",
        "bplist00",
        std::string(binary.begin(), binary.begin() + static_cast<std::ptrdiff_t>(binary.size() / 2)),
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        ErrorOr<Value> parsed = parsePropertyList(bytes);
        ASSERT_TRUE(parsed.isError());
        EXPECT_EQ(parsed.error().code(), propertyListReadCorruptCode);
    }
}

// Builds a binary property list from raw objects: 4-byte offsets, 2-byte object references.
std::string binaryPropertyList(const std::vector<std::string>& objects, std::uint64_t topObject = 0)
{
    // Writes size bytes, most significant first.
    auto bigEndian = [](std::uint64_t value, int size) {
        std::string bytes;
        for (int index = size - 1; index >= 0; --index)
            bytes += static_cast<char>((value >> (8 * index)) & 0xff);
        return bytes;
    };
    std::string file = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        // Offsets are measured from the start of the file, so the first object sits at 8, just
        // past the magic.
        offsets.push_back(file.size());
        file += object;
    }
    std::uint64_t offsetTable = file.size();
    for (std::uint64_t offset : offsets)
        file += bigEndian(offset, 4);
    // Six unread bytes, then a 4-byte offset size and a 2-byte reference size, matching what the
    // reader takes from bytes 6 and 7.
    file += std::string(6, '\0') + '\x04' + '\x02';
    // Object count, top object and table start, 8 bytes each, complete the 32-byte trailer.
    file += bigEndian(objects.size(), 8) + bigEndian(topObject, 8) + bigEndian(offsetTable, 8);
    return file;
}

std::string reference(std::uint64_t index)
{
    // Two bytes big-endian to match the declared reference size; indices above 0xFFFF would be cut
    // short.
    return {static_cast<char>(index >> 8), static_cast<char>(index & 0xff)};
}

// An array or dictionary object: its marker, then its references.
std::string container(char marker, std::initializer_list<std::uint64_t> references)
{
    // The marker's low nibble must agree with the references given: 0xd3 takes six, three keys and
    // then three values.
    std::string object(1, marker);
    for (std::uint64_t index : references)
        object += reference(index);
    return object;
}

// A marker with a length that does not fit in its low nibble: 0xF, then a 4-byte integer.
std::string longMarker(char type, std::uint32_t length)
{
    // 0x12 declares a 4-byte integer length.
    std::string marker{static_cast<char>(type | 0x0f), '\x12'};
    for (int shift = 24; shift >= 0; shift -= 8)
        marker += static_cast<char>((length >> shift) & 0xff);
    return marker;
}

TEST(PropertyListTest, ReadsHandMadeBinaryFiles)
{
    // {"a\0b": 1, "u": "é", "v": ""}, the last two as UTF-16: a NUL inside a key is data, not the end of
    // the key.
    std::string file = binaryPropertyList({
        container('\xd3', {1, 2, 5, 3, 4, 6}),
        "\x53"
        "a\0b"s,
        "\x51u",
        "\x10\x01",
        "\x61\x00\xe9"s,
        "\x51v",
        "\x60",
    });
    // Object 0 maps keys 1, 2 and 5 to values 3, 4 and 6: "a\0b" to 1, "u" to the one UTF-16 unit
    // 0x00E9, and "v" to the empty UTF-16 string 0x60.
    ErrorOr<Value> parsed = parsePropertyList(file);
    ASSERT_FALSE(parsed.isError()) << parsed.error().localizedDescription();
    EXPECT_EQ(parsed.value(), Value(Dictionary{{"a\0b"s, 1}, {"u", "é"}, {"v", ""}}));
}

TEST(PropertyListTest, HostileBinaryFilesAreErrors)
{
    // A 60000-byte string that an array of 100000 references points at, to trip the expansion
    // limit.
    std::string bomb(60000, 'x');
    std::string manyReferences;
    for (int index = 0; index < 100000; ++index)
        manyReferences += reference(1);
    std::vector<std::string> chain;
    // Six hundred arrays, each holding the next, then true at the bottom: deeper than
    // maxPropertyListNesting.
    for (std::uint64_t level = 0; level < 600; ++level)
        chain.push_back(container('\xa1', {level + 1}));
    chain.push_back("\x09");
    // The one-element array [true], also cut up below into a damaged trailer and an offset table
    // that runs off the end.
    std::string valid = binaryPropertyList({container('\xa1', {1}), "\x09"});

    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"cycle", binaryPropertyList({container('\xa1', {0})})},
        {"indirect cycle", binaryPropertyList({container('\xa1', {1}), container('\xa1', {0})})},
        {"reference out of range", binaryPropertyList({container('\xa1', {7})})},
        {"non-string key", binaryPropertyList({container('\xd1', {1, 1}), "\x10\x01"})},
        {"length past the end", binaryPropertyList({longMarker('\x40', 0xffffffff)})},
        {"container past the end", binaryPropertyList({longMarker('\xa0', 0x7fffffff)})},
        {"unpaired surrogate", binaryPropertyList({"\x61\xd8\x00"s})},
        {"bad UTF-8", binaryPropertyList({"\x52\xc3\x28"})},
        {"unsupported type", binaryPropertyList({"\x80\x01"})},
        {"top object out of range", binaryPropertyList({"\x09"}, 5)},
        {"string bomb",
         binaryPropertyList({longMarker('\xa0', 100000) + manyReferences, longMarker('\x50', 60000) + bomb})},
        {"too deep", binaryPropertyList(chain)},
        {"damaged trailer", valid.substr(0, valid.size() - 1)},
        {"offset table past the end", valid.substr(0, valid.size() - 8) + std::string(8, '\xff')},
        {"magic only", "bplist00"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ErrorOr<Value> parsed = parsePropertyList(testCase.file);
        ASSERT_TRUE(parsed.isError());
        EXPECT_EQ(parsed.error().code(), propertyListReadCorruptCode);
    }
    // The undamaged file must still read.
    EXPECT_EQ(parsePropertyList(valid).value(), Value(Array{true}));
}

TEST(PropertyListTest, DeepNestingIsRefused)
{
    // 513 wraps around an empty array go past the nesting limit.
    Value deep = Array{};
    for (std::size_t level = 0; level < maxPropertyListNesting + 1; ++level)
        deep = Array{deep};
    EXPECT_FALSE(isPropertyListValue(deep));
}

// XML is checked before the library builds its tree: a file nested far too deep, or whose markup does
// not hold together, is refused without the library ever seeing it.
TEST(PropertyListTest, XmlNestedAtTheLimitIsReadAndAnythingDeeperOrMalformedIsRefused)
{
    // Inside the dictionary, the innermost array sits at the deepest level allowed.
    Value atTheLimit = Array{};
    // One empty array plus 511 wraps gives 512 arrays, which must read back equal.
    for (std::size_t level = 1; level < maxPropertyListNesting; ++level)
        atTheLimit = Array{atTheLimit};
    Data xml = serializePropertyList(Dictionary{{"deep", atTheLimit}}, PropertyListFormat::Xml).value();
    EXPECT_EQ(parsePropertyList(xml).value(), Value(Dictionary{{"deep", atTheLimit}}));

    // Opens depth times, then closes depth times, inside one plist element.
    auto nested = [](std::size_t depth, std::string_view open, std::string_view close) {
        std::string text = "<plist>";
        for (std::size_t level = 0; level < depth; ++level)
            text += open;
        for (std::size_t level = 0; level < depth; ++level)
            text += close;
        return text + "</plist>";
    };
    // The cases are: one array past the limit, very deep dictionaries, closing tags hidden in a
    // comment or an attribute, misnested tags, an unclosed comment, a missing closing plist, a DTD
    // entity and a bare "<".
    const std::string cases[] = {
        nested(maxPropertyListNesting + 2, "<array>", "</array>"),
        nested(300000, "<dict><key>k</key>", "</dict>"),
        // Closing tags hidden where a careless scan would count them must not hide the depth.
        nested(300000, "<array><!-- </array> -->", "</array>"),
        nested(300000, "<array a='</array>'>", "</array>"),
        "<plist><array><string>x</array></string></plist>",
        "<plist><array><!-- never closed </array></plist>",
        "<plist><array><true/></array>",
        "<!DOCTYPE plist [<!ENTITY e \"x\">]><plist><string>&e;</string></plist>",
        "<plist><string>a < b</string></plist>",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 80));
        ErrorOr<Value> parsed = parsePropertyList(bytes);
        ASSERT_TRUE(parsed.isError());
        EXPECT_EQ(parsed.error().code(), propertyListReadCorruptCode);
    }
}

} // namespace
} // namespace platform
