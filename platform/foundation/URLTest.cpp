#include "platform/foundation/URL.h"

#include "platform/foundation/URLComponents.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(URL, ParsesWellFormedURLs)
{
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::optional<std::uint16_t> port;
        const char* path;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
    };
    const Case cases[] = {
        {"https://ads.example.com/v1/ad?unit=a%20b&x=1#top", "https", "ads.example.com", std::nullopt,
         "/v1/ad", "unit=a%20b&x=1", "top"},
        {"http://127.0.0.1:8080", "http", "127.0.0.1", 8080, "", std::nullopt, std::nullopt},
        {"http://[::1]:0/p", "http", "::1", 0, "/p", std::nullopt, std::nullopt},
        {"http://[v1.fe]/", "http", "v1.fe", std::nullopt, "/", std::nullopt, std::nullopt},
        {"http://[v7.a:b]/", "http", "v7.a:b", std::nullopt, "/", std::nullopt, std::nullopt},
        {"http://user:secret@host:/", "http", "host", std::nullopt, "/", std::nullopt, std::nullopt},
        {"HTTP://Example.COM/A%2FB/%E4%BD%A0", "HTTP", "Example.COM", std::nullopt, "/A/B/\xE4\xBD\xA0",
         std::nullopt, std::nullopt},
        {"file:///tmp/a%20b.mp3", "file", "", std::nullopt, "/tmp/a b.mp3", std::nullopt, std::nullopt},
        {"mailto:someone@example.com", "mailto", "", std::nullopt, "someone@example.com", std::nullopt,
         std::nullopt},
        {"about:blank", "about", "", std::nullopt, "blank", std::nullopt, std::nullopt},
        {"tel:+86-10-1234", "tel", "", std::nullopt, "+86-10-1234", std::nullopt, std::nullopt},
        {"x-app+scheme.1://h", "x-app+scheme.1", "h", std::nullopt, "", std::nullopt, std::nullopt},
        {"http://h/?", "http", "h", std::nullopt, "/", "", std::nullopt},
        {"http://h/#", "http", "h", std::nullopt, "/", std::nullopt, ""},
        {"http://h/a?b=/?:@#c/?", "http", "h", std::nullopt, "/a", "b=/?:@", "c/?"},
        {"relative/path?q", "", "", std::nullopt, "relative/path", "q", std::nullopt},
        {"//cdn.example.com/lib.js", "", "cdn.example.com", std::nullopt, "/lib.js", std::nullopt,
         std::nullopt},
        {"?only=query", "", "", std::nullopt, "", "only=query", std::nullopt},
    };
    for (const auto& testCase : cases) {
        auto url = URL::parse(testCase.text);
        ASSERT_FALSE(url.isError()) << testCase.text << ": " << url.error().localizedDescription();
        EXPECT_EQ(url->absoluteString(), testCase.text);
        EXPECT_EQ(url->scheme(), testCase.scheme) << testCase.text;
        EXPECT_EQ(url->host(), testCase.host) << testCase.text;
        EXPECT_EQ(url->port(), testCase.port) << testCase.text;
        EXPECT_EQ(url->path(), testCase.path) << testCase.text;
        EXPECT_EQ(url->query(), testCase.query) << testCase.text;
        EXPECT_EQ(url->fragment(), testCase.fragment) << testCase.text;
        // Writing the parts back and reading them again gives the same parts.
        auto reparsed = parseURLParts(serializeURLParts(url->parts()));
        ASSERT_FALSE(reparsed.isError()) << testCase.text;
        EXPECT_EQ(*reparsed, url->parts()) << testCase.text;
    }
}

TEST(URL, MalformedTextIsAnError)
{
    const char* cases[] = {
        "",
        "http://exa mple.com/",
        "http://example.com/a b",
        "http://example.com/%",
        "http://example.com/%4",
        "http://example.com/%zz",
        "http://example.com/?q=%G0",
        "http://example.com/#a#b",
        "http://example.com/\x01",
        "http://example.com/\xE4\xBD\xA0",
        "http://example.com/<script>",
        "http://example.com/a\\b",
        "http://example.com:65536/",
        "http://example.com:-1/",
        "http://example.com:8o/",
        "http://example.com:80:90/",
        "http://[::1/",
        "http://[::1]x/",
        "http://[not-an-address]/",
        "http://[v.x]/",
        "http://a@b@c/",
        "http://exa%mple.com/",
        "http://",
        "http:///path",
        "https:example.com",
        "HTTPS://:443/",
        "ftp://",
        "1http://example.com",
        "://example.com",
        "ht tp://example.com",
        "a%41:b",
        "java\nscript:alert(1)",
    };
    for (const char* text : cases) {
        auto url = URL::parse(text);
        ASSERT_TRUE(url.isError()) << "accepted: " << text;
        EXPECT_EQ(url.error().domain(), "NSURLErrorDomain");
        EXPECT_EQ(url.error().code(), -1000);
        EXPECT_EQ(url.error().userInfo().valueForKey("NSErrorFailingURLStringKey").stringValue(), text);
    }
    // A NUL inside the text is refused too, not taken as the end of the string.
    EXPECT_TRUE(URL::parse(std::string_view("http://a/\0b", 11)).isError());
}

TEST(URL, FileURLsRoundTripAwkwardPaths)
{
    const char* paths[] = {
        "/tmp/plain.mp3",
        "/tmp/with space/and#hash?and%percent.json",
        "/tmp/\xE4\xBD\xA0\xE5\xA5\xBD.mp3",
        "/",
    };
    for (const char* path : paths) {
        auto url = URL::fileURL(path);
        EXPECT_TRUE(url.isFileURL());
        auto reparsed = URL::parse(url.absoluteString());
        ASSERT_FALSE(reparsed.isError()) << url.absoluteString();
        EXPECT_EQ(reparsed->filePath(), std::filesystem::path(path)) << url.absoluteString();
        EXPECT_FALSE(reparsed->query().has_value());
        EXPECT_FALSE(reparsed->fragment().has_value());
    }
    EXPECT_EQ(URL::fileURL("/tmp/a b").absoluteString(), "file:///tmp/a%20b");
    EXPECT_TRUE(URL::fileURL("relative.txt").filePath()->is_absolute());

    EXPECT_FALSE(URL::parse("https://h/x")->filePath().has_value());
    EXPECT_TRUE(URL::parse("FILE:///x")->isFileURL());
    // A path that would decode to a NUL byte has no file path at all.
    EXPECT_FALSE(URL::parse("file:///etc/passwd%00.png")->filePath().has_value());
}

TEST(PercentEncoding, EncodesOutsideTheAllowedSet)
{
    // The set an ad request escapes query values with: everything but unreserved characters.
    auto queryValue = URLCharacterSet::queryAllowed().removing("!*'();:@&=+$,/?%#[]");
    struct Case {
        const char* text;
        URLCharacterSet allowed;
        const char* expected;
    };
    const Case cases[] = {
        {"x y", queryValue, "x%20y"},
        {"a=1&b=2", queryValue, "a%3D1%26b%3D2"},
        {"!*'();:@&=+$,/?%#[]", queryValue, "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"AZaz09-._~", queryValue, "AZaz09-._~"},
        {"\xE4\xBD\xA0", queryValue, "%E4%BD%A0"},
        {"/a b/c?", URLCharacterSet::pathAllowed(), "/a%20b/c%3F"},
        {"q=1&r=/?", URLCharacterSet::queryAllowed(), "q=1&r=/?"},
        {"100%", URLCharacterSet::queryAllowed(), "100%25"},
        {"", URLCharacterSet::unreserved(), ""},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(percentEncode(testCase.text, testCase.allowed), testCase.expected) << testCase.text;
    EXPECT_EQ(percentEncode(std::string_view("a\0b", 3), URLCharacterSet::unreserved()), "a%00b");
    EXPECT_TRUE(URLCharacterSet::unreserved().adding("+").contains('+'));
    EXPECT_FALSE(URLCharacterSet::unreserved().contains('\xE4'));
}

TEST(PercentEncoding, DecodesOnlyValidEscapesToValidText)
{
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"x%20y", "x y"},         {"%41%62c", "Abc"},    {"%e4%bd%a0", "\xE4\xBD\xA0"},
        {"a+b", "a+b"},           {"plain", "plain"},    {"", ""},
        {"%", std::nullopt},      {"%2", std::nullopt},  {"abc%", std::nullopt},
        {"%2G", std::nullopt},    {"%FF", std::nullopt}, // Not UTF-8.
        {"%E4%BD", std::nullopt},                        // A sequence cut short.
        {"%00", std::nullopt},                           // A NUL byte.
        {"%C0%AF", std::nullopt},                        // An overlong "/".
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(percentDecode(testCase.text), testCase.expected) << testCase.text;

    std::string everyByte;
    for (int byte = 1; byte < 128; ++byte)
        everyByte += static_cast<char>(byte);
    everyByte += "\xE4\xBD\xA0\xF0\x9F\x98\x80";
    EXPECT_EQ(percentDecode(percentEncode(everyByte, URLCharacterSet::unreserved())), everyByte);
}

TEST(URLComponents, ReadsQueryItems)
{
    struct Case {
        const char* url;
        std::optional<std::vector<QueryItem>> expected;
    };
    const Case cases[] = {
        {"http://h/?a=1&b=x%20y", std::vector<QueryItem>{{"a", "1"}, {"b", "x y"}}},
        {"http://h/?flag&empty=&eq=a=b",
         std::vector<QueryItem>{{"flag", std::nullopt}, {"empty", ""}, {"eq", "a=b"}}},
        {"http://h/?a=1&&b=2&", std::vector<QueryItem>{{"a", "1"}, {"b", "2"}}},
        {"http://h/?%E4%BD%A0=%E5%A5%BD", std::vector<QueryItem>{{"\xE4\xBD\xA0", "\xE5\xA5\xBD"}}},
        {"http://h/?bin=%FF", std::vector<QueryItem>{{"bin", "%FF"}}},
        {"http://h/?", std::vector<QueryItem>{}},
        {"http://h/", std::nullopt},
    };
    for (const auto& testCase : cases) {
        auto components = URLComponents::parse(testCase.url);
        ASSERT_FALSE(components.isError()) << testCase.url;
        EXPECT_EQ(components->queryItems(), testCase.expected) << testCase.url;
    }
}

TEST(URLComponents, BuildsURLsFromPlainText)
{
    URLComponents components;
    components.setScheme("https");
    components.setHost("ads.example.com");
    components.setPort(8443);
    components.setPath("/v1/a b/\xE4\xBD\xA0?");
    components.setQueryItems(std::vector<QueryItem>{
        {"unit", "a&b=c"},
        {"plus", "1+1"},
        {"hash", "#x"},
        {"bare", std::nullopt},
    });
    components.setFragment("part 2");
    auto url = components.url();
    ASSERT_FALSE(url.isError()) << components.string();
    EXPECT_EQ(url->absoluteString(), "https://ads.example.com:8443/v1/a%20b/"
                                     "%E4%BD%A0%3F?unit=a%26b%3Dc&plus=1%2B1&hash=%23x&bare#part%202");
    EXPECT_EQ(url->path(), "/v1/a b/\xE4\xBD\xA0?");
    // Items survive the trip through text unchanged.
    EXPECT_EQ(
        URLComponents(*url).queryItems(),
        (std::vector<QueryItem>{{"unit", "a&b=c"}, {"plus", "1+1"}, {"hash", "#x"}, {"bare", std::nullopt}}));

    components.setHost("::1");
    components.setQueryItems(std::nullopt);
    components.setFragment(std::nullopt);
    EXPECT_EQ(components.string(), "https://[::1]:8443/v1/a%20b/%E4%BD%A0%3F");
    EXPECT_FALSE(components.url().isError());
}

TEST(URLComponents, InvalidPartsFailWhenBuilt)
{
    URLComponents badScheme;
    badScheme.setScheme("1bad");
    badScheme.setHost("h");
    EXPECT_TRUE(badScheme.url().isError());

    URLComponents noHost;
    noHost.setScheme("https");
    noHost.setPath("/x");
    EXPECT_TRUE(noHost.url().isError());

    URLComponents badAddress;
    badAddress.setScheme("http");
    badAddress.setHost("not:an:address");
    EXPECT_TRUE(badAddress.url().isError());

    EXPECT_TRUE(URLComponents::parse("http://h/ x").isError());
}

TEST(URLComponents, HostTextNeverAddsAPortOrPath)
{
    // Each host either makes a URL with that host and nothing else, or no URL at all.
    struct Case {
        const char* host;
        const char* expectedHost; // Null when url() must fail.
    };
    const Case cases[] = {
        {"[::1]", "::1"}, {"[::1]:99", nullptr}, {"::1]:99", nullptr},
        {"[bad", "[bad"}, {"a]b", "a]b"},        {"ads.example.com", "ads.example.com"},
    };
    for (const Case& testCase : cases) {
        URLComponents components;
        components.setScheme("https");
        components.setHost(testCase.host);
        auto url = components.url();
        if (!testCase.expectedHost) {
            EXPECT_TRUE(url.isError()) << testCase.host << " made " << components.string();
            continue;
        }
        ASSERT_FALSE(url.isError()) << testCase.host << " made " << components.string();
        EXPECT_EQ(url->host(), testCase.expectedHost);
        EXPECT_EQ(url->port(), std::nullopt) << testCase.host;
        EXPECT_EQ(url->path(), "") << testCase.host;
    }
}

} // namespace
} // namespace platform
