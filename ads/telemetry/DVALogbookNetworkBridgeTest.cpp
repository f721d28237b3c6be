/*
 * Checks the bridge's two conversions without a network: parameters() parses JSON text into the
 * script's request dictionary, and response() builds a finished HTTP transfer with a chosen status
 * and body. The request tests cover method defaults, body encodings, header replacement and
 * refused inputs; the outcome test covers success, an HTTP error status, a non-UTF-8 body and a
 * transport error.
 */
#include "ads/telemetry/DVALogbookNetworkBridge.h"

#include "ads/foundation/DVARequestError.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ValuesForTesting.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

platform::Value parameters(std::string_view json)
{
    // Every literal passed in is valid JSON, so the parse result is released without a check.
    return platform::parseJson(json).releaseValue();
}

using platform::values_for_testing::text;

TEST(DVALogbookNetworkBridgeTest, TheScriptsAskBecomesTheRequest)
{
    struct Case {
        const char* name;
        const char* parameters;
        const char* method;
        std::string body;
    };
    // Each case gives the method and the exact body bytes expected; the JSON escape for é arrives
    // as its two UTF-8 bytes.
    const Case cases[] = {
        {"no method is a GET", R"({"url": "https://log.example/a"})", "GET", ""},
        {"bytes keep their low eight bits", R"({"url": "https://log.example/a", "request_type": "POST",
           "body_type": "byte_array", "body": [72, 105, 300]})",
         "POST", "Hi,"},
        {"an empty byte array is no body", R"({"url": "https://log.example/a", "body_type": "byte_array",
           "body": []})",
         "GET", ""},
        {"a string goes as UTF-8", R"({"url": "http://log.example/a", "request_type": "PUT",
           "body_type": "string", "body": "h\u00e9"})",
         "PUT", "h\xc3\xa9"},
        {"an unknown body type is no body", R"({"url": "https://log.example/a", "body_type": "blob",
           "body": "x"})",
         "GET", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto request = DVALogbookNetworkRequest(parameters(testCase.parameters));
        ASSERT_FALSE(request.isError()) << request.error().debugDescription();
        EXPECT_EQ(request->httpMethod(), testCase.method);
        EXPECT_EQ(text(request->httpBody()), testCase.body);
        // Every accepted request carries the response cap, whatever its body.
        EXPECT_EQ(request->maximumResponseSize(), kDVALogbookMaximumResponseBytes);
    }
}

TEST(DVALogbookNetworkBridgeTest, TheScriptsHeadersReplaceAllHeaderFields)
{
    // The numeric header value 7 checks that values are stringified, not dropped.
    auto request = DVALogbookNetworkRequest(parameters(
        R"({"url": "https://log.example/a", "request_headers": {"Content-Type": "text/plain", "X-N": 7}})"));
    ASSERT_FALSE(request.isError());
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), "text/plain");
    EXPECT_EQ(request->valueForHTTPHeaderField("X-N"), "7");
}

TEST(DVALogbookNetworkBridgeTest, TheScriptReachesOnlyHttpAndSendsACappedBody)
{
    // One byte over the cap; a string body counts its UTF-8 bytes.
    std::string tooLarge(kDVALogbookMaximumRequestBodyBytes + 1, 'x');
    // Refused for different reasons: two non-http schemes, an unparsable URL, no url key,
    // parameters that are an array, and an oversized body.
    const platform::Value refused[] = {
        parameters(R"({"url": "file:///etc/passwd"})"),
        parameters(R"({"url": "data:text/plain,hi"})"),
        parameters(R"({"url": "not a url"})"),
        parameters(R"({})"),
        parameters(R"(["https://log.example/a"])"),
        platform::Value(platform::Dictionary{
            {"url", "https://log.example/a"}, {"body_type", "string"}, {"body", tooLarge}}),
    };
    for (const auto& asked : refused) {
        // The trace is cut to 80 characters so the oversized body does not flood the output.
        SCOPED_TRACE(platform::toJson(asked).substr(0, 80));
        auto request = DVALogbookNetworkRequest(asked);
        ASSERT_TRUE(request.isError());
        EXPECT_EQ(request.error().code(), kDVAErrorInternalError);
    }
}

platform::ErrorOr<platform::URLResponseAndData> response(int status, std::string_view body)
{
    // An HTTP response with no header fields, wrapped as a successful transfer.
    return platform::URLResponseAndData{
        platform::HTTPURLResponse(platform::URL::parse("https://log.example/a").value(), status, {}),
        platform::Data(body.begin(), body.end())};
}

TEST(DVALogbookNetworkBridgeTest, AnErrorStatusGoesToTheFailureCallbackWithTheBody)
{
    auto ok = DVALogbookNetworkOutcomeFromResponse(response(200, "fine"));
    EXPECT_TRUE(ok.succeeded);
    EXPECT_EQ(ok.result, (platform::Dictionary{{"status_code", 200}, {"response", "fine"}}));

    auto gone = DVALogbookNetworkOutcomeFromResponse(response(404, "gone"));
    EXPECT_FALSE(gone.succeeded);
    EXPECT_EQ(gone.result.valueForKey("status_code"), platform::Value(404));
    // 11 is the internal error code the bridge uses for error statuses.
    EXPECT_EQ(gone.result.valueForKey("error_code"), platform::Value(11));
    EXPECT_NE(gone.result.valueForKey("error_message").stringValue().find("Invalid response received."),
              std::string::npos);
    EXPECT_EQ(gone.result.valueForKey("response"), platform::Value("gone"));

    // A 200 with bytes ff fe still succeeds, but its response is blanked because it is not UTF-8.
    auto binary = DVALogbookNetworkOutcomeFromResponse(response(200, "\xff\xfe"));
    EXPECT_EQ(binary.result.valueForKey("response"), platform::Value(""));

    // A transport error keeps its own code, here -1009, as error_code, with status 0 and an empty
    // response.
    auto offline = DVALogbookNetworkOutcomeFromResponse(
        platform::Error("NSURLErrorDomain", -1009, "The Internet connection appears to be offline."));
    EXPECT_FALSE(offline.succeeded);
    EXPECT_EQ(offline.result.valueForKey("status_code"), platform::Value(0));
    EXPECT_EQ(offline.result.valueForKey("error_code"), platform::Value(-1009));
    EXPECT_EQ(offline.result.valueForKey("response"), platform::Value(""));
}

} // namespace
} // namespace ads
