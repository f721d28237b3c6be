/*
 * Table-driven tests of the URL helpers: appending parameters with adurl kept last, reading
 * queries with and without lowercasing, sibling files, scheme and host checks, normalisation of
 * the authority alone, the https-or-loopback rule and list conversions. The url helper fails the
 * test when a literal does not parse.
 */
#include "ads/foundation/DVAURLHelpers.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

platform::URL url(std::string_view text)
{
    auto parsed = platform::URL::parse(text);
    EXPECT_FALSE(parsed.isError()) << text;
    return parsed.releaseValue();
}

TEST(DVAURLHelpersTest, AppendsQueryParametersKeepingAdURLLast)
{
    struct Case {
        std::string_view url;
        platform::Dictionary parameters;
        std::string_view expected;
    };
    // The first case keeps adurl last, and the second writes a bare key for an empty value. The
    // third escapes "&=/". In the fourth, adurl sits right after "?", so "b=1" takes its place.
    // The last returns the input unchanged for no parameters.
    const Case cases[] = {
        {"http://h/p?a=1&adurl=z", {{"b", "x y"}}, "http://h/p?a=1&b=x%20y&adurl=z"},
        {"http://h/p", {{"k", ""}}, "http://h/p?k"},
        {"http://h/p?a=1", {{"b", 2}, {"c", "&=/"}}, "http://h/p?a=1&b=2&c=%26%3D%2F"},
        {"http://h/p?adurl=http://x/?q", {{"b", "1"}}, "http://h/p?b=1&adurl=http://x/?q"},
        {"http://h/p", {}, "http://h/p"},
    };
    for (const auto& testCase : cases) {
        auto result = DVAURLByAppendingQueryParameters(url(testCase.url), testCase.parameters);
        ASSERT_TRUE(result) << testCase.url;
        EXPECT_EQ(result->absoluteString(), testCase.expected);
    }
}

TEST(DVAURLHelpersTest, ParsesQueriesWithOrWithoutLowerCasing)
{
    // Lowercased: "A" becomes "a", "bad" (no "=") and "x=1=2" (two) are dropped, and the later
    // "b=%42" overwrites "b=%41".
    auto parsed = url("http://h/p?A=1;b=%41&bad&x=1=2&b=%42");
    EXPECT_EQ(DVADictionaryFromURLQuery(parsed, true), (platform::Dictionary{{"a", "1"}, {"b", "B"}}));
    EXPECT_EQ(DVADictionaryFromURLQuery(url("http://h/p?A=1;b=%41"), false),
              (platform::Dictionary{{"A", "1"}, {"b", "A"}}));
    EXPECT_TRUE(DVADictionaryFromURLQuery(url("http://h/p"), false).isEmpty());
    // %00 is expected not to decode, which drops the only pair.
    EXPECT_TRUE(DVADictionaryFromURLQuery(url("http://h/p?n=%00"), false).isEmpty());
    // A pair that does not decode is dropped alone.
    EXPECT_EQ(DVADictionaryFromURLQuery(url("dmsg://h/x?a=%00&b=1"), false),
              (platform::Dictionary{{"b", "1"}}));

    auto message = url("doruva://msg?a=1&a=2%203&b=x&a");
    // Only "&" separates here. The bare trailing "a" has no "=" and adds no value, and "A" matches
    // nothing because names are case-sensitive.
    EXPECT_EQ(DVAQueryValuesForName(message, "a"), (std::vector<std::string>{"1", "2 3"}));
    EXPECT_EQ(DVAFirstQueryValueForName(message, "b"), "x");
    EXPECT_FALSE(DVAQueryValuesForName(message, "A"));
}

TEST(DVAURLHelpersTest, ASiblingFileSharesTheServerAndTheFolder)
{
    struct Case {
        const char* url;
        const char* expected;
    };
    // Query and fragment fall away, an empty path becomes the root folder, and an IPv6 host gets
    // its brackets back.
    const Case cases[] = {
        {"https://ads.example:8443/sdk/native/sdk-core-v40.html?x=1#top",
         "https://ads.example:8443/sdk/native/page.html"},
        {"http://127.0.0.1:5000/core.html", "http://127.0.0.1:5000/page.html"},
        {"https://ads.example", "https://ads.example/page.html"},
        {"http://[::1]:8080/sdk/core.html", "http://[::1]:8080/sdk/page.html"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.url);
        auto sibling = DVAURLOfSiblingFile(*platform::URL::parse(testCase.url), "page.html");
        ASSERT_TRUE(sibling);
        EXPECT_EQ(sibling->absoluteString(), testCase.expected);
    }
}

TEST(DVAURLHelpersTest, ComparesAndTrimsURLs)
{
    auto address = url("HTTP://Example.COM/a/b/c/d?q#frag");
    EXPECT_TRUE(DVAURLHasScheme(address, "http"));
    EXPECT_TRUE(DVAURLHasHost(address, "example.com"));
    EXPECT_FALSE(DVAURLHasHost(address, "other.com"));
    EXPECT_EQ(DVAURLStringWithoutFragment(address), "HTTP://Example.COM/a/b/c/d?q");
    // Component 0 is "/", so components 2 and 3 of /a/b/c/d are b and c.
    EXPECT_EQ(DVAURLPathSegmentsTwoAndThree(address), "b/c");
    EXPECT_FALSE(DVAURLPathSegmentsTwoAndThree(url("http://h/a/b")));
    // The bad pattern "(" is skipped, and the second pattern matches regardless of case.
    EXPECT_TRUE(DVAURLMatchesAnyPattern(address, {"(", "EXAMPLE\\.com/a"}));
    EXPECT_FALSE(DVAURLMatchesAnyPattern(address, {"^https:"}));
}

TEST(DVAURLHelpersTest, NormalisesOnlyTheAuthority)
{
    struct Case {
        std::string_view url;
        std::string_view expected;
    };
    // Host text repeated in the path or query stays untouched, and only the authority gains the
    // port. Trailing slashes and the fragment go, and URLs that are not web URLs or have no host
    // come back unchanged.
    const Case cases[] = {
        {"http://h.com/path/h.com///#f", "http://h.com:80/path/h.com"},
        {"https://h.com/x/", "https://h.com:443/x"},
        {"http://h.com:8080/x", "http://h.com:8080/x"},
        {"http://user@h.com?q=h.com", "http://user@h.com:80?q=h.com"},
        {"ftp://h.com/x", "ftp://h.com/x"},
        {"mailto:a@b.c", "mailto:a@b.c"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(DVANormalizedURL(url(testCase.url)).absoluteString(), testCase.expected);
}

TEST(DVAURLHelpersTest, TrustsHTTPSAndPlainHTTPOnlyToThisMachine)
{
    struct Case {
        std::string_view url;
        bool trusted;
    };
    const Case cases[] = {
        {"https://ads.example.test/page", true}, {"HTTPS://ads.example.test/page", true},
        {"http://127.0.0.1:8080/page", true},    {"http://LOCALHOST:9/page", true},
        {"http://[::1]:9/page", true},           {"http://ads.example.test/page", false},
        {"http://127.0.0.2/page", false},        {"http://localhost.example.test/page", false},
        {"ftp://127.0.0.1/page", false},         {"file:///tmp/page", false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(DVAURLIsHTTPSOrLoopbackHTTP(url(testCase.url)), testCase.trusted) << testCase.url;
}

TEST(DVAURLHelpersTest, ConvertsListsOfURLs)
{
    auto urls = DVAURLsFromWhitespaceSeparatedString("  http://a/1 \n\thttp://b/2  ");
    ASSERT_TRUE(urls);
    EXPECT_EQ(DVAStringsFromURLs(*urls), (std::vector<std::string>{"http://a/1", "http://b/2"}));
    // Blank text and an empty list both give nothing instead of an empty list.
    EXPECT_FALSE(DVAURLsFromWhitespaceSeparatedString("   "));
    EXPECT_FALSE(DVAStringsFromURLs({}));
    // Only unreserved characters survive, and the non-ASCII character is escaped byte by byte in
    // its UTF-8 form.
    EXPECT_EQ(DVAPercentEscapedString("a b!*'();:@&=+$,/?%#[]~中"),
              "a%20b%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D~%E4%B8%AD");
}

} // namespace
} // namespace ads
