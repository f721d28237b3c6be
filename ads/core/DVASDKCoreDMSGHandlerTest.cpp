#include "ads/core/DVASDKCoreDMSGHandler.h"

#include "ads/core/DVASDKCorePageTestSupport.h"
#include "ads/foundation/DVAFiles.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The page's own messages, sent by our core page's test variant; the replies are the calls it records.
class DVASDKCoreDMSGHandlerTest : public DVASDKCorePageTest {
protected:
    void SetUp() override
    {
        start(testVariantPage());
        loadPage();
        auto folder = DVACacheDirectoryURL();
        ASSERT_FALSE(folder.isError());
        m_cacheFolder = *folder;
    }

    // The arguments of every call of `name` the page has had so far.
    std::vector<platform::Value> callsOf(const std::string& name)
    {
        std::vector<platform::Value> arguments;
        for (const auto& call : pageCalls()) {
            if (call.name == name)
                arguments.push_back(call.arguments.empty() ? platform::Value() : call.arguments.back());
        }
        return arguments;
    }

    // Waits for the next reply of that name.
    platform::Dictionary nextReply(const std::string& name, size_t before)
    {
        std::vector<platform::Value> replies;
        if (!spinUntil([&] { return (replies = callsOf(name)).size() > before; }))
            return {};
        return replies.back().isDictionary() ? *replies.back().asDictionary() : platform::Dictionary{};
    }

    static void write(const std::filesystem::path& path) { std::ofstream(path) << "cached"; }

    std::filesystem::path m_cacheFolder;
};

// The page may ask about, and delete, files of the SDK's cache folder only: a path that climbs out
// of it or a link that points out of it is a missing file, and nothing outside is ever deleted.
TEST_F(DVASDKCoreDMSGHandlerTest, FileURLsFromThePageAreConfinedToTheCacheFolder)
{
    auto outside = m_root / "outside.txt";
    write(outside);
    write(m_cacheFolder / "inside.txt");
    std::filesystem::create_symlink(outside, m_cacheFolder / "link.txt");
    auto fileURL = [](const std::filesystem::path& path) {
        return platform::URL::fileURL(path).absoluteString();
    };
    struct Case {
        const char* name;
        std::string fileURL;
        const char* status;
        std::filesystem::path deletes;
    } cases[] = {
        {"inside", fileURL(m_cacheFolder / "inside.txt"), "not_running", m_cacheFolder / "inside.txt"},
        {"missing inside", fileURL(m_cacheFolder / "none.txt"), "failed", {}},
        {"outside", fileURL(outside), "failed", {}},
        {"climbing out", "file://" + (m_cacheFolder / ".." / ".." / "outside.txt").string(), "failed", {}},
        {"a link out", fileURL(m_cacheFolder / "link.txt"), "failed", {}},
        {"not a file URL", "https://ads.example.test/inside.txt", "failed", {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        size_t before = callsOf("ZEVA_resourceCache").size();
        sendFromPage("resourceStatusCheck",
                     {{"request_id", "9"}, {"fileurl", testCase.fileURL}, {"cache_id", testCase.name}});
        auto reply = nextReply("ZEVA_resourceCache", before);
        auto cache = reply.valueForKey("cache");
        EXPECT_EQ(cache.asDictionary() ? cache.asDictionary()->valueForKey("status").stringValue() : "",
                  testCase.status);
        EXPECT_EQ(cache.asDictionary() ? cache.asDictionary()->valueForKey("cache_id").stringValue() : "",
                  testCase.name);
        auto file = reply.valueForKey("file");
        EXPECT_EQ(file.asDictionary() && !file.asDictionary()->isEmpty(),
                  testCase.deletes != std::filesystem::path());
        EXPECT_TRUE(reply.valueForKey("environment").isDictionary());

        sendFromPage("removeResource", {{"fileurl", testCase.fileURL}});
        if (!testCase.deletes.empty()) {
            EXPECT_FALSE(std::filesystem::exists(testCase.deletes));
        }
    }
    EXPECT_TRUE(std::filesystem::exists(outside));
    sendFromPage("cleanupCacheDirectory", {});
    EXPECT_FALSE(std::filesystem::exists(m_cacheFolder));
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(DVASDKCoreDMSGHandlerTest, RefreshesStayPausedUntilTheLastPauseIsResumedOrAllAreCancelled)
{
    struct Step {
        const char* refresh;
        const char* requestID;
        bool paused;
    } steps[] = {
        {"pause", "1", true},   {"pause", "2", true},    {"resume", "1", true}, {"resume", "2", false},
        {"pause", "3", true},   {"pause", "x", true},    {"resume", "", true},  {"cancel", "", false},
        {"resume", "4", false}, {"pause", "4.5", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.refresh) + " " + step.requestID);
        sendFromPage("sdkCoreRefresh", {{"refresh", step.refresh}, {"request_id", step.requestID}});
        EXPECT_EQ(m_controller->isRefreshPaused(), step.paused);
    }
}

TEST_F(DVASDKCoreDMSGHandlerTest, SavedStateStartsAtVersionOneAndIsBounded)
{
    sendFromPage("saveState", {{"key", "first"}, {"state", "1"}});
    sendFromPage("saveState", {{"key", "only key"}});
    EXPECT_EQ(DVASettingsObject("sdk_core_state"),
              platform::Value(platform::Dictionary{{"version", 1}, {"first", "1"}}));
    for (size_t index = 0; index < DVASDKCoreDMSGHandler::kMaximumSavedStateEntries; ++index)
        sendFromPage("saveState", {{"key", "k" + std::to_string(index)}, {"state", "s"}});
    auto stored = DVASettingsObject("sdk_core_state");
    ASSERT_TRUE(stored && stored->isDictionary());
    EXPECT_EQ(stored->asDictionary()->size(), DVASDKCoreDMSGHandler::kMaximumSavedStateEntries);
    sendFromPage("saveState", {{"key", "first"},
                               {"state", std::string(DVASDKCoreDMSGHandler::kMaximumSavedStateBytes, 'x')}});
    EXPECT_EQ(DVASettingsObject("sdk_core_state")->asDictionary()->valueForKey("first"),
              platform::Value("1"));
}

// Until resources are cached, the page hears at once that caching failed instead of waiting.
TEST_F(DVASDKCoreDMSGHandlerTest, ACacheRequestIsAnsweredAsFailed)
{
    sendFromPage("cacheResource",
                 {{"request_id", "5"}, {"url", m_server->url("/ads/banner.html")}, {"cache_id", "c-5"}});
    auto reply = nextReply("ZEVA_resourceCache", 0);
    EXPECT_EQ(reply.valueForKey("cache"),
              platform::Value(platform::Dictionary{{"cache_id", "c-5"}, {"status", "failed"}}));
    EXPECT_FALSE(reply.valueForKey("error").stringValue().empty());
}

// A fetch whose start was refused is not left registered: the page may ask again under its ID.
TEST_F(DVASDKCoreDMSGHandlerTest, AFetchRefusedAtItsStartCanBeAskedForAgainUnderItsID)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        size_t before = callsOf("ZEVA_ReceiveMessage").size();
        sendFromPage("fetchHttpRequest",
                     {{"http_request", R"({"http_request_id":"f-1","url":"file:///etc/passwd"})"}});
        ASSERT_TRUE(spinUntil([&] { return callsOf("ZEVA_ReceiveMessage").size() > before; }));
    }
    auto calls = pageCalls();
    std::erase_if(calls, [](const PageCall& call) { return call.name != "ZEVA_ReceiveMessage"; });
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        ASSERT_EQ(call.arguments.size(), 2u);
        EXPECT_EQ(call.arguments[0], platform::Value("fetchHttpRequestCompleted"));
        const auto& reply = *call.arguments[1].asDictionary();
        EXPECT_EQ(reply.valueForKey("success"), platform::Value("false"));
        EXPECT_EQ(reply.valueForKey("reason"),
                  platform::Value("Invalid URL (file:///etc/passwd) requested for fetching"));
    }
}

} // namespace
} // namespace ads
