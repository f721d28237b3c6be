/*
 * Checks header parsing and status text of HTTPURLResponse and the defaults and timeout rule of
 * URLRequest through their public getters. Table-driven cases stream the failing input into each
 * expectation's message. Every response is built for the same loopback URL, whose parse is
 * expected to succeed.
 */
#include "platform/net/URLResponse.h"
#include "platform/net/URLRequest.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

URL exampleURL()
{
    return URL::parse("http://127.0.0.1/page").releaseValue();
}

TEST(URLResponseTest, ReadsMIMETypeAndEncodingFromContentType)
{
    struct Case {
        const char* contentType;
        std::optional<std::string> mimeType;
        std::optional<std::string> encoding;
    };
    // Covers case folding of type and parameter name, quote stripping, skipping of other
    // parameters, a value with no '/' that names no MIME type, and an empty charset value that
    // names no encoding.
    const Case cases[] = {
        {"text/html; charset=utf-8", "text/html", "utf-8"},
        {"Text/HTML;Charset=\"ISO-8859-1\"", "text/html", "ISO-8859-1"},
        {"application/json", "application/json", std::nullopt},
        {"text/plain; format=flowed; charset=us-ascii", "text/plain", "us-ascii"},
        {"garbage", std::nullopt, std::nullopt},
        {"; charset=", std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        HTTPURLResponse response(exampleURL(), 200, {{"Content-Type", testCase.contentType}});
        EXPECT_EQ(response.mimeType(), testCase.mimeType) << testCase.contentType;
        EXPECT_EQ(response.textEncodingName(), testCase.encoding) << testCase.contentType;
    }
    // With no Content-Type field at all there is no MIME type either.
    HTTPURLResponse untyped(exampleURL(), 204, {});
    EXPECT_FALSE(untyped.mimeType());
}

TEST(URLResponseTest, ExpectedLengthIsUnknownUnlessContentLengthIsAPlainNumber)
{
    struct Case {
        const char* contentLength;
        std::int64_t expected;
    };
    // " 42 " checks trimming; "-5", "12abc", "" and a number past the int64 range each fall back
    // to unknownLength.
    const Case cases[] = {
        {"1234", 1234},
        {" 42 ", 42},
        {"0", 0},
        {"-5", URLResponse::unknownLength},
        {"12abc", URLResponse::unknownLength},
        {"", URLResponse::unknownLength},
        {"99999999999999999999999", URLResponse::unknownLength},
    };
    for (const auto& testCase : cases) {
        // The lower-case field name relies on header lookup being case-insensitive.
        HTTPURLResponse response(exampleURL(), 200, {{"content-length", testCase.contentLength}});
        EXPECT_EQ(response.expectedContentLength(), testCase.expected) << testCase.contentLength;
    }
    EXPECT_EQ(HTTPURLResponse(exampleURL(), 200, {}).expectedContentLength(), URLResponse::unknownLength);
}

TEST(URLResponseTest, StatusTextIsTheLowerCaseReasonOrTheStatusClass)
{
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(503), "service unavailable");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(404), "not found");
    // 599 has no engine phrase, so it reads as its class; 0 is not positive and 0 / 100 matches no
    // class.
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(599), "server error");
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(0), "unknown");
}

TEST(URLRequestTest, EveryRequestKeepsAPositiveTimeout)
{
    URLRequest request(exampleURL());
    EXPECT_EQ(request.timeoutInterval(), URLRequest::defaultTimeoutInterval);
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_FALSE(request.httpShouldHandleCookies());

    // Zero, negative, NaN and infinite values all read back as the default; 0.25 below shows that
    // a small positive value is kept as given.
    for (double invalid :
         {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        request.setTimeoutInterval(invalid);
        EXPECT_EQ(request.timeoutInterval(), URLRequest::defaultTimeoutInterval) << invalid;
    }
    request.setTimeoutInterval(0.25);
    EXPECT_EQ(request.timeoutInterval(), 0.25);
}

} // namespace
} // namespace platform
