/*
 * Checks the process-wide memory cache directly (keying, expiry, least-recently-used eviction),
 * then drives real loads against a local ad server to check, for each outcome, the exact order of
 * delegate notices. Further tests cover a refused second start, stop, answers from the cache, and
 * the thread and network log of the asynchronous send. RecordingConnectionDelegate turns each
 * notice into one text line so a test can compare a load's whole sequence at once. The memory
 * cache outlives any connection, so the cache tests and the fixture clear it before they store or
 * load anything.
 */
#include "ads/telemetry/DVAURLConnection.h"

#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVANetworkLogger.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/MainThread.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace ads {
namespace {

using adserver::Fixture;
using adserver::FixtureFailure;

// Parses a URL the test itself writes, calling value() with no check, so a malformed literal fails
// the test there.
platform::URL urlFrom(std::string_view text)
{
    return platform::URL::parse(text).value();
}

// A plain 200 text/html response, enough for a cache entry that no load produced.
platform::HTTPURLResponse responseFor(std::string_view url)
{
    return platform::HTTPURLResponse(urlFrom(url), 200, {{"Content-Type", "text/html"}});
}

// Puts an entry into the shared cache under the key a connection would compute for the URL, with
// no load. The entry's destination URL is the URL itself.
void storeEntry(std::string_view url, platform::Date expirationDate, std::string_view body = "cached")
{
    DVAURLConnection::memoryCache().setObjectForKey(
        std::make_shared<const DVACachedURLResponse>(DVACachedURLResponse{
            responseFor(url), platform::Data(body.begin(), body.end()), expirationDate, urlFrom(url)}),
        DVAURLConnection::cacheKeyForURL(urlFrom(url)));
}

// Writes every notice down as one line, so a test compares the whole story of a load.
class RecordingConnectionDelegate : public DVAURLConnectionDelegate {
public:
    std::vector<std::string> notices;
    bool acceptsCache{false};
    // Returned as it is from the redirect question: nothing lets the redirect go on, an error
    // refuses it.
    std::optional<platform::Error> redirectRefusal;
    // Set by finish or failure, the two notices that end a load; load() spins the main loop until
    // it is true.
    bool ended{false};

    std::optional<platform::Error> connectionShouldRedirectToURL(DVAURLConnection&,
                                                                 const platform::URL& url) override
    {
        notices.push_back("shouldRedirect " + url.path());
        return redirectRefusal;
    }
    void connectionWillPerformRedirect(DVAURLConnection&, const DVAURLConnectionRedirect& redirect) override
    {
        notices.push_back("willRedirect " + std::to_string(redirect.response.statusCode()) + " " +
                          redirect.request.url().path());
    }
    bool connectionLoadShouldUseCacheForResponse(DVAURLConnection&, const platform::HTTPURLResponse&) override
    {
        notices.push_back("shouldUseCache");
        return acceptsCache;
    }
    void connectionLoadDidReceiveCachedResponse(DVAURLConnection&, const platform::HTTPURLResponse&) override
    {
        notices.push_back("cachedResponse");
    }
    void connectionLoadDidFinishBaseURL(DVAURLConnection&, const std::optional<std::string>& body,
                                        const std::optional<platform::URL>& baseURL) override
    {
        // "<not utf-8>" marks a body that was not valid UTF-8, and "-" marks a missing base URL.
        notices.push_back("finish " + body.value_or("<not utf-8>") + " " + (baseURL ? baseURL->path() : "-"));
        ended = true;
    }
    void connectionLoadDidFailHttpStatusCode(DVAURLConnection&, const std::optional<platform::Error>& error,
                                             int64_t status) override
    {
        notices.push_back("fail " + (error ? error->localizedDescription() : "-") + " " +
                          std::to_string(status));
        ended = true;
    }
};

// Only host, path and the slotname value make the key: query order, scheme and port do not count
// (the http, port 8080 case shares the key). Without a slot name the whole URL is hashed, so x=1
// and x=2 differ.
TEST(DVAURLConnectionCacheTest, ASlotNameSharesOneEntryAcrossOtherQueryParameters)
{
    struct Case {
        const char* first;
        const char* second;
        bool sameKey;
    };
    const Case cases[] = {
        {"https://a.test/ad?slotname=s1&x=1", "https://a.test/ad?x=2&slotname=s1", true},
        {"https://a.test/ad?slotname=s1", "http://a.test:8080/ad?slotname=s1&correlator=9", true},
        {"https://a.test/ad?slotname=s1", "https://a.test/ad?slotname=s2", false},
        {"https://a.test/ad?slotname=s1", "https://b.test/ad?slotname=s1", false},
        {"https://a.test/ad?slotname=s1", "https://a.test/other?slotname=s1", false},
        {"https://a.test/ad?x=1", "https://a.test/ad?x=2", false},
        {"https://a.test/ad?x=1", "https://a.test/ad?x=1", true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.first) + " / " + testCase.second);
        EXPECT_EQ(DVAURLConnection::cacheKeyForURL(urlFrom(testCase.first)) ==
                      DVAURLConnection::cacheKeyForURL(urlFrom(testCase.second)),
                  testCase.sameKey);
        // 16 bytes is the length of an MD5 digest.
        EXPECT_EQ(DVAURLConnection::cacheKeyForURL(urlFrom(testCase.first)).size(), 16u);
    }
}

// The manual clock holds time still, so "now" is the same instant when the entry is stored and
// when it is looked up.
TEST(DVAURLConnectionCacheTest, AnEntryIsUsedOnlyStrictlyBeforeItExpires)
{
    platform::ScopedManualClock clock;
    double now = platform::Clock::current().wallTimeSeconds();
    struct Case {
        const char* name;
        double expiresIn;
        bool hit;
    };
    // An entry that expires at exactly the current time is already a miss.
    const Case cases[] = {{"past", -1, false}, {"now", 0, false}, {"future", 1, true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DVAURLConnection::clearCache();
        auto url = urlFrom("https://a.test/ad?slotname=s1");
        storeEntry(url.absoluteString(), {now + testCase.expiresIn});
        EXPECT_EQ(DVAURLConnection::cachedResponseForURL(url) != nullptr, testCase.hit);
        // An expired entry is removed on the lookup that finds it.
        EXPECT_EQ(DVAURLConnection::memoryCache().count(), testCase.hit ? 1u : 0u);
    }
}

// The limit is 25 entries, so the 26th store must evict exactly one entry.
TEST(DVAURLConnectionCacheTest, TheTwentySixthEntryEvictsTheLeastRecentlyUsed)
{
    platform::ScopedManualClock clock;
    platform::Date later{platform::Clock::current().wallTimeSeconds() + 60};
    DVAURLConnection::clearCache();
    auto urlNumber = [](int number) { return "https://a.test/ad?n=" + std::to_string(number); };
    // Each URL has no slot name, so each one gets its own key.
    for (int number = 0; number < 25; ++number)
        storeEntry(urlNumber(number), later);
    // Using the oldest entry makes the second one the least recently used.
    ASSERT_NE(DVAURLConnection::cachedResponseForURL(urlFrom(urlNumber(0))), nullptr);
    // Entry 1 is now the least recently used and is the one evicted.
    storeEntry(urlNumber(25), later);

    EXPECT_EQ(DVAURLConnection::memoryCache().count(), 25u);
    EXPECT_NE(DVAURLConnection::cachedResponseForURL(urlFrom(urlNumber(0))), nullptr);
    EXPECT_EQ(DVAURLConnection::cachedResponseForURL(urlFrom(urlNumber(1))), nullptr);
    EXPECT_NE(DVAURLConnection::cachedResponseForURL(urlFrom(urlNumber(25))), nullptr);
}

// The fixture serves each outcome from one local server. Each fixture sends a single request per
// load, so a test can count requests per path.
class DVAURLConnectionTest : public testing::Test {
protected:
    DVAURLConnectionTest()
    {
        // The memory cache is process-wide, so entries from earlier tests would turn loads into
        // cache hits.
        DVAURLConnection::clearCache();
        auto started = adserver::AdServer::start({});
        EXPECT_FALSE(started.isError());
        m_server = started.releaseValue();
        m_server->addFixture("/page", Fixture{.body = "page body"});
        m_server->addFixture("/missing", Fixture{.status = 404, .body = "not here"});
        // Two bytes that are not valid UTF-8, so the delegate gets no body.
        m_server->addFixture("/binary", Fixture{.body = std::string("\xff\xfe", 2)});
        // The server drops the connection, a transport failure with no HTTP response.
        m_server->addFixture("/dropped", Fixture{.failure = FixtureFailure::CloseConnection});
        // The server never answers, so the load stays in progress until it is stopped.
        m_server->addFixture("/hang", Fixture{.failure = FixtureFailure::Hang});
        m_server->addFixture("/hop", Fixture{.redirectLocation = "/page"});
        // max-age gives the response an expiration date, which a store needs.
        m_server->addFixture("/cacheable",
                             Fixture{.headers = {{"Cache-Control", "max-age=600"}}, .body = "fresh"});
        m_server->addFixture("/no-store",
                             Fixture{.headers = {{"Cache-Control", "no-store"}}, .body = "fresh"});
    }
    // The connection is released first, and the main loop is drained so any work already queued
    // for it runs before the server goes away.
    ~DVAURLConnectionTest() override
    {
        m_connection.reset();
        platform::drainMainLoop();
        m_server.reset();
    }

    platform::URLRequest request(std::string_view path) const
    {
        return platform::URLRequest(urlFrom(m_server->url(path)));
    }

    // Starts a load and runs the main loop until it ends.
    std::vector<std::string> load(std::string_view path)
    {
        // One delegate serves every load in a test, so what it holds is reset before each load.
        m_delegate->notices.clear();
        m_delegate->ended = false;
        EXPECT_FALSE(m_connection->startWithRequestURLDelegate(request(path), m_delegate).isError());
        // Notices come on the main thread, so the loop must run for the load to end.
        EXPECT_TRUE(platform::spinUntil([&] { return m_delegate->ended; }));
        // The end notice leaves the connection idle, ready for the next start.
        EXPECT_FALSE(m_connection->isInProgress());
        return m_delegate->notices;
    }

    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server;
    std::shared_ptr<RecordingConnectionDelegate> m_delegate = std::make_shared<RecordingConnectionDelegate>();
    // Built through create() because the constructor needs a private tag and the connection must
    // be shared-owned.
    std::shared_ptr<DVAURLConnection> m_connection = DVAURLConnection::create();
};

TEST_F(DVAURLConnectionTest, ReportsEachOutcomeOfALoad)
{
    struct Case {
        const char* path;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"/page", {"shouldUseCache", "finish page body /page"}},
        // HTTP error statuses are answers, not failures.
        {"/missing", {"shouldUseCache", "finish not here /missing"}},
        {"/binary", {"shouldUseCache", "finish <not utf-8> /binary"}},
        {"/hop",
         {"shouldRedirect /page", "willRedirect 302 /page", "shouldUseCache", "finish page body /page"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        EXPECT_EQ(load(testCase.path), testCase.notices);
        // Once a load has ended, the connection no longer holds a source URL.
        EXPECT_FALSE(m_connection->sourceURL());
    }

    // With no response there is no cache question, and the status is -1.
    auto notices = load("/dropped");
    ASSERT_EQ(notices.size(), 1u);
    // The error text comes from the platform, so only the prefix and the -1 status are checked.
    EXPECT_TRUE(notices[0].starts_with("fail ") && notices[0].ends_with(" -1")) << notices[0];
}

TEST_F(DVAURLConnectionTest, ARefusedRedirectFailsBeforeItIsReportedAndLoadsNothingMore)
{
    m_delegate->redirectRefusal = platform::Error("test", 7, "refused");
    // Expected order: the refusal, then the failure notice, then the willRedirect notice.
    EXPECT_EQ(load("/hop"), (std::vector<std::string>{"shouldRedirect /page", "fail refused -1",
                                                      "willRedirect 302 /page"}));
    // Gives any late notice time to arrive; the count must stay at three.
    platform::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(m_delegate->notices.size(), 3u);
    // The server never saw /page, so the refused redirect was not followed.
    EXPECT_TRUE(m_server->requestsForPath("/page").empty());
}

TEST_F(DVAURLConnectionTest, StartingWhileLoadingIsRefusedAndLeavesTheLoadAlone)
{
    ASSERT_FALSE(m_connection->startWithRequestURLDelegate(request("/page"), m_delegate).isError());
    auto second = m_connection->startWithRequestURLDelegate(request("/missing"), m_delegate);
    ASSERT_TRUE(second.isError());
    // The second start fails with the network error code, its description names the URL still
    // loading, and the first load still finishes normally.
    EXPECT_EQ(second.error().code(), kDVAErrorNetworkError);
    EXPECT_EQ(second.error().localizedDescription(),
              "Ignoring -- Currently loading " + m_server->url("/page"));
    EXPECT_TRUE(platform::spinUntil([&] { return m_delegate->ended; }));
    EXPECT_EQ(m_delegate->notices.back(), "finish page body /page");
}

TEST_F(DVAURLConnectionTest, StoppingALoadSilencesIt)
{
    ASSERT_FALSE(m_connection->startWithRequestURLDelegate(request("/hang"), m_delegate).isError());
    // Waits until the server holds the request, so stop() cancels a task that is really running.
    EXPECT_TRUE(platform::spinUntil([&] { return !m_server->requestsForPath("/hang").empty(); }));
    m_connection->stop();
    EXPECT_FALSE(m_connection->isInProgress());
    // The next load on the same connection is not confused with the cancelled one.
    EXPECT_EQ(load("/page"), (std::vector<std::string>{"shouldUseCache", "finish page body /page"}));
}

// The first load asks about caching, is accepted, and stores the response under the key for
// slotname s, since max-age gives it a lifetime.
TEST_F(DVAURLConnectionTest, AnAcceptedResponseWithALifetimeIsServedFromTheCache)
{
    m_delegate->acceptsCache = true;
    EXPECT_EQ(load("/cacheable?slotname=s&x=1"),
              (std::vector<std::string>{"shouldUseCache", "finish fresh /cacheable"}));
    ASSERT_EQ(m_server->requestsForPath("/cacheable").size(), 1u);

    // Once caching is accepted, a start that finds a fresh entry answers at once, without a load.
    m_delegate->notices.clear();
    // A different query order with the same slot name finds the same entry. Its notices arrive
    // before start returns, so they are checked without spinning the loop.
    ASSERT_FALSE(m_connection->startWithRequestURLDelegate(request("/cacheable?x=2&slotname=s"), m_delegate)
                     .isError());
    EXPECT_EQ(m_delegate->notices, (std::vector<std::string>{"cachedResponse", "finish fresh /cacheable"}));
    EXPECT_FALSE(m_connection->isInProgress());

    // A new connection has not accepted caching yet: it loads, and answers from the cache at the response.
    m_connection = DVAURLConnection::create();
    // The second server request below shows this connection still loaded; the cached answer
    // follows the accepted cache question.
    EXPECT_EQ(load("/cacheable?slotname=s&x=3"),
              (std::vector<std::string>{"shouldUseCache", "cachedResponse", "finish fresh /cacheable"}));
    EXPECT_EQ(m_server->requestsForPath("/cacheable").size(), 2u);
}

TEST_F(DVAURLConnectionTest, OnlyAcceptedResponsesWithALifetimeAreStored)
{
    struct Case {
        const char* path;
        bool accepts;
    };
    // Refused but cacheable, accepted but no-store, accepted with no lifetime: a store needs both
    // acceptance and an expiration date.
    const Case cases[] = {{"/cacheable", false}, {"/no-store", true}, {"/page", true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        m_delegate->acceptsCache = testCase.accepts;
        load(testCase.path);
        // Cases run one after another on one cleared cache, so the count after each case shows
        // that case alone.
        EXPECT_EQ(DVAURLConnection::memoryCache().count(), 0u);
    }
}

TEST_F(DVAURLConnectionTest, TheAsynchronousSendCompletesOnTheMainThreadAndLogsItsTraffic)
{
    // Verbose logging makes the network logger write its lines through the line writer.
    DVAInjectedSettings::sharedInstance().addEntriesFromDictionary(
        platform::Dictionary{{"verbose_logging", true}});
    platform::Mutex mutex;
    std::vector<std::string> lines;
    // Lines may be written from another thread, hence the mutex.
    DVALogger::sharedInstance().setLineWriter([&](const std::string& line) {
        platform::MutexLocker lock(mutex);
        lines.push_back(line);
    });

    std::optional<platform::ErrorOr<platform::URLResponseAndData>> outcome;
    bool onMainThread = false;
    // Content logging level, so the body is logged too; "ping" is the component the request is
    // reported under.
    DVASendAsynchronousURLRequest(request("/page"), DVABodyLoggingLevel::Content, {"ping"}, [&](auto result) {
        onMainThread = platform::isMainThread();
        outcome = std::move(result);
    });
    ASSERT_TRUE(platform::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(onMainThread);
    ASSERT_FALSE(outcome->isError());
    EXPECT_EQ(std::string((*outcome)->data.begin(), (*outcome)->data.end()), "page body");

    // Waits until the network logger has written its lines, so none are missed when the writer is
    // removed next.
    DVANetworkLogger::sharedInstance().waitForLogging();
    // The writer is removed before lines and mutex go out of scope.
    DVALogger::sharedInstance().setLineWriter({});
    std::string text;
    for (const auto& line : lines)
        text += line;
    for (const auto* expected :
         {"onNetworkRequest", "onNetworkResponse", "onNetworkResponseBody", "\"ping\"", "network_request_"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos);
    }
}

// Work that belongs off the main thread (decoding a downloaded image) takes the response on the worker it
// came in on, with nothing queued on the main thread.
TEST_F(DVAURLConnectionTest, AWorkerCompletionTakesTheResponseOffTheMainThread)
{
    // done is atomic because the worker writes it while the main thread polls it. The plain fields
    // are written before done is set, so they are visible once the spin sees it.
    std::atomic<bool> done{false};
    bool onMainThread = true;
    std::string body;
    DVASendAsynchronousURLRequest(
        request("/page"), DVABodyLoggingLevel::None, {},
        [&](auto result) {
            onMainThread = platform::isMainThread();
            if (!result.isError())
                body.assign(result->data.begin(), result->data.end());
            done = true;
        },
        DVACompletionQueue::Worker);
    ASSERT_TRUE(platform::spinUntil([&] { return done.load(); }));
    EXPECT_FALSE(onMainThread);
    EXPECT_EQ(body, "page body");
}

} // namespace
} // namespace ads
