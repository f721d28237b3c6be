/*
 * Exercises DVAResourceCache, which downloads into a file that readers can query by byte range
 * while the download is still running. It checks the delegate calls and update notifications, how
 * headers give the type and length, size caps, failures that delete the file, two caches sharing
 * one cache ID, and caches built from an already complete file. Bodies come either from a
 * throttled local ad server driven by a manual clock, or from BlockProtocol, which hands over
 * fixed headers and blocks inside its start call. The fixture gives each process its own cache
 * folder and removes it afterwards. Most tests start a cache through download(), which records the
 * delegate calls and spins until the download succeeds or fails.
 */
#include "ads/telemetry/DVAResourceCache.h"

#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/foundation/FifoForTesting.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/net/URLProtocol.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

platform::URLRequest requestFor(std::string_view url)
{
    // The parsed URL is unwrapped with value(), so every URL given here must be one the parser
    // accepts.
    return platform::URLRequest(platform::URL::parse(url).value());
}

// A body whose every byte tells its offset apart from its neighbours', so a range read from the wrong
// place shows.
std::string patternedBody(std::size_t length)
{
    std::string body(length, '\0');
    for (std::size_t index = 0; index < length; ++index)
        body[index] = static_cast<char>((index * 7 + index / 251) & 0xff);
    return body;
}

using platform::values_for_testing::text;

// Records delegate calls in order as short words, except data calls, which are only counted. ended
// turns true on success or on failure, and that is the flag the tests spin on.
class RecordingDelegate : public DVAResourceCacheDelegate {
public:
    void resourceCacheDidStartCaching(DVAResourceCache&) override { notices.push_back("start"); }
    void resourceCacheDidReceiveResponse(DVAResourceCache&) override { notices.push_back("response"); }
    void resourceCacheDidReceiveData(DVAResourceCache&) override { ++dataNotices; }
    void resourceCacheDidSucceedCaching(DVAResourceCache&) override
    {
        notices.push_back("succeed");
        ended = true;
    }
    void resourceCacheDidFailCachingWithError(DVAResourceCache&, const platform::Error& failure) override
    {
        notices.push_back("fail");
        error = failure;
        ended = true;
    }

    std::vector<std::string> notices;
    int dataNotices{0};
    bool ended{false};
    // Set only by the failure call, so it stays empty after a success.
    std::optional<platform::Error> error;
};

// Answers "test-cache:" requests with fixed headers and the body in the blocks given, so a test
// decides exactly what arrives, block by block.
class BlockProtocol : public platform::URLProtocol {
public:
    // Set by each test before a cache starts. They are read again on every load, so a loop can
    // change them between cases.
    platform::HTTPHeaderFields headers;
    std::vector<std::string> blocks;

    bool canHandle(const platform::URLRequest& request) const override
    {
        return request.url().scheme() == "test-cache";
    }
    // Sends the response, every block and the finish before it returns, with status 200 whatever
    // the headers say. It returns no load object, so there is nothing to cancel.
    std::unique_ptr<platform::URLProtocolLoad> startLoading(const platform::URLRequest& request,
                                                            platform::URLProtocolClient client) override
    {
        client.didReceiveResponse(platform::HTTPURLResponse(request.url(), 200, headers));
        for (const auto& block : blocks)
            client.didLoadData(std::span(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
        client.didFinishLoading();
        return nullptr;
    }
};

class DVAResourceCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folders.
        auto folder = DVACacheDirectoryURL("resource-cache-test-" + std::to_string(::getpid()));
        // An assertion failure in SetUp ends the test before the protocol is registered.
        ASSERT_FALSE(folder.isError());
        m_folder = *folder;
        // Registered per test, so a test's "test-cache:" URLs reach this fixture's headers and
        // blocks.
        platform::URLProtocol::registerProtocol(m_protocol);
    }
    void TearDown() override
    {
        platform::URLProtocol::unregisterProtocol(m_protocol);
        std::error_code ignored;
        // Errors are ignored, so a folder that is already gone does not fail teardown.
        std::filesystem::remove_all(m_folder, ignored);
    }

    adserver::AdServer& server()
    {
        // The server starts on first use and is kept for the rest of the test, so tests that only
        // use BlockProtocol never start one.
        if (!m_server)
            m_server = adserver::AdServer::start({}).releaseValue();
        return *m_server;
    }

    // Starts the cache with a recording delegate and waits for its end.
    std::shared_ptr<RecordingDelegate> download(DVAResourceCache& cache)
    {
        auto delegate = std::make_shared<RecordingDelegate>();
        cache.setDelegate(delegate);
        cache.start();
        // EXPECT rather than ASSERT, so the caller still gets the delegate and can check what was
        // recorded.
        EXPECT_TRUE(platform::spinUntil([&] { return delegate->ended; }));
        return delegate;
    }

    std::filesystem::path m_folder;
    std::shared_ptr<BlockProtocol> m_protocol = std::make_shared<BlockProtocol>();
    std::unique_ptr<adserver::AdServer> m_server;
};

// The manual clock drives the server's throttle. Each 100 ms step releases about 200 KB. After
// each step the test waits for the cache to grow, then reads across the end of what it holds.
TEST_F(DVAResourceCacheTest, ATenMegabyteDownloadIsReadByRangesWhileItLoads)
{
    // Time stands still until the loop advances it, so the throttled server sends nothing between
    // steps.
    platform::ScopedManualClock clock;
    auto body = patternedBody(10 * 1024 * 1024);
    // 2 MB a second: the server sends a fifth of a megabyte every 100 ms of the manual clock.
    server().addFixture("/video.bin", {.body = body, .throttleBytesPerSecond = 2 * 1024 * 1024});
    auto cache = DVAResourceCache::create(requestFor(server().url("/video.bin")), m_folder / "video",
                                          DVARemoveFileOnDealloc::Yes);
    int updates = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        kDVAResourceCacheDidUpdateCacheNotification, cache.get(),
        [&](const platform::Notification&) { ++updates; });
    auto delegate = std::make_shared<RecordingDelegate>();
    cache->setDelegate(delegate);
    cache->start();
    // The server's throttle counts from the request's arrival.
    ASSERT_TRUE(platform::spinUntil([&] { return !server().requestsForPath("/video.bin").empty(); }));

    std::int64_t held = 0;
    int readsWhileLoading = 0;
    // 10 MB at 2 MB a second is about 50 steps of 100 ms, well over the 10 reads required below.
    while (!delegate->ended) {
        clock.advance(100ms);
        ASSERT_TRUE(
            platform::spinUntil([&] { return cache->cachedContentSize() > held || delegate->ended; }));
        held = cache->cachedContentSize();
        if (delegate->ended)
            break;
        EXPECT_EQ(cache->contentLength(), static_cast<std::int64_t>(body.size()));
        // The newest bytes, across the end of what is held: the answer stops there.
        auto location = static_cast<std::uint64_t>(held) - 1000;
        // Starts 1000 bytes before the held end and asks for 5000. Only the 1000 held bytes come
        // back, and they are compared with the same offsets of the body.
        auto tail = cache->dataWithRange(location, 5000);
        ASSERT_FALSE(tail.isError());
        ASSERT_TRUE(tail->has_value());
        EXPECT_EQ(text(**tail), body.substr(location, 1000));
        // The whole held prefix, through its last byte, must be servable with no wait at all.
        EXPECT_TRUE(DVAResourceCacheCanServeRange(cache.get(), 0, held - 1, 0));
        ++readsWhileLoading;
    }
    EXPECT_GT(readsWhileLoading, 10);
    // Exactly one start, one response and one success; data calls are counted apart.
    EXPECT_EQ(delegate->notices, (std::vector<std::string>{"start", "response", "succeed"}));
    EXPECT_GT(updates, 10);
    // One update for each block written and one for the end.
    EXPECT_EQ(delegate->dataNotices + 1, updates);
    EXPECT_TRUE(cache->valid());
    EXPECT_EQ(cache->contentType(), "application/octet-stream");
    // After a success, this cache reports -1 for its speed.
    EXPECT_EQ(cache->networkSpeedInBytesPerSecond(), -1.0);
    auto whole = cache->dataWithRange(0, body.size());
    ASSERT_FALSE(whole.isError());
    // EXPECT_EQ would print both 10 MB strings on a mismatch; this form prints neither.
    EXPECT_TRUE(text(**whole) == body);
}

// DVAResourceCacheCanServeRange takes a start offset, an inclusive last byte and a longest wait in
// seconds. The cases trace how the held bytes and the measured speed decide the answer.
TEST_F(DVAResourceCacheTest, CanServeARangeHeldOrDueWithinTheWait)
{
    platform::ScopedManualClock clock;
    // 10 000 bytes a second, 1 000 every 100 ms.
    server().addFixture("/slow.bin", {.body = patternedBody(100'000), .throttleBytesPerSecond = 10'000});
    auto running = DVAResourceCache::create(requestFor(server().url("/slow.bin")), m_folder / "slow",
                                            DVARemoveFileOnDealloc::Yes);
    auto delegate = std::make_shared<RecordingDelegate>();
    running->setDelegate(delegate);
    // Before start the answer is false, even with a wait of 100.
    EXPECT_FALSE(DVAResourceCacheCanServeRange(running.get(), 0, 0, 100)) << "not started";
    running->start();
    ASSERT_TRUE(platform::spinUntil([&] { return !server().requestsForPath("/slow.bin").empty(); }));
    // In flight but with no speed measured yet, the whole 100 000-byte range counts as servable
    // with no wait.
    EXPECT_TRUE(DVAResourceCacheCanServeRange(running.get(), 0, 99'999, 0)) << "speed not yet measured";
    clock.advance(100ms);
    // One 100 ms step releases exactly 1000 bytes at this throttle.
    ASSERT_TRUE(platform::spinUntil([&] { return running->cachedContentSize() == 1000; }));
    // 1 000 bytes in 0.1 s: 10 000 bytes a second.
    EXPECT_NEAR(running->networkSpeedInBytesPerSecond(), 10'000, 0.01);

    struct Case {
        const char* name;
        std::int64_t startOffset;
        std::int64_t lastByte;
        double maximumWait;
        bool canServe;
    };
    // The cases count the bytes needed as last byte minus start offset plus one. So 500 to 1499
    // needs 1000, which are held, while 500 to 499 needs none and is refused. 0 to 5999 needs
    // 6000, so 5000 are missing.
    const Case cases[] = {
        {"held", 0, 999, 0, true},
        {"held past the file's start", 500, 1499, 0, true},
        {"the last byte before the start", 500, 499, 100, false},
        // 5 000 bytes are missing: half a second at the measured speed.
        {"due in time", 0, 5999, 0.51, true},
        {"due too late", 0, 5999, 0.49, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DVAResourceCacheCanServeRange(running.get(), testCase.startOffset, testCase.lastByte,
                                                testCase.maximumWait),
                  testCase.canServe);
    }
    // A null cache is never servable.
    EXPECT_FALSE(DVAResourceCacheCanServeRange(nullptr, 0, 0, 100));

    running->cancelWithError(DVARequestErrorWithDescription(kDVAErrorInternalError, "stop"));
    ASSERT_TRUE(platform::spinUntil([&] { return delegate->ended; }));
    // After a cancel with an error, the cache is invalid and refuses every range.
    EXPECT_FALSE(DVAResourceCacheCanServeRange(running.get(), 0, 0, 100)) << "invalid";

    auto body = patternedBody(2000);
    // The file holds 2000 bytes, but the completed cache below is told the content length is 4000.
    std::ofstream(m_folder / "done", std::ios::binary) << body;
    auto done = DVAResourceCache::createCompleted(requestFor("https://a.test/done"), m_folder / "done",
                                                  "video/mp4", 4000, DVARemoveFileOnDealloc::No);
    // 2000 to 3999 needs 2000 bytes, what the file holds. The next check needs 2001, and a
    // completed cache waits for no more.
    EXPECT_TRUE(DVAResourceCacheCanServeRange(done.get(), 2000, 3999, 0));
    EXPECT_FALSE(DVAResourceCacheCanServeRange(done.get(), 0, 2000, 100)) << "completed, never more";
}

TEST_F(DVAResourceCacheTest, TheHeadersGiveTheContentTypeAndLength)
{
    struct Case {
        const char* name;
        platform::HTTPHeaderFields headers;
        std::int64_t contentLength;
        std::optional<std::string> contentType;
    };
    // Content-Range gives last minus first plus one, ignoring the total after the slash, letter
    // case and extra spaces. So 100-199 gives 100, 5-5 gives 1 and a backward 9-5 gives 0. When
    // present, Content-Length wins over the range. A Content-Length that is not a number, or is
    // negative, gives 0.
    const Case cases[] = {
        {"a range without a length", {{"Content-Range", "bytes 100-199/1000"}}, 100, std::nullopt},
        {"a range in other case and spacing", {{"Content-Range", "BYTES   5-5/*"}}, 1, std::nullopt},
        {"a backward range", {{"Content-Range", "bytes 9-5/10"}}, 0, std::nullopt},
        {"the length first", {{"Content-Length", "42"}, {"Content-Range", "bytes 0-9/10"}}, 42, std::nullopt},
        {"a length that is not a number", {{"Content-Length", "many"}}, 0, std::nullopt},
        {"a negative length", {{"Content-Length", "-5"}}, 0, std::nullopt},
        {"a type", {{"Content-Type", "video/mp4"}}, 0, "video/mp4"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_protocol->headers = testCase.headers;
        // Three bytes in every case, whatever the headers claim. The held size is always 3 and
        // never follows the content length.
        m_protocol->blocks = {"abc"};
        // The same path each round. Each cache removes its file when it is destroyed at the end of
        // its iteration.
        auto cache = DVAResourceCache::create(requestFor("test-cache://host/file"), m_folder / "headers",
                                              DVARemoveFileOnDealloc::Yes);
        auto delegate = download(*cache);
        EXPECT_EQ(delegate->notices, (std::vector<std::string>{"start", "response", "succeed"}));
        EXPECT_EQ(cache->contentLength(), testCase.contentLength);
        EXPECT_EQ(cache->contentType(), testCase.contentType);
        EXPECT_TRUE(cache->responseHeadersReceived());
        EXPECT_EQ(cache->cachedContentSize(), 3);
    }
}

TEST_F(DVAResourceCacheTest, AnHTTPErrorFailsTheDownloadAndDeletesTheFile)
{
    server().addFixture("/gone", {.status = 404, .body = "not here"});
    // The redirect answers with its own header before sending the load on to the 404, so both
    // responses' headers are seen.
    server().addFixture("/moved", {.headers = {{"X-Hop", "first"}}, .redirectLocation = "{{base}}/gone"});
    auto path = m_folder / "gone";
    // What the file held before is not kept either.
    std::ofstream(path) << "stale";
    auto cache =
        DVAResourceCache::create(requestFor(server().url("/moved")), path, DVARemoveFileOnDealloc::No);
    auto delegate = download(*cache);
    // A failed status gives no "response" notice, only the start and the failure.
    EXPECT_EQ(delegate->notices, (std::vector<std::string>{"start", "fail"}));
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->domain(), kDVAErrorDomain);
    EXPECT_EQ(delegate->error->code(), kDVAErrorNetworkError);
    EXPECT_EQ(delegate->error->localizedDescription(), "Invalid response received.");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(cache->valid());
    EXPECT_TRUE(cache->completed());
    // The redirect's headers and the error page's are both kept.
    EXPECT_EQ(cache->responseHeaders().get("X-Hop"), "first");
    // 8 is the length of the 404's "not here" body.
    EXPECT_EQ(cache->contentLength(), 8);
    // What was held is gone with the file.
    EXPECT_TRUE(cache->dataWithRange(0, 1).value().has_value() == false);
}

TEST_F(DVAResourceCacheTest, EveryDownloadStopsAtItsCap)
{
    struct Case {
        const char* name;
        std::int64_t maxBytes;
        std::optional<std::uint64_t> requestMaximum;
        bool succeeds;
        std::int64_t held;
    };
    const Case cases[] = {
        // The soft cap ends a download once it is reached, with the block that reached it.
        {"reached by the second block", 1000, std::nullopt, true, 1200},
        {"reached exactly", 600, std::nullopt, true, 600},
        {"no cap", -1, std::nullopt, true, 1800},
        // A body larger than the request allows is a failure.
        {"more than the request allows", -1, 1000, false, 0},
    };
    // Three blocks of 600, 1800 bytes in all. With a cap of 1000, the first block's 600 is below
    // it and the second's 1200 reaches it, so 1200 are kept. With a cap of 600, the first block
    // already reaches it.
    m_protocol->blocks = {std::string(600, 'a'), std::string(600, 'b'), std::string(600, 'c')};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto request = requestFor("test-cache://host/capped");
        request.setMaximumResponseSize(testCase.requestMaximum);
        auto path = m_folder / "capped";
        auto cache = DVAResourceCache::create(request, path, DVARemoveFileOnDealloc::Yes);
        cache->setMaxBytes(testCase.maxBytes);
        auto delegate = download(*cache);
        EXPECT_EQ(delegate->notices.back(), testCase.succeeds ? "succeed" : "fail");
        EXPECT_EQ(cache->valid(), testCase.succeeds);
        // The cache is still alive here, so a missing file on failure is the failure's doing, not
        // removal on dealloc.
        EXPECT_EQ(std::filesystem::exists(path), testCase.succeeds);
        if (testCase.succeeds) {
            EXPECT_EQ(cache->cachedContentSize(), testCase.held);
            EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(testCase.held));
        }
    }
}

TEST_F(DVAResourceCacheTest, AFullDiskFailsTheDownloadAndDeletesThePartialFile)
{
    // The file-size limit stands in for a full disk: past it, writes fail as they would there.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // 1000 bytes: the first 600-byte block fits, and the second would pass the limit.
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    m_protocol->blocks = {std::string(600, 'a'), std::string(600, 'b'), std::string(600, 'c')};
    auto path = m_folder / "full";
    auto cache =
        DVAResourceCache::create(requestFor("test-cache://host/full"), path, DVARemoveFileOnDealloc::No);
    auto delegate = download(*cache);

    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code(), kDVAErrorInternalError);
    // rfind from position 0 returning 0 is a prefix check; the error text may go on past the path.
    EXPECT_EQ(delegate->error->localizedDescription().rfind(
                  "Exception when writing data to file " + path.string(), 0),
              0u)
        << delegate->error->localizedDescription();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(cache->valid());
    // The block written before the failure went with the file: a reader gets nothing, not a read error
    // it would take for a broken disk rather than a download to replace.
    EXPECT_EQ(cache->cachedContentSize(), 600);
    auto held = cache->dataWithRange(0, 600);
    ASSERT_FALSE(held.isError()) << held.error().localizedDescription();
    // No error, and an empty optional: no data.
    EXPECT_FALSE(held.value());
}

// A FIFO where the download's file belongs (a damaged cache folder) fails the download at once and is left
// alone: opening it for writing would wait for a reader, holding the cache's queue and every reader of
// the cache with it.
TEST_F(DVAResourceCacheTest, AFifoInPlaceOfTheFileFailsTheDownloadWithoutWaiting)
{
    m_protocol->blocks = {"video bytes"};
    auto path = m_folder / "fifo";
    ASSERT_TRUE(platform::makeFifoForTesting(path));
    auto cache =
        DVAResourceCache::create(requestFor("test-cache://host/fifo"), path, DVARemoveFileOnDealloc::No);
    auto delegate = std::make_shared<RecordingDelegate>();
    cache->setDelegate(delegate);
    // The start runs on the cache's queue, and a read of the cache waits for it.
    EXPECT_TRUE(platform::returnsWithoutWaitingOnFifo(path, [&] {
        cache->start();
        EXPECT_FALSE(cache->valid());
    }));
    ASSERT_TRUE(platform::spinUntil([&] { return delegate->ended; }));
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code(), kDVAErrorInternalError);
    // The FIFO is neither removed nor replaced.
    EXPECT_TRUE(std::filesystem::is_fifo(path)) << "left where it is";
}

TEST_F(DVAResourceCacheTest, TwoCachesNeverWriteOneFileAtOnce)
{
    // The hanging fixture keeps the first download running for as long as the test needs.
    server().addFixture("/forever", {.failure = adserver::FixtureFailure::Hang});
    auto first =
        DVAResourceCache::createWithURLRequestCacheID(requestFor(server().url("/forever")), "shared");
    auto second =
        DVAResourceCache::createWithURLRequestCacheID(requestFor("test-cache://host/other"), "shared");
    ASSERT_FALSE(first.isError());
    ASSERT_FALSE(second.isError());
    // Both caches come from one ID, so they map to one file even though their URLs differ.
    EXPECT_EQ((*first)->fileURL(), (*second)->fileURL()) << "one cache ID, one file";
    EXPECT_EQ((*first)->fileURL().filename(), DVAResourceCacheFileName("shared"));

    auto firstDelegate = std::make_shared<RecordingDelegate>();
    (*first)->setDelegate(firstDelegate);
    (*first)->start();
    // The first notice means the start has run, so the first cache is now the running one for its
    // file.
    ASSERT_TRUE(platform::spinUntil([&] { return !firstDelegate->notices.empty(); }));
    EXPECT_EQ(DVAResourceCache::runningCacheForFile((*first)->fileURL()), *first);

    m_protocol->blocks = {"intruder"};
    // The second cache starts while the first holds the file and fails, rather than writing
    // "intruder" into it.
    auto secondDelegate = download(**second);
    ASSERT_TRUE(secondDelegate->error);
    EXPECT_EQ(secondDelegate->error->code(), kDVAErrorInternalError);
    // The running download's file stays, untouched.
    EXPECT_TRUE(std::filesystem::exists((*first)->fileURL()));
    // Zero bytes: nothing came from the hanging server, and nothing from the refused second cache.
    EXPECT_EQ(std::filesystem::file_size((*first)->fileURL()), 0u);
    EXPECT_EQ(DVAResourceCache::runningCacheForFile((*first)->fileURL()), *first);

    (*first)->cancelWithError(std::nullopt);
    ASSERT_TRUE(platform::spinUntil([&] { return firstDelegate->ended; }));
    EXPECT_EQ(firstDelegate->notices.back(), "succeed");
    // Once ended, the cache is no longer listed as running for the file.
    EXPECT_EQ(DVAResourceCache::runningCacheForFile((*first)->fileURL()), nullptr);
    // This cache was not given a path in m_folder, so teardown would not remove its file.
    std::filesystem::remove((*first)->fileURL());
}

TEST_F(DVAResourceCacheTest, AnEmptyCacheIDIsRefused)
{
    auto cache = DVAResourceCache::createWithURLRequestCacheID(requestFor("https://a.test/x"), "");
    ASSERT_TRUE(cache.isError());
    EXPECT_EQ(cache.error().code(), kDVAErrorInternalError);
    // Stable across launches: worked out by hand from the 64-bit FNV-1a constants.
    EXPECT_EQ(DVAResourceCacheFileName(""), "cbf29ce484222325.dcache");
}

TEST_F(DVAResourceCacheTest, ACompletedCacheServesItsFileAndNeverDownloads)
{
    auto path = m_folder / "finished";
    // Ten bytes, matching the length given to createCompleted below.
    std::ofstream(path, std::ios::binary) << "0123456789";
    server().addFixture("/finished", {.body = "never fetched"});
    {
        auto cache = DVAResourceCache::createCompleted(requestFor(server().url("/finished")), path,
                                                       "text/plain", 10, DVARemoveFileOnDealloc::Yes);
        // Starting a completed cache marks it started without a request, as the empty request list
        // at the end shows.
        cache->start();
        EXPECT_TRUE(cache->started());
        EXPECT_TRUE(cache->completed());
        EXPECT_TRUE(cache->valid());
        EXPECT_EQ(cache->cachedContentSize(), 10);

        struct Case {
            std::uint64_t location;
            std::uint64_t length;
            std::optional<std::string> data;
        };
        // A length running past the held bytes is cut at 10, so 8 for 100 gives "89". The largest
        // 64-bit length from 0 still gives the whole file rather than failing.
        const Case cases[] = {
            {0, 4, "0123"},
            {8, 100, "89"},
            {0, std::numeric_limits<std::uint64_t>::max(), "0123456789"},
            // At the bytes held, or asking for none: nothing, and no error.
            {10, 1, std::nullopt},
            {3, 0, std::nullopt},
        };
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::to_string(testCase.location) + "+" + std::to_string(testCase.length));
            auto data = cache->dataWithRange(testCase.location, testCase.length);
            ASSERT_FALSE(data.isError());
            EXPECT_EQ(data->has_value() ? std::optional(text(**data)) : std::nullopt, testCase.data);
        }
        // Gives any stray request time to reach the server before the check below.
        platform::spinFor(5ms);
    }
    EXPECT_TRUE(server().requestsForPath("/finished").empty());
    EXPECT_FALSE(std::filesystem::exists(path)) << "removed with the cache";
}

} // namespace
} // namespace ads
