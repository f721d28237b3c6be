// Fuzzes the keyed unarchiver with arbitrary archive bytes. Each top-level key (found by reading the bytes
// as a plain property list) is decoded as every type. What was decoded must archive again and read back
// as the same value (dates to the microsecond, as property lists keep them; NaN in geometry as NaN), unless
// it is refused as a value no archive can hold (a string with a NUL byte, which a hand-made file can carry).

#include "fuzz/FuzzCheck.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> topLevelKeys(const platform::Data& bytes)
{
    std::vector<std::string> keys;
    auto root = platform::parsePropertyList(bytes);
    if (root.isError() || !root->isDictionary())
        return keys;
    const platform::Value* top = root->asDictionary()->get("$top");
    if (!top || !top->isDictionary())
        return keys;
    for (const auto& entry : *top->asDictionary())
        keys.push_back(entry.first);
    return keys;
}

bool isSameArchivedValue(const platform::Value& left, const platform::Value& right)
{
    // Geometry compares field by field, where NaN never equals itself; its text shows the same fields.
    bool isGeometry = left.type() == platform::Value::Type::Point ||
                      left.type() == platform::Value::Type::Size ||
                      left.type() == platform::Value::Type::Rect;
    if (isGeometry && left.type() == right.type())
        return left.description() == right.description();
    if (left.isDate() && right.isDate())
        return std::fabs(left.asDate()->secondsSince1970 - right.asDate()->secondsSince1970) <= 1e-6;
    if (left.isArray() && right.isArray()) {
        const platform::Array& leftArray = *left.asArray();
        const platform::Array& rightArray = *right.asArray();
        return std::equal(leftArray.begin(), leftArray.end(), rightArray.begin(), rightArray.end(),
                          isSameArchivedValue);
    }
    if (left.isDictionary() && right.isDictionary()) {
        const platform::Dictionary& leftDictionary = *left.asDictionary();
        const platform::Dictionary& rightDictionary = *right.asDictionary();
        return std::equal(leftDictionary.begin(), leftDictionary.end(), rightDictionary.begin(),
                          rightDictionary.end(), [](const auto& leftEntry, const auto& rightEntry) {
                              return leftEntry.first == rightEntry.first &&
                                     isSameArchivedValue(leftEntry.second, rightEntry.second);
                          });
    }
    return left == right;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::Data bytes(data, data + size);
    auto unarchiver = platform::KeyedUnarchiver::create(bytes);
    if (unarchiver.isError())
        return 0;
    platform::KeyedArchiver archiver;
    std::vector<std::string> keys = topLevelKeys(bytes);
    keys.push_back("absent key");
    for (const std::string& key : keys) {
        (void)unarchiver->decodeBool(key);
        (void)unarchiver->decodeInteger(key);
        (void)unarchiver->decodeDouble(key);
        for (int type = 0; type <= static_cast<int>(platform::Value::Type::Object); ++type)
            (void)unarchiver->decodeObjectOfType(key, static_cast<platform::Value::Type>(type));
        if (unarchiver->containsValueForKey(key))
            archiver.encode(key, unarchiver->decodeObject(key));
    }
    auto archived = archiver.archivedData();
    if (archived.isError()) {
        FUZZ_CHECK(archived.error().code() == platform::keyedArchiveWriteInvalidCode);
        return 0;
    }
    auto reread = platform::KeyedUnarchiver::create(*archived);
    FUZZ_CHECK(!reread.isError());
    for (const std::string& key : keys)
        FUZZ_CHECK(isSameArchivedValue(reread->decodeObject(key), unarchiver->decodeObject(key)));
    return 0;
}
