/*
 * Small conversions between bools, doubles, strings and platform values, plus a dictionary lookup
 * by value type, regex compilation that reports failure as nothing, and trailing-slash trimming.
 * Each function stands alone and keeps no state.
 */
#include "ads/foundation/DVAValueHelpers.h"

#include <cstdio>

namespace ads {

std::string DVAStringFromBool(bool value)
{
    return value ? "1" : "0";
}

platform::Value DVANumberFromBool(bool value)
{
    return platform::Value(int64_t{value ? 1 : 0});
}

std::string DVAStringFromDouble(double value)
{
    // "%f" always writes six decimals, so 1.5 first becomes "1.500000".
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    std::string text = buffer;
    // Only a fraction may lose its zeros: "100.000000" must become "100", not "1".
    if (text.find('.') == std::string::npos)
        return text;
    // Trace: "1.500000" loses its zeros to "1.5"; "2.000000" becomes "2.", and the dot goes next.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

void DVASetObjectForKeyIfNotNil(platform::Dictionary& dictionary, std::string key,
                                const std::optional<platform::Value>& value)
{
    // Both an absent optional and a present null leave the dictionary as it was, so an existing
    // entry under the key stays.
    if (!value || value->isNull())
        return;
    dictionary.set(std::move(key), *value);
}

const platform::Value* DVADictionaryObjectOfClass(const platform::Dictionary& dictionary,
                                                  std::string_view key, platform::Value::Type type)
{
    const platform::Value* value = dictionary.get(key);
    if (!value)
        return nullptr;
    // Numbers are one class on the phone OS: an integer, a double and a bool all answer to it.
    bool isNumberAsked = type == platform::Value::Type::Integer || type == platform::Value::Type::Double ||
                         type == platform::Value::Type::Bool;
    if (isNumberAsked ? value->isNumber() : value->type() == type)
        return value;
    return nullptr;
}

std::optional<platform::RegularExpression> DVARegularExpressionWithPattern(std::string_view pattern)
{
    auto expression = platform::RegularExpression::create(pattern);
    // A pattern that fails to compile gives nothing rather than an error.
    if (expression.isError())
        return std::nullopt;
    return expression.releaseValue();
}

std::string DVAStringByRemovingTrailingSlash(std::string_view text)
{
    // Only one slash goes: "a//" becomes "a/".
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace ads
