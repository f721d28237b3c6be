/*
 * Turns the logging script's request dictionary into a URLRequest, and a finished transfer into
 * the dictionary handed to one of the script's two callbacks. DVALogbookNetworkRequest checks the
 * URL scheme, decodes the body through body(), caps its size and the response size, then applies
 * headers and method. DVALogbookNetworkOutcomeFromResponse and DVALogbookNetworkFailure both go
 * through failure() when something went wrong, so every failure dictionary has the same four keys.
 * Nothing is kept between calls.
 */
#include "ads/telemetry/DVALogbookNetworkBridge.h"

#include "ads/foundation/DVARequestError.h"
#include "platform/foundation/StringUtilities.h"

namespace ads {
namespace {

// Every refused request uses the internal error code, so callers see one code whatever the reason.
platform::Error invalidRequest(std::string description)
{
    return DVARequestErrorWithDescription(kDVAErrorInternalError, std::move(description));
}

// "byte_array" bodies are numbers, each kept as its low eight bits; "string" bodies are UTF-8 text.
platform::Data body(const platform::Dictionary& parameters)
{
    const auto* body = parameters.get("body");
    if (!body)
        return {};
    // A missing body, a body whose kind does not match body_type, or any other body_type gives
    // empty data: the request goes without a body rather than being refused.
    auto type = parameters.valueForKey("body_type").stringValue();
    if (type == "byte_array" && body->isArray()) {
        platform::Data bytes;
        bytes.reserve(body->asArray()->size());
        // Each element goes through integerValue() and is masked to its low eight bits: [72, 105,
        // 300] gives 72, 105 and 44 (300 & 0xff), the bytes of "Hi,".
        for (const auto& number : *body->asArray())
            bytes.push_back(
                static_cast<std::uint8_t>(static_cast<std::uint64_t>(number.integerValue()) & 0xff));
        return bytes;
    }
    if (type == "string" && body->isString())
        return platform::Data(body->asString()->begin(), body->asString()->end());
    return {};
}

platform::HTTPHeaderFields headers(const platform::Value& requestHeaders)
{
    platform::HTTPHeaderFields fields;
    // Headers that are not a dictionary give an empty set; each value is stringified, so the
    // number 7 is sent as "7".
    if (const auto* dictionary = requestHeaders.asDictionary()) {
        for (const auto& [name, value] : *dictionary)
            fields.set(name, value.stringValue());
    }
    return fields;
}

DVALogbookNetworkOutcome failure(std::int64_t statusCode, const platform::Error& error, std::string response)
{
    // Shared by HTTP-status and transport failures so both carry status_code, error_code,
    // error_message and response.
    return {false,
            {{"status_code", statusCode},
             {"error_code", error.code()},
             {"error_message", error.debugDescription()},
             {"response", std::move(response)}}};
}

} // namespace

platform::ErrorOr<platform::URLRequest> DVALogbookNetworkRequest(const platform::Value& parameters)
{
    const auto* dictionary = parameters.asDictionary();
    if (!dictionary)
        return invalidRequest("Invalid network request parameters.");
    auto url = platform::URL::parse(dictionary->valueForKey("url").stringValue());
    // file: and data: URLs parse but are refused here, which keeps the script to http and https.
    if (url.isError() || (url->scheme() != "http" && url->scheme() != "https"))
        return invalidRequest("Invalid network request URL.");
    platform::URLRequest request(url.releaseValue());
    auto bytes = body(*dictionary);
    // Measured after decoding, so a byte array of N numbers counts as N bytes; a body of exactly
    // the maximum is allowed.
    if (bytes.size() > kDVALogbookMaximumRequestBodyBytes)
        return invalidRequest("Network request body too large.");
    request.setHTTPBody(std::move(bytes));
    // Present request_headers replace all header fields at once; a non-dictionary value replaces
    // them with an empty set.
    if (const auto* requestHeaders = dictionary->get("request_headers"))
        request.setAllHTTPHeaderFields(headers(*requestHeaders));
    auto method = dictionary->valueForKey("request_type").stringValue();
    // An absent or empty request_type means GET.
    request.setHTTPMethod(method.empty() ? "GET" : method);
    request.setMaximumResponseSize(kDVALogbookMaximumResponseBytes);
    return request;
}

DVALogbookNetworkOutcome
DVALogbookNetworkOutcomeFromResponse(const platform::ErrorOr<platform::URLResponseAndData>& result)
{
    // A transport error has no status or body, so it reports status 0 and an empty response.
    if (result.isError())
        return DVALogbookNetworkFailure(result.error());
    std::int64_t statusCode = result->response.statusCode();
    std::string text(result->data.begin(), result->data.end());
    // A body that is not valid UTF-8 is passed on as an empty string; for example the bytes ff fe
    // give "".
    if (!platform::isValidUtf8(text))
        text.clear();
    // Statuses below 400 succeed; 400 or more fails but still hands the body to the failure
    // callback.
    if (statusCode >= 400)
        return failure(statusCode,
                       DVARequestErrorWithDescription(kDVAErrorInternalError, "Invalid response received."),
                       std::move(text));
    return {true, {{"status_code", statusCode}, {"response", std::move(text)}}};
}

DVALogbookNetworkOutcome DVALogbookNetworkFailure(const platform::Error& error)
{
    // Status 0 and an empty response mark a failure that got no HTTP answer.
    return failure(0, error, "");
}

} // namespace ads
