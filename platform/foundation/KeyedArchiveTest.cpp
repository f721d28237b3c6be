/*
 * Tests keyed archiving from both ends: each test fills a KeyedArchiver, takes its archivedData(),
 * and reads it back through KeyedUnarchiver::create and the decode methods. The cases cover values
 * a plain property list cannot hold, type-checked decoding and its zero or null defaults, the
 * refusal of objects when writing, and the refusal of empty, truncated or hand-built archives when
 * reading.
 */
#include "platform/foundation/KeyedArchive.h"

#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(KeyedArchiveTest, RoundTripsValuesAPropertyListCannotHold)
{
    // Besides nulls and geometry, user strings and dictionaries use the "$class" key as plain
    // data, so the round trip shows that a nested dictionary whose "$class" is "Point" comes back
    // as that dictionary, not as a Point.
    Value parameters = Dictionary{
        {"app_id", "ca-app-pub-1"},
        {"nothing", nullptr},
        {"frame", Rect{1, 2, 3, 4}},
        {"origin", Point{-1, 0.5}},
        {"size", Size{320, 50}},
        {"$class", "looks like a tag"},
        {"list", Array{nullptr, Dictionary{{"$class", "Point"}}}},
    };
    KeyedArchiver archiver;
    archiver.encode("parameters", parameters);
    archiver.encode("count", 3);
    archiver.encode("count", 4);
    // The tag's own name as a top-level key is a key like any other.
    archiver.encode("$class", "a key, not a tag");
    ErrorOr<Data> archive = archiver.archivedData();
    ASSERT_FALSE(archive.isError()) << archive.error().localizedDescription();

    ErrorOr<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(*archive);
    ASSERT_FALSE(unarchiver.isError()) << unarchiver.error().localizedDescription();
    ErrorOr<Value> decoded = unarchiver->decodeObjectOfType("parameters", Value::Type::Dictionary);
    ASSERT_FALSE(decoded.isError());
    EXPECT_EQ(decoded.value(), parameters);
    EXPECT_EQ(unarchiver->decodeInteger("count"), 4);
    EXPECT_EQ(unarchiver->decodeObject("$class"), Value("a key, not a tag"));
}

TEST(KeyedArchiveTest, DecodingChecksTypes)
{
    KeyedArchiver archiver;
    archiver.encode("priorities", Dictionary{{"app_id", 999}});
    archiver.encode("flag", true);
    archiver.encode("name", "text");
    KeyedUnarchiver unarchiver = KeyedUnarchiver::create(archiver.archivedData().value()).releaseValue();

    ErrorOr<Value> wrongType = unarchiver.decodeObjectOfType("priorities", Value::Type::Array);
    ASSERT_TRUE(wrongType.isError());
    EXPECT_EQ(wrongType.error().code(), keyedArchiveReadCorruptCode);
    // The message names the stored type first and the requested type second.
    EXPECT_NE(wrongType.error().localizedDescription().find("dictionary, not a array"), std::string::npos);

    // A missing key is no error: it decodes as null.
    EXPECT_TRUE(unarchiver.decodeObjectOfType("missing", Value::Type::Dictionary).value().isNull());
    // Absence shows up the same way through containsValueForKey.
    EXPECT_FALSE(unarchiver.containsValueForKey("missing"));
    // Any number satisfies a number type.
    EXPECT_FALSE(unarchiver.decodeObjectOfType("flag", Value::Type::Integer).isError());
    // Scalar reads of non-numbers read as 0, even when the text looks like a number.
    EXPECT_TRUE(unarchiver.decodeBool("flag"));
    EXPECT_EQ(unarchiver.decodeInteger("name"), 0);
    EXPECT_EQ(unarchiver.decodeDouble("missing"), 0);
}

TEST(KeyedArchiveTest, ObjectsCannotBeArchived)
{
    KeyedArchiver archiver;
    archiver.encode("fine", 1);
    // One object among plain values fails the whole archive, with the write code, not the read
    // code.
    archiver.encode("delegate", Value::object(std::make_shared<int>(1), "Delegate"));
    ErrorOr<Data> archive = archiver.archivedData();
    ASSERT_TRUE(archive.isError());
    EXPECT_EQ(archive.error().code(), keyedArchiveWriteInvalidCode);
}

TEST(KeyedArchiveTest, ForeignOrDamagedDataIsAnError)
{
    KeyedArchiver archiver;
    archiver.encode("key", Point{1, 2});
    Data archive = archiver.archivedData().value();

    // Builds property lists directly, bypassing KeyedArchiver, to craft archives the archiver
    // would never write.
    auto plist = [](const Value& value) {
        return serializePropertyList(value, PropertyListFormat::Binary).value();
    };
    // In order: no bytes; the first half of a valid archive; a root that is an array; "$version" 2
    // where the other cases use 1; a "$top" that is a string; a Point box lacking fields; an
    // unknown "$class"; and a "$top" that is itself tagged as Null.
    const Data cases[] = {
        Data{},
        Data(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(archive.size() / 2)),
        plist(Array{1}),
        plist(Dictionary{{"$archiver", "KeyedArchive"}, {"$version", 2}, {"$top", Dictionary{}}}),
        plist(Dictionary{{"$archiver", "KeyedArchive"}, {"$version", 1}, {"$top", "not a dictionary"}}),
        plist(Dictionary{{"$archiver", "KeyedArchive"},
                         {"$version", 1},
                         {"$top", Dictionary{{"key", Dictionary{{"$class", "Point"}, {"x", 1}}}}}}),
        plist(Dictionary{{"$archiver", "KeyedArchive"},
                         {"$version", 1},
                         {"$top", Dictionary{{"key", Dictionary{{"$class", "Unknown"}}}}}}),
        plist(Dictionary{
            {"$archiver", "KeyedArchive"}, {"$version", 1}, {"$top", Dictionary{{"$class", "Null"}}}}),
    };
    // Each case must already fail in create(), not at a later decode, and always with the read
    // code.
    for (const Data& data : cases) {
        ErrorOr<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(data);
        ASSERT_TRUE(unarchiver.isError());
        EXPECT_EQ(unarchiver.error().code(), keyedArchiveReadCorruptCode);
    }
}

} // namespace
} // namespace platform
