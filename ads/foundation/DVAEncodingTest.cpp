/*
 * Tests the Base64 and MD5 helpers, the text and dictionary helpers from DVAValueHelpers, and the
 * request error maker, each against fixed expected values.
 */
#include "ads/foundation/DVAEncoding.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAValueHelpers.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// Copies the text's bytes into Data unchanged.
platform::Data bytes(std::string_view text)
{
    return platform::Data(text.begin(), text.end());
}

TEST(DVAEncodingTest, Base64InBothAlphabetsAlwaysPadded)
{
    struct Case {
        platform::Data input;
        std::string_view standard;
        std::string_view webSafe;
    };
    // Only 0xfb 0xff and 0xff 0xef 0xbe reach indices 62 and 63, the two characters that differ
    // between the alphabets; the other inputs encode the same in both. The one- and two-byte
    // inputs check the padding.
    const Case cases[] = {
        {{}, "", ""},
        {{0xfb, 0xff}, "+/8=", "-_8="},
        {bytes("f"), "Zg==", "Zg=="},
        {bytes("fo"), "Zm8=", "Zm8="},
        {bytes("foo"), "Zm9v", "Zm9v"},
        {bytes("foobar"), "Zm9vYmFy", "Zm9vYmFy"},
        {{0xff, 0xef, 0xbe}, "/+++", "_---"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DVABase64EncodedString(testCase.input), testCase.standard);
        EXPECT_EQ(DVAWebSafeBase64EncodedString(testCase.input), testCase.webSafe);
    }
    // An alphabet that is not 64 characters long gives nothing rather than a wrong string.
    EXPECT_FALSE(DVABase64EncodedStringWithAlphabet("short", bytes("x")));
}

TEST(DVAEncodingTest, MD5OfTextAndData)
{
    EXPECT_EQ(DVAHexMD5DigestOfString("auto_init"), "6e2a318c4a5db5010024ccb1b479a9c0");
    EXPECT_EQ(DVAHexMD5DigestOfString(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(DVAHexMD5DigestOfString("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(DVAMD5DigestOfData(bytes("abc")),
              bytes("\x90\x01\x50\x98\x3c\xd2\x4f\xb0\xd6\x96\x3f\x7d\x28\xe1\x7f\x72"));
    // The text and byte forms of the digest agree for the same bytes.
    EXPECT_EQ(DVAMD5DigestOfString("abc"), DVAMD5DigestOfData(bytes("abc")));
}

TEST(DVAValueHelpersTest, TextOfNumbersAndFlags)
{
    // Whole numbers are written without a decimal point, and the sign of negative numbers is kept.
    const std::pair<double, std::string_view> doubles[] = {
        {1.5, "1.5"}, {2.0, "2"}, {0.0, "0"}, {0.25, "0.25"}, {3.0, "3"}, {100.0, "100"}, {-0.5, "-0.5"},
    };
    for (auto [value, text] : doubles)
        EXPECT_EQ(DVAStringFromDouble(value), text) << value;
    EXPECT_EQ(DVAStringFromBool(true), "1");
    EXPECT_EQ(DVANumberFromBool(false), platform::Value(0));
    // Only one trailing slash is removed, and the empty string stays empty.
    EXPECT_EQ(DVAStringByRemovingTrailingSlash("a//"), "a/");
    EXPECT_EQ(DVAStringByRemovingTrailingSlash(""), "");
}

TEST(DVAValueHelpersTest, DictionaryAccessByType)
{
    platform::Dictionary dictionary;
    // Neither nullopt nor a null Value is stored, so only "n" and "s" remain and the size is 2.
    DVASetObjectForKeyIfNotNil(dictionary, "absent", std::nullopt);
    DVASetObjectForKeyIfNotNil(dictionary, "null", platform::Value());
    DVASetObjectForKeyIfNotNil(dictionary, "n", platform::Value(3));
    DVASetObjectForKeyIfNotNil(dictionary, "s", platform::Value("x"));
    EXPECT_EQ(dictionary.size(), 2u);
    // Numbers are stored with type Double, so asking for String fails.
    EXPECT_TRUE(DVADictionaryObjectOfClass(dictionary, "n", platform::Value::Type::Double));
    EXPECT_FALSE(DVADictionaryObjectOfClass(dictionary, "n", platform::Value::Type::String));
    EXPECT_TRUE(DVADictionaryObjectOfClass(dictionary, "s", platform::Value::Type::String));
    // An invalid pattern gives nothing instead of a regular expression.
    EXPECT_FALSE(DVARegularExpressionWithPattern("("));
}

TEST(DVARequestErrorTest, KeepsTheDescriptionTwice)
{
    // The internal error is code 11 in kDVAErrorDomain, and the given text becomes both the
    // localized description and the failure reason.
    auto error = DVARequestErrorWithDescription(kDVAErrorInternalError, "Invalid JSON object.");
    EXPECT_EQ(error.domain(), kDVAErrorDomain);
    EXPECT_EQ(error.code(), 11);
    EXPECT_EQ(error.localizedDescription(), "Invalid JSON object.");
    EXPECT_EQ(error.userInfo().valueForKey("NSLocalizedFailureReason"),
              platform::Value("Invalid JSON object."));
    // Without a description, the code's default text is used. An unknown code such as 99 falls
    // back to the invalid-parameter text.
    EXPECT_EQ(DVARequestErrorWithDescription(kDVAErrorNoFill).localizedDescription(),
              "Request Error: No ad to show.");
    EXPECT_EQ(DVARequestErrorWithDescription(99).localizedDescription(),
              "Request Error: Invalid ad request parameter(s). Check the Xcode console for details.");
}

} // namespace
} // namespace ads
