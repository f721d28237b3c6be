/*
 * Tests DVAPersistentPinger against a local ad server whose paths answer 200, 204, 404 or 500, or
 * never answer. The tests use a private user-defaults store and a manual clock. Each test gets its
 * own pinger from create(). Helpers ping and spin the main loop until the answer arrives, read and
 * write the retry group directly, and flush the pinger's queue before each check. The cases cover
 * what counts as success, the request sent, the retry store's life cycle, in-flight skipping,
 * group capacity, malformed stores, scheduling and clamped settings.
 */
#include "ads/telemetry/DVAPersistentPinger.h"

#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace ads {
namespace {

using namespace std::chrono_literals;
using adserver::Fixture;
using adserver::FixtureFailure;

constexpr const char* groupKey = "doruva_fp";

class DVAPersistentPingerTest : public testing::Test {
protected:
    DVAPersistentPingerTest()
    {
        // Store edits then land in m_userDefaults; teardown removes it again.
        DVASetUserDefaultsForTesting(&m_userDefaults);
        auto started = adserver::AdServer::start({});
        EXPECT_FALSE(started.isError());
        m_server = started.releaseValue();
        m_server->addFixture("/ok", Fixture{.status = 200});
        m_server->addFixture("/no-content", Fixture{.status = 204});
        m_server->addFixture("/missing", Fixture{.status = 404});
        m_server->addFixture("/broken", Fixture{.status = 500});
        // This path never answers, so a ping to it stays in flight for as long as a test needs.
        m_server->addFixture("/hang", Fixture{.failure = FixtureFailure::Hang});
    }
    ~DVAPersistentPingerTest() override
    {
        // The pinger goes first and the main loop is drained so queued blocks run and find it
        // gone. Only then is the server stopped.
        m_pinger.reset();
        platform::drainMainLoop();
        m_server.reset();
        DVASetUserDefaultsForTesting(nullptr);
    }

    std::string url(std::string_view path) const { return m_server->url(path); }
    size_t requestCount(std::string_view path) const { return m_server->requestsForPath(path).size(); }

    // Runs the main loop (where loads happen) until the pinger's queue and the server are quiet
    // enough for `condition`.
    bool spinUntil(const std::function<bool()>& condition)
    {
        return platform::spinUntil([&] {
            // The empty sync waits for work already queued on the pinger's queue before the
            // condition is read.
            m_pinger->lockQueue()->sync([] {});
            return condition();
        });
    }

    std::optional<bool> pingAndWait(const std::string& urlString)
    {
        std::optional<bool> outcome;
        m_pinger->pingURLString(urlString, platform::DispatchQueue::main().shared_from_this(),
                                [&](bool success) { outcome = success; });
        platform::spinUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    platform::Dictionary group(const std::string& key = groupKey) const
    {
        return m_userDefaults.dictionaryForKey(key).value_or(platform::Dictionary{});
    }
    std::optional<int64_t> retryCount(const std::string& retryURL, const std::string& key = groupKey) const
    {
        auto stored = group(key);
        const auto* entry = stored.get(retryURL);
        if (!entry || !entry->asDictionary())
            return std::nullopt;
        return entry->asDictionary()->valueForKey(DVAPersistentPinger::kRetryCountKey).integerValue();
    }
    void storeEntry(const std::string& retryURL, int64_t count)
    {
        auto stored = group();
        stored.set(retryURL, platform::Dictionary{{DVAPersistentPinger::kRetryCountKey, count}});
        m_userDefaults.setObjectForKey(stored, groupKey);
        // The group list is rewritten to hold just this key, so a pass finds the group.
        m_userDefaults.setObjectForKey(platform::Array{groupKey}, DVAPersistentPinger::kRetryGroupKeysKey);
    }
    void pingWithRetry(const std::string& path, const std::string& retryURL)
    {
        m_pinger->pingWithRetryGroupKeyURLRetryURLString(
            groupKey, platform::URL::parse(url(path)).releaseValue(), retryURL);
    }

    platform::ScopedManualClock m_clock;
    platform::UserDefaults m_userDefaults{std::filesystem::path()};
    std::unique_ptr<adserver::AdServer> m_server;
    // Made when the fixture is built, before a test body changes settings; the clamping test
    // therefore makes its own pinger.
    std::shared_ptr<DVAPersistentPinger> m_pinger = DVAPersistentPinger::create();
};

TEST_F(DVAPersistentPingerTest, SucceedsOnlyOnA2xxResponseAndRefusesWhatIsNotAnHttpURL)
{
    struct Case {
        std::string urlString;
        bool success;
    };
    // 204 succeeds like 200. The last four are refused before any request, so the server sees only
    // four.
    const Case cases[] = {
        {url("/ok"), true},
        {url("/no-content"), true},
        {url("/missing"), false},
        {url("/broken"), false},
        {"", false},
        {"not a url", false},
        {"file:///etc/passwd", false},
        {"data:text/plain,hello", false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(pingAndWait(testCase.urlString), testCase.success) << testCase.urlString;
    EXPECT_EQ(requestCount("/ok"), 1u);
    EXPECT_EQ(m_server->requests().size(), 4u);
}

TEST_F(DVAPersistentPingerTest, SendsAFreshGETWithTheLearnedUserAgentAndNoCookie)
{
    // Reset after the ping so later tests see no learned user agent.
    DVANetwork::sharedInstance().setUserAgentString("TonalTest/1.0");
    ASSERT_EQ(pingAndWait(url("/ok")), true);
    DVANetwork::sharedInstance().setUserAgentString("");
    auto requests = m_server->requestsForPath("/ok");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("User-Agent"), "TonalTest/1.0");
    EXPECT_FALSE(requests[0].header("Cookie"));
}

TEST_F(DVAPersistentPingerTest, KeepsTheRetryURLOfAFailedPingAndDropsThatOfASuccessfulOne)
{
    pingWithRetry("/broken", url("/broken?retry=1"));
    pingWithRetry("/ok", url("/ok?retry=1"));
    ASSERT_TRUE(spinUntil([&] { return requestCount("/broken") == 1 && !retryCount(url("/ok?retry=1")); }));
    // 3 is the default number of tries for a new entry.
    EXPECT_EQ(retryCount(url("/broken?retry=1")), 3);
    EXPECT_EQ(m_userDefaults.arrayForKey(DVAPersistentPinger::kRetryGroupKeysKey), platform::Array{groupKey});
    // The first try uses the URL given; only later passes use the retry URL.
    EXPECT_EQ(m_server->requestsForPath("/broken")[0].query, std::nullopt);
}

TEST_F(DVAPersistentPingerTest, ARetryPassDuringTheFirstPingDoesNotSendItsRetryURLToo)
{
    // The hanging first ping keeps its retry URL marked in flight.
    pingWithRetry("/hang", url("/hang?retry=1"));
    ASSERT_TRUE(spinUntil([&] { return requestCount("/hang") == 1; }));
    ASSERT_EQ(retryCount(url("/hang?retry=1")), 3);

    // A pass is run by hand, waited for, then given the main loop to start any load. No new
    // request is made and the count stays 3.
    m_pinger->lockQueue()->async([pinger = m_pinger] { pinger->pingRetryURLs(); });
    m_pinger->lockQueue()->sync([] {});
    platform::drainMainLoop();
    EXPECT_EQ(requestCount("/hang"), 1u);
    EXPECT_EQ(retryCount(url("/hang?retry=1")), 3);
}

TEST_F(DVAPersistentPingerTest, AFullGroupTakesNoNewRetryURLButStillPingsOnce)
{
    // Ten entries fill the group at the default capacity.
    for (int index = 0; index < 10; ++index)
        storeEntry(url("/broken?n=" + std::to_string(index)), 3);
    storeEntry(url("/broken?n=0"), 1);
    // Storing a URL that is already there keeps its count.
    m_pinger->storeRetryURLString(url("/broken?n=0"), groupKey);
    EXPECT_EQ(retryCount(url("/broken?n=0")), 1);

    // The new retry URL is not stored, yet its first ping is still sent.
    pingWithRetry("/missing", url("/missing?retry=1"));
    ASSERT_TRUE(spinUntil([&] { return requestCount("/missing") == 1; }));
    EXPECT_EQ(group().size(), 10u);
    EXPECT_FALSE(retryCount(url("/missing?retry=1")));
}

TEST_F(DVAPersistentPingerTest, ARetryPassLowersCountsDropsSpentEntriesAndSparesPingsInFlight)
{
    // Expected pass results: count 0 is dropped without a ping; count 1 is pinged and left at 0;
    // count 2 on /ok succeeds and is removed.
    storeEntry(url("/broken?spent"), 0);
    storeEntry(url("/broken?last"), 1);
    storeEntry(url("/ok?retry"), 2);
    // A retry URL whose ping is still under way keeps its count through the pass.
    m_pinger->pingURLString(url("/hang"), nullptr, nullptr);
    ASSERT_TRUE(spinUntil([&] { return requestCount("/hang") == 1; }));
    // Stored after its ping started. In-flight state is matched by URL string, so this entry
    // counts as in flight.
    storeEntry(url("/hang"), 2);
    // An entry of another shape is dropped rather than trusted.
    storeEntry(url("/ok?odd"), 5);
    auto stored = group();
    // A string entry reads as 0 tries, so the pass drops it.
    stored.set(url("/ok?odd"), "three");
    m_userDefaults.setObjectForKey(stored, groupKey);

    m_pinger->lockQueue()->async([pinger = m_pinger] { pinger->pingRetryURLs(); });
    ASSERT_TRUE(spinUntil([&] { return requestCount("/broken") == 1 && !retryCount(url("/ok?retry")); }));
    // The single /ok request came from "/ok?retry"; the odd entry was never sent.
    EXPECT_EQ(requestCount("/ok"), 1u);
    EXPECT_EQ(m_server->requestsForPath("/broken")[0].query, "last");
    EXPECT_FALSE(retryCount(url("/broken?spent")));
    EXPECT_EQ(retryCount(url("/broken?last")), 0);
    EXPECT_EQ(retryCount(url("/hang")), 2);
    EXPECT_FALSE(retryCount(url("/ok?odd")));
    EXPECT_EQ(requestCount("/hang"), 1u);
}

TEST_F(DVAPersistentPingerTest, AStoredGroupListThatIsNotAnArrayDisablesThePass)
{
    storeEntry(url("/ok?retry"), 2);
    // A string in place of the group-key array makes the pass return at once.
    m_userDefaults.setObjectForKey("doruva_fp", DVAPersistentPinger::kRetryGroupKeysKey);
    m_pinger->lockQueue()->async([pinger = m_pinger] { pinger->pingRetryURLs(); });
    // Gives any wrongly started load time to reach the server.
    platform::spinFor(50ms);
    m_pinger->lockQueue()->sync([] {});
    EXPECT_EQ(requestCount("/ok"), 0u);
    EXPECT_EQ(retryCount(url("/ok?retry")), 2);
}

TEST_F(DVAPersistentPingerTest, StartRunsTheFirstPassAfterTheFirstIntervalThenOnePerPingInterval)
{
    DVASetSettingsObject("first_ping_interval", "3");
    DVASetSettingsObject("ping_interval", "60");
    const std::string retryURL = url("/broken?retry");
    storeEntry(retryURL, 3);
    m_pinger->start();
    // A second start must neither make a second scheduler nor add a second early pass.
    m_pinger->start();
    ASSERT_TRUE(spinUntil([&] { return m_pinger->scheduler() && m_pinger->scheduler()->isRunning(); }));
    EXPECT_DOUBLE_EQ(m_pinger->scheduler()->interval(), 60);

    // Each pass waits for the previous ping's answer: a ping still in flight is skipped.
    auto passed = [&](size_t pings) {
        return spinUntil(
            [&] { return requestCount("/broken") == pings && !m_pinger->isPingInFlight(retryURL); });
    };
    // The early pass at 3 seconds uses try 1 (3 to 2), the pass at 60 seconds uses try 2, and the
    // pass at 120 seconds uses try 3, leaving 0.
    m_clock.advance(2s);
    ASSERT_TRUE(passed(0));
    m_clock.advance(1s);
    ASSERT_TRUE(passed(1));
    m_clock.advance(57s);
    ASSERT_TRUE(passed(2));
    m_clock.advance(60s);
    ASSERT_TRUE(passed(3));
    // Three tries spent: the next pass drops the entry without a ping.
    m_clock.advance(60s);
    ASSERT_TRUE(spinUntil([&] { return !retryCount(retryURL); }));
    EXPECT_EQ(requestCount("/broken"), 3u);
}

TEST_F(DVAPersistentPingerTest, ServerSuppliedIntervalsAndCountsAreClamped)
{
    DVASetSettingsObject("ping_interval", "0");
    // Negative counts clamp to 0, and a ping_interval of "0" falls back to 60 seconds.
    DVASetSettingsObject("maximum_retry_url_count", -4);
    DVASetSettingsObject("url_time_to_live", -1);
    auto pinger = DVAPersistentPinger::create();
    EXPECT_EQ(pinger->maximumRetryURLCount(), 0);
    EXPECT_EQ(pinger->URLRetryCount(), 0);
    pinger->start();
    ASSERT_TRUE(platform::spinUntil([&] { return pinger->scheduler() && pinger->scheduler()->isRunning(); }));
    EXPECT_DOUBLE_EQ(pinger->scheduler()->interval(), 60);
}

} // namespace
} // namespace ads
