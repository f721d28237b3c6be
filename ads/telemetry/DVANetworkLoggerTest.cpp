/*
 * Checks the shared network logger by capturing every line the shared DVALogger writes and reading
 * the lines back. The fixture installs a line writer that cuts a fixed-length mark off each line
 * and appends it to m_lines under m_mutex. takeLines calls waitForLogging() before taking the
 * lines. takeEvents joins the content lines between markers and decodes each joined text as a JSON
 * dictionary. The tests cover the switches that gate printing, how text is cut into lines, the
 * configurable markers and prefix, lines from concurrent threads, left-out credential headers,
 * capped bodies, and a request-only request with its notice.
 */
#include "ads/telemetry/DVANetworkLogger.h"

#include "ads/foundation/DVAEncoding.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace ads {
namespace {

// The writer drops kMark.size() characters from the front of each line without comparing them, so
// stored lines begin at the logger's own text.
constexpr std::string_view kMark = "<Doruva> ";
// The default prefix of a content line; tests strip exactly this many characters to recover the
// piece of logged text.
constexpr std::string_view kPrefix = "DUD Debug CONTENT: ";

// Without this entry the first test shows isEnabled() false and nothing printed, even with the
// logger allowed.
void enableVerboseLogging()
{
    DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
        platform::Dictionary{{"verbose_logging", true}});
}

class DVANetworkLoggerTest : public testing::Test {
protected:
    DVANetworkLoggerTest()
    {
        // The writer may run on whichever thread the logger prints from, so m_lines is touched
        // only while m_mutex is held.
        DVALogger::sharedInstance().setLineWriter([this](const std::string& line) {
            platform::MutexLocker lock(m_mutex);
            m_lines.push_back(line.substr(kMark.size()));
        });
    }
    ~DVANetworkLoggerTest() override
    {
        // Pending logging is finished before the writer is cleared; a line printed later would
        // otherwise reach a lambda whose fixture, and its m_lines, no longer exist.
        logger().waitForLogging();
        DVALogger::sharedInstance().setLineWriter({});
    }

    // This is the process-wide instance, so anything it keeps between calls carries over from one
    // test to the next.
    static DVANetworkLogger& logger() { return DVANetworkLogger::sharedInstance(); }

    std::vector<std::string> takeLines()
    {
        // Waiting first lets queued printing land in m_lines; exchange then leaves the vector
        // empty, so the next call sees only newer lines.
        logger().waitForLogging();
        platform::MutexLocker lock(m_mutex);
        return std::exchange(m_lines, {});
    }

    // The events printed so far, each read back from its content lines.
    std::vector<platform::Dictionary> takeEvents()
    {
        std::vector<platform::Dictionary> events;
        std::string text;
        // Content lines are appended to text until a finish line arrives. Begin lines and any
        // other lines are passed over.
        for (const auto& line : takeLines()) {
            if (line.starts_with(kPrefix)) {
                text += line.substr(kPrefix.size());
            } else if (line == "DUD Debug FINISH") {
                // A finish line with no content before it decodes an empty text, and EXPECT_FALSE
                // then fails the test.
                auto decoded = dva_decodedJSONObject(text);
                EXPECT_FALSE(decoded.isError()) << text;
                // A decoded value that is not a dictionary is dropped without a failure.
                if (!decoded.isError() && decoded->isDictionary())
                    events.push_back(*decoded->asDictionary());
                // Cleared so the next event's pieces are not joined onto this one.
                text.clear();
            }
        }
        return events;
    }

    DVAScopedSettings m_settings;
    platform::Mutex m_mutex;
    std::vector<std::string> m_lines GUARDED_BY(m_mutex);
};

std::string base64(std::string_view text)
{
    // Encodes the raw bytes, so expected values compare directly with the base64 the logger
    // writes.
    return DVABase64EncodedString(platform::Data(text.begin(), text.end()));
}

// The names of the logged headers, decoded.
std::vector<std::string> headerNames(const platform::Dictionary& params)
{
    std::vector<std::string> names;
    // Assumes "headers" exists and is an array of dictionaries with a base64 "name" string; every
    // dereference is unchecked.
    for (const auto& header : *params.get("headers")->asArray()) {
        auto decoded = DVADataFromBase64String(*header.asDictionary()->get("name")->asString());
        names.emplace_back(decoded->begin(), decoded->end());
    }
    return names;
}

// Settings only grow within a process, so the switched-off cases come first, in one test.
TEST_F(DVANetworkLoggerTest, LogsOnlyWhileVerboseLoggingIsOnAndTheLoggerIsAllowed)
{
    platform::URLRequest request(platform::URL::parse("https://ads.test/x").value());
    DVASetSettingsObject("dva:network_logger:allowed", true);
    // Allowed is on but verbose logging is still off, so nothing is printed.
    logger().logRequestComponentsRequestOnly(request, {}, DVARequestOnly::No);
    EXPECT_FALSE(logger().isEnabled());
    EXPECT_TRUE(takeLines().empty());

    enableVerboseLogging();
    // Verbose logging is now on but the switch is false, which still prints nothing.
    DVASetSettingsObject("dva:network_logger:allowed", false);
    logger().logNetworkErrorComponents(platform::Error("d", 1, "offline"), {});
    EXPECT_TRUE(takeLines().empty());

    // With the switch removed, the error is logged, so an absent switch counts as allowed.
    DVARemoveSettingsObject("dva:network_logger:allowed");
    logger().logNetworkErrorComponents(platform::Error("d", 1, "offline"), {"network_request_1"});
    auto events = takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].get("event")->stringValue(), "onNetworkRequestError");
    EXPECT_EQ(*events[0].get("components"), platform::Value(platform::Array{"network_request_1"}));
    // Only the error's description reaches params; its domain and code are not logged.
    EXPECT_EQ(*events[0].get("params"),
              platform::Value(platform::Dictionary{{"error_description", "offline"}}));
}

TEST_F(DVANetworkLoggerTest, CutsTextIntoLinesOfTheConfiguredLength)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<int64_t> maxLineLength;
        std::vector<size_t> pieceLengths;
    };
    // Default 985 characters: 2000 gives 985, 985, 30. Zero also means 985, so 986 gives 985, 1.
    // Five three-byte characters at length 2 give 2, 2, 1 characters, that is 6, 6, 3 bytes.
    const Case cases[] = {
        {"default length", std::string(2000, 'a'), std::nullopt, {985, 985, 30}},
        {"zero means the default", std::string(986, 'a'), 0, {985, 1}},
        {"exact multiple has no short piece", std::string(10, 'a'), 5, {5, 5}},
        {"shorter than a line", "abc", 5, {3}},
        // Characters, not bytes: each of these takes three bytes.
        {"multi-byte characters stay whole", "你好世界吗", 2, {6, 6, 3}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Set or removed on every pass so one case's length does not carry into the next.
        if (testCase.maxLineLength)
            DVASetSettingsObject("dva:network_logger:max_line_length", *testCase.maxLineLength);
        else
            DVARemoveSettingsObject("dva:network_logger:max_line_length");
        logger().logMessage(testCase.text);
        auto lines = takeLines();
        // Each text prints a begin line, its pieces and a finish line, hence two lines more than
        // pieces.
        ASSERT_EQ(lines.size(), testCase.pieceLengths.size() + 2);
        EXPECT_EQ(lines.front(), "DUD Debug BEGIN");
        EXPECT_EQ(lines.back(), "DUD Debug FINISH");
        std::string joined;
        for (size_t index = 0; index < testCase.pieceLengths.size(); ++index) {
            const auto& line = lines[index + 1];
            ASSERT_TRUE(line.starts_with(kPrefix)) << line;
            EXPECT_EQ(line.size() - kPrefix.size(), testCase.pieceLengths[index]) << "piece " << index;
            joined += line.substr(kPrefix.size());
        }
        // The pieces joined must equal the text, so no character is lost or doubled at a cut.
        EXPECT_EQ(joined, testCase.text);
    }
}

TEST_F(DVANetworkLoggerTest, PrintsNothingForAnEmptyTextOrANegativeLength)
{
    logger().logMessage("");
    DVASetSettingsObject("dva:network_logger:max_line_length", -5);
    logger().logMessage("some text");
    // Neither call prints anything, not even begin or finish lines.
    EXPECT_TRUE(takeLines().empty());
}

TEST_F(DVANetworkLoggerTest, UsesTheConfiguredMessagesAndPrefix)
{
    DVASetSettingsObject("dva:network_logger:initial_message", "start");
    DVASetSettingsObject("dva:network_logger:final_message", "end");
    DVASetSettingsObject("dva:network_logger:prefix", "> ");
    logger().logMessage("body");
    // The initial and final messages replace the begin and finish lines, and the prefix replaces
    // the content prefix.
    EXPECT_EQ(takeLines(), (std::vector<std::string>{"start", "> body", "end"}));
}

TEST_F(DVANetworkLoggerTest, TextsLoggedFromSeveralThreadsAtOnceKeepTheirLinesTogether)
{
    // Length 1 turns each eight-character text into ten lines, giving any interleaving many places
    // to show.
    DVASetSettingsObject("dva:network_logger:max_line_length", 1);
    constexpr int threadCount = 4;
    constexpr int textsPerThread = 20;
    constexpr size_t textLength = 8;
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        // Each thread logs its own letter, so a line from another text inside a block shows up as
        // a different letter.
        threads.emplace_back([letter = static_cast<char>('a' + index)] {
            for (int round = 0; round < textsPerThread; ++round)
                logger().logMessage(std::string(textLength, letter));
        });
    }
    for (auto& thread : threads)
        thread.join();

    // Begin, one line per character, finish: every text whole, none cut into by another.
    auto lines = takeLines();
    constexpr size_t linesPerText = textLength + 2;
    // 4 threads × 20 texts × 10 lines gives 800 lines.
    ASSERT_EQ(lines.size(), threadCount * textsPerThread * linesPerText);
    for (size_t start = 0; start < lines.size(); start += linesPerText) {
        SCOPED_TRACE(start);
        EXPECT_EQ(lines[start], "DUD Debug BEGIN");
        for (size_t offset = 1; offset <= textLength; ++offset)
            EXPECT_EQ(lines[start + offset], lines[start + 1]);
        EXPECT_EQ(lines[start + linesPerText - 1], "DUD Debug FINISH");
        // Stops at the first broken block so one interleaving does not report hundreds of
        // failures.
        if (HasFailure())
            break;
    }
}

TEST_F(DVANetworkLoggerTest, CredentialHeadersAreLeftOutWhateverTheSettingNames)
{
    platform::URLRequest request(platform::URL::parse("https://ads.test/x").value());
    // The value comes first and the field name second. Three credential headers in mixed case sit
    // next to three ordinary ones.
    for (const auto* name : {"Cookie", "AUTHORIZATION", "Proxy-Authorization", "X-One", "X-Two", "Accept"})
        request.setValueForHTTPHeaderField("v", name);

    struct Case {
        const char* name;
        std::optional<std::string> setting;
        std::vector<std::string> logged;
    };
    // Cookie, Authorization and Proxy-Authorization are left out in every case. The setting adds
    // colon-separated names matched regardless of case; an empty setting adds none.
    const Case cases[] = {
        {"absent", std::nullopt, {"X-One", "X-Two", "Accept"}},
        {"two other headers", "x-one:X-TWO", {"Accept"}},
        {"empty", "", {"X-One", "X-Two", "Accept"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.setting)
            DVASetSettingsObject("dva:network_logger:excluded_headers", *testCase.setting);
        else
            DVARemoveSettingsObject("dva:network_logger:excluded_headers");
        EXPECT_EQ(
            headerNames(DVARequestDictionaryExcludingHeaders(request, DVANetworkLoggerExcludedHeaders())),
            testCase.logged);
    }

    platform::HTTPURLResponse response(request.url(), 200,
                                       {{"Set-Cookie", "a=b"}, {"Content-Type", "text/html"}});
    // Set-Cookie is left out of response headers in the same way.
    EXPECT_EQ(headerNames(DVAResponseDictionaryFromHTTPResponse(response, DVANetworkLoggerExcludedHeaders())),
              std::vector<std::string>{"Content-Type"});
}

TEST_F(DVANetworkLoggerTest, ALoggedBodyIsCappedButItsDigestAndLengthDescribeTheWholeBody)
{
    // 100 bytes over the cap, so capping has to cut something.
    platform::Data data(kDVANetworkLoggerMaximumBodyLength + 100, 'z');
    auto withBody = DVABodyDictionaryFromData(data, true);
    // Length and digest come from all the data, while the logged body decodes to exactly the cap.
    EXPECT_EQ(withBody.get("bodylength")->integerValue(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(withBody.get("bodydigest")->stringValue(), DVABase64EncodedString(DVAMD5DigestOfData(data)));
    EXPECT_EQ(DVADataFromBase64String(withBody.get("body")->stringValue())->size(),
              kDVANetworkLoggerMaximumBodyLength);
    // With false the dictionary has no body key at all.
    EXPECT_EQ(DVABodyDictionaryFromData(data, false).get("body"), nullptr);
}

TEST_F(DVANetworkLoggerTest, ARequestOnlyRequestIsFollowedByItsNotLoggedNotice)
{
    enableVerboseLogging();
    platform::URLRequest request(platform::URL::parse("https://ads.test/get?a=1").value());
    request.setHTTPMethod("POST");
    request.setHTTPBody(platform::Data{'h', 'i'});
    // The ids come out with fixed prefixes: "ad_request_A1" and "network_request_N1".
    auto components = DVACreateNetworkLoggerComponents("A1", "N1");
    logger().logRequestComponentsRequestOnly(request, components, DVARequestOnly::Yes);

    auto events = takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].get("event")->stringValue(), "onNetworkRequest");
    EXPECT_EQ(events[1].get("event")->stringValue(), "onNetworkResponseNotLogged");
    EXPECT_EQ(*events[0].get("components"),
              platform::Value(platform::Array{"ad_request_A1", "network_request_N1"}));
    EXPECT_EQ(*events[1].get("components"), *events[0].get("components"));
    // The notice repeats the request's components and timestamp and carries empty params.
    EXPECT_EQ(*events[1].get("timestamp"), *events[0].get("timestamp"));
    EXPECT_EQ(*events[1].get("params"), platform::Value(platform::Dictionary{}));

    const auto& params = *events[0].get("params")->asDictionary();
    // The first line holds the full URI, query included, and the verb, each in base64.
    EXPECT_EQ(*params.get("firstline"),
              platform::Value(platform::Dictionary{{"uri", base64("https://ads.test/get?a=1")},
                                                   {"verb", base64("POST")}}));
    EXPECT_EQ(params.get("body")->stringValue(), base64("hi"));
    EXPECT_EQ(params.get("bodylength")->integerValue(), 2);
}

} // namespace
} // namespace ads
