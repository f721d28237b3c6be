/*
 * Converts between values and JSON text. Writing requires an array or dictionary made only of JSON
 * values. The safe-copy helpers turn anything else into something JSON can hold. Reading has a
 * general form and a mediation form that insists on an object and logs why it failed.
 */
#include "ads/foundation/DVAJSON.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"

namespace ads {

platform::ErrorOr<std::string> DVAJSONStringFromObject(const platform::Value& object,
                                                       platform::JsonStyle style)
{
    // A bare string or number is refused even when it is JSON-safe, because only containers may be
    // written.
    if (!(object.isArray() || object.isDictionary()) || !platform::isJsonSafe(object))
        return DVARequestErrorWithDescription(kDVAErrorInternalError, "Invalid JSON object.");
    return platform::toJson(object, style);
}

platform::ErrorOr<std::string> dva_JSONStringPretty(const platform::Value& object, bool pretty)
{
    return DVAJSONStringFromObject(object,
                                   pretty ? platform::JsonStyle::Pretty : platform::JsonStyle::Compact);
}

platform::Value DVAJSONSafeObject(const platform::Value& value)
{
    // Values that are already safe are returned as they are, with no copy.
    if (platform::isJsonSafe(value))
        return value;
    return platform::jsonSafeCopy(value);
}

platform::Array dva_JSONSafeArray(const platform::Array& array)
{
    return *DVAJSONSafeObject(platform::Value(array)).asArray();
}

platform::Dictionary dva_JSONSafeDictionary(const platform::Dictionary& dictionary)
{
    return *DVAJSONSafeObject(platform::Value(dictionary)).asDictionary();
}

platform::ErrorOr<platform::Value> dva_decodedJSONObject(std::string_view text)
{
    return platform::parseJson(text);
}

platform::ErrorOr<platform::Dictionary> DVADecodedMediationResponse(std::string_view text)
{
    // Numbers too large for a double become infinities instead of failing the whole parse. A parse
    // error is passed on as it is. Valid JSON that is not an object, such as "[1]", becomes a
    // mediation data error.
    auto decoded = platform::parseJson(text, platform::JsonNumberOverflow::Infinity);
    if (!decoded.isError() && decoded->isDictionary())
        return *decoded->asDictionary();
    auto error = decoded.isError() ? decoded.releaseError()
                                   : DVARequestErrorWithDescription(kDVAErrorMediationDataError,
                                                                    "The response is not a JSON object.");
    DVALogPublicMessage("The mediation response could not be read: " + error.localizedDescription());
    return error;
}

} // namespace ads
