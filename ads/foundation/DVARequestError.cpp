/*
 * Builds request errors in the SDK's domain from a code, an optional description, an HTTP status
 * and an optional underlying error. The fixed-text lookup supplies default descriptions, and
 * DVARequestErrorWithCode assembles the user info; each other request-error builder calls it with
 * some of those arguments left empty. The only shared state is the OS-version text, made once on
 * first use and reused after that.
 */
#include "ads/foundation/DVARequestError.h"

#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVALogger.h"
#include "platform/net/URLResponse.h"

#include <array>
#include <memory>
#include <mutex>

namespace ads {

namespace {

// The minimum version that the OS-version text names; with these values it reads "6.0".
constexpr int kMinimumOSMajorVersion = 6;
constexpr int kMinimumOSMinorVersion = 0;
// The type tag stored with the underlying error in the user info; DVAUnderlyingError asks for the
// same tag, so the two must match or the lookup finds nothing.
constexpr const char* kUnderlyingErrorTypeName = "platform::Error";

// Filled the first time an error takes a default text: the device's version does not change while
// the process runs.
const std::string& minimumOSErrorDescription()
{
    static std::once_flag once;
    static std::string text;
    // call_once makes concurrent first callers wait for the single fill, so no thread reads a
    // half-built string.
    std::call_once(once, [] {
        text = DVAFormat("Request Error: This device's OS is %@. It is below the minimum of %@.%@.",
                         {DVADevice::sharedInstance().systemVersion(), std::to_string(kMinimumOSMajorVersion),
                          std::to_string(kMinimumOSMinorVersion)});
    });
    return text;
}

} // namespace

std::string DVARequestErrorFixedText(int64_t code)
{
    // Indexed by error code; slot 4 is null because code 4 takes the OS-version text instead.
    static constexpr std::array<const char*, 14> messages = {
        "Invalid ad request parameter(s). Check the Xcode console for details.",
        "No ad to show.",
        "A network error occurred.",
        "Server error processing the request.",
        nullptr,
        "The Doruva Ad request was unable to be fulfilled before a timeout occurred.",
        "Will not send request because interstitial object has been used.",
        "The mediation response was invalid.",
        "Cannot find an ad network adapter for mediation.",
        "No ad to show from all configured ad networks.",
        "Incompatible ad type requested.",
        "Internal error.",
        "Invalid argument.",
        "Received invalid response.",
    };
    // If that text came out empty, code 4 falls through to the table, finds its null slot and
    // reads as code 0.
    if (code == kDVAErrorOSVersionTooLow && !minimumOSErrorDescription().empty())
        return minimumOSErrorDescription();
    // Codes out of range or in a null slot are replaced by code 0, so 42 or -1 get the
    // invalid-parameter text; only the text changes, and the error built from it keeps the
    // caller's code.
    if (code < 0 || code >= static_cast<int64_t>(messages.size()) ||
        !messages[static_cast<std::size_t>(code)])
        code = kDVAErrorInvalidRequest;
    return std::string("Request Error: ") + messages[static_cast<std::size_t>(code)];
}

platform::Error DVARequestErrorWithCode(int64_t code, int64_t httpStatus,
                                        std::optional<std::string> description,
                                        const platform::Error* underlyingError)
{
    // A given description is used verbatim, with no "Request Error: " prefix; only default texts
    // carry it.
    std::string text = description ? std::move(*description) : DVARequestErrorFixedText(code);
    platform::Dictionary userInfo;
    userInfo.set(kDVALocalizedFailureReasonErrorKey, text);
    // The underlying error is copied into a shared object, so the dictionary does not depend on
    // the caller's error outliving it.
    if (underlyingError)
        userInfo.set(kDVAUnderlyingErrorKey,
                     platform::Value::object(std::make_shared<platform::Error>(*underlyingError),
                                             kUnderlyingErrorTypeName));
    // A status of 0 or below adds no key; 503, for example, gives "HTTP status 503: " followed by
    // the platform's reason text for that status.
    if (httpStatus >= 1) {
        userInfo.set(kDVAHTTPStatusErrorKey,
                     DVAFormat("HTTP status %@: %@", {std::to_string(httpStatus),
                                                      platform::HTTPURLResponse::localizedStringForStatusCode(
                                                          static_cast<int>(httpStatus))}));
    }
    return platform::Error(kDVAErrorDomain, code, std::move(text), std::move(userInfo));
}

platform::Error DVARequestErrorWithHTTPStatus(int64_t code, int64_t httpStatus,
                                              std::optional<std::string> description)
{
    return DVARequestErrorWithCode(code, httpStatus, std::move(description), nullptr);
}

platform::Error DVARequestErrorWithDescription(int64_t code, std::optional<std::string> description)
{
    return DVARequestErrorWithCode(code, 0, std::move(description), nullptr);
}

platform::Error DVARequestErrorWithUnderlyingError(int64_t code, const platform::Error& underlyingError)
{
    return DVARequestErrorWithCode(code, 0, underlyingError.localizedDescription(), &underlyingError);
}

platform::Error DVARequestErrorWithDefaultDescription(int64_t code)
{
    return DVARequestErrorWithCode(code, 0, std::nullopt, nullptr);
}

platform::Error DVARequestErrorFromError(const platform::Error& error)
{
    // Rebuilt from the source's parts, so the domain stays whatever the source had and is not
    // forced to the SDK's domain.
    return platform::Error(error.domain(), error.code(), error.localizedDescription(), error.userInfo());
}

platform::Error DVAErrorWithDomainCodeDescription(std::string domain, int64_t code,
                                                  std::optional<std::string> description)
{
    platform::Dictionary userInfo;
    if (description)
        userInfo.set(kDVALocalizedFailureReasonErrorKey, *description);
    // Without a description the error's text is empty and no failure reason is set.
    return platform::Error(std::move(domain), code, description.value_or(""), std::move(userInfo));
}

std::optional<platform::Error> DVAUnderlyingError(const platform::Error& error)
{
    const platform::Value* value = error.userInfo().get(kDVAUnderlyingErrorKey);
    if (!value)
        return std::nullopt;
    auto underlying = value->objectOfType<platform::Error>(kUnderlyingErrorTypeName);
    if (!underlying)
        return std::nullopt;
    return *underlying;
}

} // namespace ads
