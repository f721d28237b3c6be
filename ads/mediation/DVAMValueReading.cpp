/*
 * Reads loosely typed response values: the scalar readers pass numbers and text to the Value's own
 * conversions, and the container readers return the array or dictionary under a key when the value
 * has that type.
 */
#include "ads/mediation/DVAMValueReading.h"

namespace ads {

namespace {

// A null pointer, as for a missing key, and any type this check does not accept both read as
// absent.
bool isNumberOrText(const platform::Value* value)
{
    return value && (value->isNumber() || value->isString());
}

} // namespace

std::optional<double> DVAMDoubleValue(const platform::Value* value)
{
    if (!isNumberOrText(value))
        return std::nullopt;
    return value->doubleValue();
}

std::optional<int64_t> DVAMIntegerValue(const platform::Value* value)
{
    if (!isNumberOrText(value))
        return std::nullopt;
    return value->integerValue();
}

std::optional<bool> DVAMBoolValue(const platform::Value* value)
{
    if (!isNumberOrText(value))
        return std::nullopt;
    return value->boolValue();
}

std::optional<platform::Array> DVAMArrayFor(const platform::Dictionary& dictionary, std::string_view key)
{
    const platform::Value* value = dictionary.get(key);
    // asArray gives null for other types, so a wrong type and a missing key both give nullopt.
    const platform::Array* found = value ? value->asArray() : nullptr;
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<platform::Dictionary> DVAMDictionaryFor(const platform::Dictionary& dictionary,
                                                      std::string_view key)
{
    const platform::Value* value = dictionary.get(key);
    const platform::Dictionary* found = value ? value->asDictionary() : nullptr;
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<std::string> DVAMIdentifierText(const platform::Value* value)
{
    if (!isNumberOrText(value))
        return std::nullopt;
    return value->stringValue();
}

} // namespace ads
