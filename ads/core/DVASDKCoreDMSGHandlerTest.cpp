/*
 * Tests the handler that answers the SDK core page's messages. Each test sends a page message with
 * sendFromPage, then reads the page calls it caused (mostly "ZEVA_resourceCache" replies), or
 * looks at the controller, the settings store or the cache folder on disk. The fixture starts the
 * test variant of the page, loads it and records the cache folder. callsOf and nextReply read the
 * recorded calls, and each test counts the replies before it sends, so an earlier message's reply
 * is never taken for the new one. The tests cover the cache-folder boundary, refresh pauses,
 * saved-state limits, downloads and their reports, the download cap and re-asking a refused fetch.
 */
#include "ads/core/DVASDKCoreDMSGHandler.h"

#include "ads/core/DVASDKCorePageTestSupport.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/telemetry/DVAResourceCache.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// The page's own messages, sent by our core page's test variant; the replies are the calls it records.
class DVASDKCoreDMSGHandlerTest : public DVASDKCorePageTest {
protected:
    void SetUp() override
    {
        // The page is started and loaded before any test sends a message; if the cache folder
        // cannot be resolved, the ASSERT ends the test before any case runs.
        start(testVariantPage());
        loadPage();
        auto folder = DVACacheDirectoryURL();
        ASSERT_FALSE(folder.isError());
        m_cacheFolder = *folder;
    }

    // The arguments of every call of `name` the page has had so far.
    std::vector<platform::Value> callsOf(const std::string& name)
    {
        // One entry per matching call, so the vector's size is the number of calls of that name so
        // far, which nextReply compares against.
        std::vector<platform::Value> arguments;
        for (const auto& call : pageCalls()) {
            // Only the last argument is kept, which is where the reply dictionary sits; a call
            // with no arguments adds a null Value so the count still matches.
            if (call.name == name)
                arguments.push_back(call.arguments.empty() ? platform::Value() : call.arguments.back());
        }
        return arguments;
    }

    // Waits for the next reply of that name.
    platform::Dictionary nextReply(const std::string& name, size_t before)
    {
        std::vector<platform::Value> replies;
        // The assignment inside the predicate keeps the latest poll, so the newest reply is
        // returned even if several arrived; a timeout gives an empty dictionary.
        if (!spinUntil([&] { return (replies = callsOf(name)).size() > before; }))
            return {};
        // A reply that is not an object becomes an empty dictionary, so the tests' key lookups
        // fail their checks rather than dereferencing null.
        return replies.back().isDictionary() ? *replies.back().asDictionary() : platform::Dictionary{};
    }

    // Creates or truncates the file; only its existence matters to the tests.
    static void write(const std::filesystem::path& path) { std::ofstream(path) << "cached"; }

    std::filesystem::path m_cacheFolder;
};

// The page may ask about, and delete, files of the SDK's cache folder only: a path that climbs out
// of it or a link that points out of it is a missing file, and nothing outside is ever deleted.
TEST_F(DVASDKCoreDMSGHandlerTest, FileURLsFromThePageAreConfinedToTheCacheFolder)
{
    // The file in m_root is the one every case treats as outside the cache folder; it must survive
    // all removals and the final cleanup.
    auto outside = m_root / "outside.txt";
    write(outside);
    write(m_cacheFolder / "inside.txt");
    // A link inside the cache folder whose target is the outside file; neither a status check nor
    // a removal may follow it.
    std::filesystem::create_symlink(outside, m_cacheFolder / "link.txt");
    auto fileURL = [](const std::filesystem::path& path) {
        return platform::URL::fileURL(path).absoluteString();
    };
    // status is the expected "status" of the check's reply, and deletes is the file removal must
    // delete (empty when nothing should go). The climbing case is built by string concatenation
    // rather than fileURL, so its ".." parts reach the handler unnormalised.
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
        // The cache ID is the case name, and the reply must echo it back (checked below).
        sendFromPage("resourceStatusCheck",
                     {{"request_id", "9"}, {"fileurl", testCase.fileURL}, {"cache_id", testCase.name}});
        auto reply = nextReply("ZEVA_resourceCache", before);
        auto cache = reply.valueForKey("cache");
        // A missing or non-object "cache" compares as "" and fails the check instead of crashing.
        EXPECT_EQ(cache.asDictionary() ? cache.asDictionary()->valueForKey("status").stringValue() : "",
                  testCase.status);
        EXPECT_EQ(cache.asDictionary() ? cache.asDictionary()->valueForKey("cache_id").stringValue() : "",
                  testCase.name);
        auto file = reply.valueForKey("file");
        // "file" is a non-empty object only for the case whose file is accepted and exists; every
        // rejected URL gets an empty or absent one.
        EXPECT_EQ(file.asDictionary() && !file.asDictionary()->isEmpty(),
                  testCase.deletes != std::filesystem::path());
        // The "environment" object is expected in failure replies too.
        EXPECT_TRUE(reply.valueForKey("environment").isDictionary());

        // Removal is sent for every case, rejected ones included; only the inside file is checked
        // as gone here.
        sendFromPage("removeResource", {{"fileurl", testCase.fileURL}});
        if (!testCase.deletes.empty()) {
            EXPECT_FALSE(std::filesystem::exists(testCase.deletes));
        }
    }
    // By now removals have been tried on the outside URL, the climbing path and the link, and the
    // target still exists.
    EXPECT_TRUE(std::filesystem::exists(outside));
    sendFromPage("cleanupCacheDirectory", {});
    // Cleanup removes the whole cache folder, link included, yet the next check shows the link's
    // target is untouched.
    EXPECT_FALSE(std::filesystem::exists(m_cacheFolder));
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(DVASDKCoreDMSGHandlerTest, RefreshesStayPausedUntilTheLastPauseIsResumedOrAllAreCancelled)
{
    // Pauses count per request ID: after pauses 1 and 2, resuming 1 still leaves 2 open, and only
    // resuming 2 unpauses. A resume with an empty ID releases nothing, "cancel" clears every
    // pause, resuming an ID never paused changes nothing, and a pause under "4.5" does not pause.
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
        // Checked right after each send without spinning, so the message's effect must be visible
        // as soon as sendFromPage returns.
        EXPECT_EQ(m_controller->isRefreshPaused(), step.paused);
    }
}

TEST_F(DVASDKCoreDMSGHandlerTest, SavedStateStartsAtVersionOneAndIsBounded)
{
    // The first save creates the stored dictionary with "version" 1 beside the key. The save
    // without a "state" stores nothing, as the exact comparison below shows.
    sendFromPage("saveState", {{"key", "first"}, {"state", "1"}});
    sendFromPage("saveState", {{"key", "only key"}});
    EXPECT_EQ(DVASettingsObject("sdk_core_state"),
              platform::Value(platform::Dictionary{{"version", 1}, {"first", "1"}}));
    // Saving kMaximumSavedStateEntries more keys pushes past the cap; the stored dictionary,
    // "version" included, ends at exactly the cap and "first" is still in it.
    for (size_t index = 0; index < DVASDKCoreDMSGHandler::kMaximumSavedStateEntries; ++index)
        sendFromPage("saveState", {{"key", "k" + std::to_string(index)}, {"state", "s"}});
    auto stored = DVASettingsObject("sdk_core_state");
    ASSERT_TRUE(stored && stored->isDictionary());
    EXPECT_EQ(stored->asDictionary()->size(), DVASDKCoreDMSGHandler::kMaximumSavedStateEntries);
    // A state kMaximumSavedStateBytes characters long is refused, and "first" keeps its earlier
    // value "1".
    sendFromPage("saveState", {{"key", "first"},
                               {"state", std::string(DVASDKCoreDMSGHandler::kMaximumSavedStateBytes, 'x')}});
    EXPECT_EQ(DVASettingsObject("sdk_core_state")->asDictionary()->valueForKey("first"),
              platform::Value("1"));
}

// The cache part of a "ZEVA_resourceCache" reply.
platform::Dictionary cacheStatusOf(const platform::Dictionary& reply)
{
    // A missing or non-object "cache" gives an empty dictionary, so lookups in it yield empty
    // strings.
    const auto* cache = reply.valueForKey("cache").asDictionary();
    return cache ? *cache : platform::Dictionary{};
}

// A cache request downloads into the cache folder; the page hears it running, then its end, each time
// with the file as it stands and under the cache ID it gave.
TEST_F(DVASDKCoreDMSGHandlerTest, ACacheRequestDownloadsTheFileAndReportsItsEnd)
{
    // A 50,000-byte body, so the reported size and the size on disk can both be compared with it.
    const std::string body(50'000, 'v');
    m_server->addFixture("/media/clip.bin", adserver::Fixture{.body = body});
    m_server->addFixture("/media/missing.bin", adserver::Fixture{.status = 404, .body = "gone"});
    // keepsFile is whether the cache folder should hold the file afterwards. The later status is
    // "not_running" for a downloaded file and "failed" for the one the failed download left
    // absent.
    struct Case {
        const char* name;
        const char* path;
        const char* status;
        bool keepsFile;
        // Of a status check once the download has ended and is no longer the page's.
        const char* laterStatus;
    } cases[] = {
        {"found", "/media/clip.bin", "succeed", true, "not_running"},
        {"not found", "/media/missing.bin", "failed", false, "failed"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        size_t before = callsOf("ZEVA_resourceCache").size();
        // "headers" is a JSON string; the server's record below shows the handler sent X-Page:
        // core with the request.
        sendFromPage("cacheResource", {{"request_id", testCase.name},
                                       {"url", m_server->url(testCase.path)},
                                       {"cache_id", testCase.name},
                                       {"headers", R"({"X-Page":"core"})"}});
        platform::Dictionary reply;
        // Scans every reply since `before` and keeps the last one that is not "running". A
        // non-object reply is stored as a dictionary whose "cache" is not an object, so the wait
        // ends and the checks fail.
        ASSERT_TRUE(spinUntil([&] {
            auto replies = callsOf("ZEVA_resourceCache");
            for (size_t index = before; index < replies.size(); ++index) {
                const auto* dictionary = replies[index].asDictionary();
                auto status =
                    dictionary ? cacheStatusOf(*dictionary).valueForKey("status").stringValue() : "";
                if (status != "running")
                    reply = dictionary ? *dictionary : platform::Dictionary{{"cache", "not an object"}};
            }
            return !reply.isEmpty();
        }));
        auto cache = cacheStatusOf(reply);
        EXPECT_EQ(cache.valueForKey("status").stringValue(), testCase.status);
        EXPECT_EQ(cache.valueForKey("cache_id").stringValue(), testCase.name);
        auto requests = m_server->requestsForPath(testCase.path);
        // Exactly one request per path, so the failed download is not retried.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].header("X-Page"), "core");

        // The file in the cache folder is named by DVAResourceCacheFileName from the cache ID.
        auto path = m_cacheFolder / DVAResourceCacheFileName(testCase.name);
        EXPECT_EQ(std::filesystem::exists(path), testCase.keepsFile);
        const auto* file = reply.valueForKey("file").asDictionary();
        ASSERT_TRUE(file);
        if (testCase.keepsFile) {
            EXPECT_EQ(file->valueForKey("fileurl").stringValue(),
                      platform::URL::fileURL(path).absoluteString());
            EXPECT_EQ(file->valueForKey("size").integerValue(), static_cast<int64_t>(body.size()));
            EXPECT_EQ(std::filesystem::file_size(path), body.size());
            EXPECT_FALSE(reply.contains("error"));
        } else {
            EXPECT_TRUE(file->isEmpty());
            // A 404 is reported with an empty "file" object and this fixed error text.
            EXPECT_EQ(reply.valueForKey("error").stringValue(), "Invalid response received.");
        }

        before = callsOf("ZEVA_resourceCache").size();
        // Sent with a new cache ID; the answer carries "later" because the ended download no
        // longer claims the file.
        sendFromPage("resourceStatusCheck", {{"request_id", "later"},
                                             {"fileurl", platform::URL::fileURL(path).absoluteString()},
                                             {"cache_id", "later"}});
        auto later = cacheStatusOf(nextReply("ZEVA_resourceCache", before));
        EXPECT_EQ(later.valueForKey("status").stringValue(), testCase.laterStatus);
        EXPECT_EQ(later.valueForKey("cache_id").stringValue(), "later");
    }
}

// While a download runs, a status check of its file says so, and removing the file stops it; afterwards
// the file is reported as missing.
TEST_F(DVASDKCoreDMSGHandlerTest, AStatusCheckSeesARunningDownloadWhichRemovalStops)
{
    // 1,000,000 bytes at 10,000 bytes per second take about 100 seconds, so the download is still
    // running during both checks.
    m_server->addFixture("/media/slow.bin", adserver::Fixture{.body = std::string(1'000'000, 's'),
                                                              .throttleBytesPerSecond = 10'000});
    sendFromPage("cacheResource",
                 {{"request_id", "7"}, {"url", m_server->url("/media/slow.bin")}, {"cache_id", "slow"}});
    // The report of the response carries its headers; the download reports nothing more until it ends.
    ASSERT_TRUE(spinUntil([&] {
        auto replies = callsOf("ZEVA_resourceCache");
        return std::any_of(replies.begin(), replies.end(), [](const platform::Value& reply) {
            return reply.isDictionary() && cacheStatusOf(*reply.asDictionary()).contains("headers");
        });
    }));
    auto fileURL = platform::URL::fileURL(m_cacheFolder / DVAResourceCacheFileName("slow")).absoluteString();
    auto check = [&] {
        size_t before = callsOf("ZEVA_resourceCache").size();
        sendFromPage("resourceStatusCheck",
                     {{"request_id", "8"}, {"fileurl", fileURL}, {"cache_id", "asked"}});
        return cacheStatusOf(nextReply("ZEVA_resourceCache", before));
    };
    auto running = check();
    // A running download answers with its own cache ID "slow", not the "asked" ID of the check.
    EXPECT_EQ(running.valueForKey("status").stringValue(), "running");
    EXPECT_EQ(running.valueForKey("cache_id").stringValue(), "slow");

    size_t before = callsOf("ZEVA_resourceCache").size();
    // Removal stops the download, which then reports its own end as "failed" with the deletion
    // error.
    sendFromPage("removeResource", {{"fileurl", fileURL}});
    auto removed = nextReply("ZEVA_resourceCache", before);
    EXPECT_EQ(cacheStatusOf(removed).valueForKey("status").stringValue(), "failed");
    EXPECT_EQ(removed.valueForKey("error").stringValue(), "Delete cached resource.");
    EXPECT_FALSE(std::filesystem::exists(m_cacheFolder / DVAResourceCacheFileName("slow")));
    // Once the download is gone, the check answers for itself: "failed" under "asked".
    auto missing = check();
    EXPECT_EQ(missing.valueForKey("status").stringValue(), "failed");
    EXPECT_EQ(missing.valueForKey("cache_id").stringValue(), "asked");
}

// The page cannot have more downloads running than the cap: the one over it hears at once that it failed.
TEST_F(DVASDKCoreDMSGHandlerTest, CacheRequestsOverTheCapAreAnsweredAsFailed)
{
    // A hanging response keeps each download from ending, so all of them count against the cap.
    m_server->addFixture("/media/hang.bin", adserver::Fixture{.failure = adserver::FixtureFailure::Hang});
    for (size_t index = 0; index < DVASDKCoreDMSGHandler::kMaximumResourceCaches; ++index) {
        auto id = std::to_string(index);
        sendFromPage("cacheResource",
                     {{"request_id", id}, {"url", m_server->url("/media/hang.bin")}, {"cache_id", id}});
    }
    // Each download has told the page it started (the server may see only some of them: the session limits
    // connections to one host).
    ASSERT_TRUE(spinUntil([&] {
        // Equality, not at-least: each request must produce exactly one start report.
        return callsOf("ZEVA_resourceCache").size() == DVASDKCoreDMSGHandler::kMaximumResourceCaches;
    }));
    size_t before = callsOf("ZEVA_resourceCache").size();
    // The request over the cap is answered at once, with a "cache" object holding only "cache_id"
    // and "status".
    sendFromPage("cacheResource",
                 {{"request_id", "over"}, {"url", m_server->url("/media/hang.bin")}, {"cache_id", "over"}});
    auto reply = nextReply("ZEVA_resourceCache", before);
    EXPECT_EQ(cacheStatusOf(reply),
              platform::Value(platform::Dictionary{{"cache_id", "over"}, {"status", "failed"}}));
    EXPECT_EQ(reply.valueForKey("error").stringValue(), "Too many resources caching at once.");
    // The first download already has its file while its response hangs; the refused one never got
    // one.
    EXPECT_TRUE(std::filesystem::exists(m_cacheFolder / DVAResourceCacheFileName("0")));
    EXPECT_FALSE(std::filesystem::exists(m_cacheFolder / DVAResourceCacheFileName("over")));
}

// A fetch whose start was refused is not left registered: the page may ask again under its ID.
TEST_F(DVASDKCoreDMSGHandlerTest, AFetchRefusedAtItsStartCanBeAskedForAgainUnderItsID)
{
    // Both attempts use the same ID "f-1", and each must get its own answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        size_t before = callsOf("ZEVA_ReceiveMessage").size();
        // The request is a JSON string whose file URL the handler refuses to fetch.
        sendFromPage("fetchHttpRequest",
                     {{"http_request", R"({"http_request_id":"f-1","url":"file:///etc/passwd"})"}});
        ASSERT_TRUE(spinUntil([&] { return callsOf("ZEVA_ReceiveMessage").size() > before; }));
    }
    auto calls = pageCalls();
    std::erase_if(calls, [](const PageCall& call) { return call.name != "ZEVA_ReceiveMessage"; });
    // Two answers in all, one per attempt.
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        ASSERT_EQ(call.arguments.size(), 2u);
        // The message name comes first and the reply dictionary second; "success" is the string
        // "false", not a boolean.
        EXPECT_EQ(call.arguments[0], platform::Value("fetchHttpRequestCompleted"));
        const auto& reply = *call.arguments[1].asDictionary();
        EXPECT_EQ(reply.valueForKey("success"), platform::Value("false"));
        EXPECT_EQ(reply.valueForKey("reason"),
                  platform::Value("Invalid URL (file:///etc/passwd) requested for fetching"));
    }
}

} // namespace
} // namespace ads
