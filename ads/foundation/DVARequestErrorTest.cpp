/*
 * Checks the error builders against their exact outputs: each code's default text, the OS-version
 * text, caller descriptions with HTTP statuses, underlying errors, and copies of errors from other
 * domains. Each test calls the public builders and reads back the domain, code, description and
 * user info.
 */
#include "ads/foundation/DVARequestError.h"

#include "ads/foundation/DVADevice.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVARequestErrorTest, EveryCodeHasItsDefaultText)
{
    struct Case {
        int64_t code;
        const char* text;
    };
    // Code 4 is left out because its text depends on the device; 42 and -1 check that codes out of
    // range fall back to code 0's text while the error keeps its own code.
    const Case cases[] = {
        {0, "Request Error: Invalid ad request parameter(s). Check the Xcode console for details."},
        {1, "Request Error: No ad to show."},
        {2, "Request Error: A network error occurred."},
        {3, "Request Error: Server error processing the request."},
        {5, "Request Error: The Doruva Ad request was unable to be fulfilled before a timeout occurred."},
        {6, "Request Error: Will not send request because interstitial object has been used."},
        {7, "Request Error: The mediation response was invalid."},
        {8, "Request Error: Cannot find an ad network adapter for mediation."},
        {9, "Request Error: No ad to show from all configured ad networks."},
        {10, "Request Error: Incompatible ad type requested."},
        {11, "Request Error: Internal error."},
        {12, "Request Error: Invalid argument."},
        {13, "Request Error: Received invalid response."},
        {42, "Request Error: Invalid ad request parameter(s). Check the Xcode console for details."},
        {-1, "Request Error: Invalid ad request parameter(s). Check the Xcode console for details."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.code);
        auto error = DVARequestErrorWithDefaultDescription(test.code);
        EXPECT_EQ(error.domain(), kDVAErrorDomain);
        EXPECT_EQ(error.code(), test.code);
        EXPECT_EQ(error.localizedDescription(), test.text);
        // The failure reason must equal the description, since both come from the same string.
        EXPECT_EQ(error.userInfo().valueForKey(kDVALocalizedFailureReasonErrorKey),
                  platform::Value(test.text));
        // No status and no underlying error were passed, so neither key may appear.
        EXPECT_FALSE(error.userInfo().get(kDVAHTTPStatusErrorKey));
        EXPECT_FALSE(error.userInfo().get(kDVAUnderlyingErrorKey));
    }
}

TEST(DVARequestErrorTest, OSVersionTextNamesTheDeviceAndTheMinimum)
{
    // The minimum constants 6 and 0 are formatted as "6.0" and follow the version the device
    // reports.
    EXPECT_EQ(DVARequestErrorWithDefaultDescription(kDVAErrorOSVersionTooLow).localizedDescription(),
              "Request Error: This device's OS is " + DVADevice::sharedInstance().systemVersion() +
                  ". It is below the minimum of 6.0.");
}

TEST(DVARequestErrorTest, CallerTextIsVerbatimAndHTTPStatusIsNamedOnlyFromOne)
{
    // A caller's text carries no "Request Error: " prefix.
    auto error = DVARequestErrorWithHTTPStatus(kDVAErrorServerError, 503, "Empty ad HTML.");
    EXPECT_EQ(error.localizedDescription(), "Empty ad HTML.");
    // The reason half comes from the platform's status-code lookup, here "service unavailable" for
    // 503.
    EXPECT_EQ(error.userInfo().valueForKey(kDVAHTTPStatusErrorKey),
              platform::Value("HTTP status 503: service unavailable"));
    // Zero and negative statuses both fall below the threshold of 1, so no status key is added.
    for (int64_t status : {0, -4}) {
        SCOPED_TRACE(status);
        EXPECT_FALSE(DVARequestErrorWithHTTPStatus(kDVAErrorServerError, status, std::nullopt)
                         .userInfo()
                         .get(kDVAHTTPStatusErrorKey));
    }
}

TEST(DVARequestErrorTest, UnderlyingErrorIsKeptWithItsDescription)
{
    platform::Error cause("NSURLErrorDomain", -1009, "The Internet connection appears to be offline.");
    auto error = DVARequestErrorWithUnderlyingError(kDVAErrorNetworkError, cause);
    EXPECT_EQ(error.code(), kDVAErrorNetworkError);
    EXPECT_EQ(error.localizedDescription(), cause.localizedDescription());
    // Round trip: the cause stored under the type tag is read back equal to the original.
    EXPECT_EQ(DVAUnderlyingError(error), cause);
    // An error built without a cause has nothing under the underlying-error key.
    EXPECT_FALSE(DVAUnderlyingError(DVARequestErrorWithDescription(kDVAErrorNetworkError)));
}

TEST(DVARequestErrorTest, CopiesAndForeignErrorsKeepTheirDomain)
{
    platform::Error foreign("com.example.video", 7, "Player failed.");
    auto copy = DVARequestErrorFromError(foreign);
    EXPECT_EQ(copy.domain(), "com.example.video");
    // The copy keeps the domain, code, text and user info, so it compares equal to the source.
    EXPECT_EQ(copy, foreign);

    auto described = DVAErrorWithDomainCodeDescription("com.example.video", 3, "Bad item.");
    EXPECT_EQ(described.userInfo().valueForKey(kDVALocalizedFailureReasonErrorKey),
              platform::Value("Bad item."));
    auto bare = DVAErrorWithDomainCodeDescription("com.example.video", 3, std::nullopt);
    // Without a description no failure reason is set, though the code is still kept.
    EXPECT_FALSE(bare.userInfo().get(kDVALocalizedFailureReasonErrorKey));
    EXPECT_EQ(bare.code(), 3);
}

} // namespace
} // namespace ads
