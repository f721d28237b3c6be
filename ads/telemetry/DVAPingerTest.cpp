/*
 * Tests for the pinger's direct and web-view pings and for its retry store. The fixture wires a
 * manual clock, a loopback ad server with one canned answer per path, the user defaults, and a
 * fresh DVAPinger. Tests ping, then spin the main loop until the server or the stored retry
 * entries show the expected result. Retry entries live in user defaults: a group dictionary maps
 * each retry URL to a dictionary holding its count, and kRetryGroupKeysKey lists the group names.
 * The last test starts a helper process, kills it after each step, and checks that the store on
 * disk carries the retries across kills.
 */
#include "ads/telemetry/DVAPinger.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVAPingTestSupport.h"
#include "ads/telemetry/DVAWebViewPinger.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ads {
namespace {

using namespace std::chrono_literals;
using adserver::Fixture;
using adserver::FixtureFailure;

// The default group for every fixture helper; the helper program also hard-codes "doruva_fp", so
// the process test reads the group the helper wrote.
constexpr const char* groupKey = "doruva_fp";

// Starts the helper program with its settings under `configHome`, runs the main loop (where the
// loopback server answers) until the helper says it is done, then kills it with SIGKILL.
bool runHelperUntilDoneThenKill(const std::vector<std::string>& arguments,
                                const std::filesystem::path& configHome)
{
    // The child's XDG_CONFIG_HOME comes first and every inherited copy is skipped, so the child
    // has exactly one value and its user defaults land under `configHome`.
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + configHome.string()};
    for (char** variable = environ; *variable; ++variable) {
        if (!std::string_view(*variable).starts_with("XDG_CONFIG_HOME="))
            environment.emplace_back(*variable);
    }
    // argv[0] is also the path posix_spawn runs, so the helper path must be usable as given;
    // posix_spawn does not search PATH.
    std::vector<std::string> argumentStrings{TPC_PING_HELPER_PATH};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    // Builds a null-terminated char* view over `strings`; it points into those strings, so both
    // vectors must outlive the spawn call, which they do as locals.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (auto& string : strings)
            result.push_back(string.data());
        result.push_back(nullptr);
        return result;
    };
    auto argv = pointers(argumentStrings);
    auto envp = pointers(environment);

    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 action gives the child the write
    // end as its stdout, and that copy is not close-on-exec.
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent keeps only the read end; the write end now lives on only as the child's stdout.
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return false;
    }
    // Non-blocking, so a read with nothing to say returns at once and the loop keeps the main
    // loop, and with it the server, running.
    fcntl(output[0], F_SETFL, O_NONBLOCK);
    std::string said;
    bool done = platform::spinUntil(
        [&] {
            char buffer[64];
            ssize_t count = read(output[0], buffer, sizeof buffer);
            if (count > 0)
                said.append(buffer, static_cast<size_t>(count));
            // Output collects across reads because "done\n" may arrive split over two reads.
            return said.find("done\n") != std::string::npos;
        },
        20s);
    close(output[0]);
    // The helper blocks after saying "done" and never exits on its own, so it is killed every
    // time, whether or not it finished.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A helper that exited early (its usage or timeout codes) reaps as exited, not signalled, so
    // the step fails even if it printed "done".
    return done && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Members are built in declaration order, so the clock exists before the environment and the
// pinger, and the pinger is made after the server and defaults are in place.
class DVAPingerTest : public testing::Test {
protected:
    DVAPingerTest()
    {
        // The canned answers cover success with and without a body, a client error, a server
        // error, a request never answered, and bodies cut short.
        m_server->addFixture("/ok", Fixture{.status = 200});
        m_server->addFixture("/no-content", Fixture{.status = 204});
        m_server->addFixture("/missing", Fixture{.status = 404});
        m_server->addFixture("/broken", Fixture{.status = 500});
        m_server->addFixture("/hang", Fixture{.failure = FixtureFailure::Hang});
        // A 200 whose body the server never finishes: the connection was lost, the ping not delivered.
        m_server->addFixture("/cut", Fixture{.headers = {{"Connection", "close"}},
                                             .body = std::string(2000, 'x'),
                                             .failure = FixtureFailure::CutBody});
        // Unlike "/cut", this one is sent chunked without "Connection: close", so the lost
        // connection shows up as a cut chunk stream.
        m_server->addFixture("/cut-chunked", Fixture{.body = std::string(2000, 'x'),
                                                     .failure = FixtureFailure::CutChunkedBody});
    }
    ~DVAPingerTest() override { m_pinger.reset(); }

    std::string url(std::string_view path) const { return m_environment.url(path); }
    size_t requestCount(std::string_view path) const { return m_environment.requestCount(path); }

    // Pings "/hang", which the server never answers, and "/ok?next" behind it; returns once the server
    // holds the first.
    void pingHungThenNext(DVAWebViewPinger& pinger, std::optional<bool>& hung, std::optional<bool>& next)
    {
        // Both answers go to the main queue; the callbacks write the caller's optionals by
        // reference, so the caller must keep them alive until answered.
        auto main = platform::DispatchQueue::main().shared_from_this();
        pinger.pingURLString(url("/hang"), main, [&hung](bool success) { hung = success; });
        pinger.pingURLString(url("/ok?next"), main, [&next](bool success) { next = success; });
        ASSERT_TRUE(platform::spinUntil([&] { return requestCount("/hang") == 1; }));
    }

    // Runs the main loop (where loads happen) until the pinger's queue and the server are quiet
    // enough for `condition`.
    bool spinUntil(const std::function<bool()>& condition)
    {
        // The empty sync waits for everything already queued on the pinger's lock queue, so store
        // edits made there have landed before `condition` reads the store.
        return platform::spinUntil([&] {
            m_pinger->lockQueue()->sync([] {});
            return condition();
        });
    }

    // Returns nullopt if the spin times out before the answer; compared with a bool that fails, so
    // a ping that never answers shows as a failure.
    std::optional<bool> pingAndWait(const std::string& urlString)
    {
        std::optional<bool> outcome;
        m_pinger->pingURLString(urlString, platform::DispatchQueue::main().shared_from_this(),
                                [&](bool success) { outcome = success; });
        platform::spinUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    // Missing groups read as empty, so size checks on an absent group give zero.
    platform::Dictionary group(const std::string& key = groupKey) const
    {
        return m_userDefaults.dictionaryForKey(key).value_or(platform::Dictionary{});
    }
    // Absent when the group has no such URL or its entry is not a dictionary, as a malformed entry
    // would be.
    std::optional<int64_t> retryCount(const std::string& retryURL, const std::string& key = groupKey) const
    {
        auto stored = group(key);
        const auto* entry = stored.get(retryURL);
        if (!entry || !entry->asDictionary())
            return std::nullopt;
        return entry->asDictionary()->valueForKey(DVAPinger::kRetryCountKey).integerValue();
    }
    // Writes straight to the defaults, past the pinger's caps, and sets the group list to groupKey
    // alone, replacing any other listed group.
    void storeEntry(const std::string& retryURL, int64_t count)
    {
        auto stored = group();
        stored.set(retryURL, platform::Dictionary{{DVAPinger::kRetryCountKey, count}});
        m_userDefaults.setObjectForKey(stored, groupKey);
        m_userDefaults.setObjectForKey(platform::Array{groupKey}, DVAPinger::kRetryGroupKeysKey);
    }
    // Assumes `path` builds a URL that parses.
    void pingWithRetry(const std::string& path, const std::string& retryURL)
    {
        m_pinger->pingWithRetryGroupKeyURLRetryURLString(
            groupKey, platform::URL::parse(url(path)).releaseValue(), retryURL);
    }

    // Declared first, so it is built before and torn down after every member that schedules
    // timers.
    platform::ScopedManualClock m_clock;
    DVAPingTestEnvironment m_environment;
    platform::UserDefaults& m_userDefaults = m_environment.userDefaults();
    adserver::AdServer* m_server = &m_environment.server();
    std::shared_ptr<DVAPinger> m_pinger = DVAPinger::create();
};

// Only the six cases with an http URL reach the server; the four others are refused before any
// request, which the final count of six checks.
TEST_F(DVAPingerTest, SucceedsOnlyOnA2xxResponseAndRefusesWhatIsNotAnHttpURL)
{
    struct Case {
        std::string urlString;
        bool success;
    };
    const Case cases[] = {
        {url("/ok"), true},
        {url("/no-content"), true},
        {url("/missing"), false},
        {url("/broken"), false},
        {url("/cut"), false},
        {url("/cut-chunked"), false},
        {"", false},
        {"not a url", false},
        {"file:///etc/passwd", false},
        {"data:text/plain,hello", false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(pingAndWait(testCase.urlString), testCase.success) << testCase.urlString;
    EXPECT_EQ(requestCount("/ok"), 1u);
    EXPECT_EQ(m_server->requests().size(), 6u);
}

TEST_F(DVAPingerTest, SendsAFreshGETWithTheLearnedUserAgentAndNoCookie)
{
    // The user agent lives on the shared network object, so it is reset to empty after the ping to
    // keep it out of later tests.
    DVANetwork::sharedInstance().setUserAgentString("TonalTest/1.0");
    ASSERT_EQ(pingAndWait(url("/ok")), true);
    DVANetwork::sharedInstance().setUserAgentString("");
    auto requests = m_server->requestsForPath("/ok");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("User-Agent"), "TonalTest/1.0");
    EXPECT_FALSE(requests[0].header("Cookie"));
}

// A failed ping stores its retry URL with three tries; a successful one removes the retry URL
// stored for it.
TEST_F(DVAPingerTest, KeepsTheRetryURLOfAFailedPingAndDropsThatOfASuccessfulOne)
{
    pingWithRetry("/broken", url("/broken?retry=1"));
    pingWithRetry("/ok", url("/ok?retry=1"));
    // Waits for both: the /broken answer and the removal of the /ok entry after its success.
    ASSERT_TRUE(spinUntil([&] { return requestCount("/broken") == 1 && !retryCount(url("/ok?retry=1")); }));
    EXPECT_EQ(retryCount(url("/broken?retry=1")), 3);
    EXPECT_EQ(m_userDefaults.arrayForKey(DVAPinger::kRetryGroupKeysKey), platform::Array{groupKey});
    // The first try uses the URL given; only later passes use the retry URL.
    EXPECT_EQ(m_server->requestsForPath("/broken")[0].query, std::nullopt);
}

// While the first try is in flight, a retry pass must not send its retry URL; the count stays at
// three and the server sees one request.
TEST_F(DVAPingerTest, ARetryPassDuringTheFirstPingDoesNotSendItsRetryURLToo)
{
    pingWithRetry("/hang", url("/hang?retry=1"));
    ASSERT_TRUE(spinUntil([&] { return requestCount("/hang") == 1; }));
    ASSERT_EQ(retryCount(url("/hang?retry=1")), 3);

    // Retry passes run on the pinger's lock queue; the sync then waits for the pass, and draining
    // the main loop lets any load it started reach the server.
    m_pinger->lockQueue()->async([pinger = m_pinger] { pinger->pingRetryURLs(); });
    m_pinger->lockQueue()->sync([] {});
    platform::drainMainLoop();
    EXPECT_EQ(requestCount("/hang"), 1u);
    EXPECT_EQ(retryCount(url("/hang?retry=1")), 3);
}

// Ten entries fill the group under the default cap, as the unchanged size of ten below shows.
TEST_F(DVAPingerTest, AFullGroupTakesNoNewRetryURLButStillPingsOnce)
{
    for (int index = 0; index < 10; ++index)
        storeEntry(url("/broken?n=" + std::to_string(index)), 3);
    // Lowered to one so the next line would be seen to reset it to three if storing a duplicate
    // did so.
    storeEntry(url("/broken?n=0"), 1);
    // Storing a URL that is already there keeps its count.
    m_pinger->storeRetryURLString(url("/broken?n=0"), groupKey);
    EXPECT_EQ(retryCount(url("/broken?n=0")), 1);

    // The ping is still sent once, but its retry URL is not stored.
    pingWithRetry("/missing", url("/missing?retry=1"));
    ASSERT_TRUE(spinUntil([&] { return requestCount("/missing") == 1; }));
    EXPECT_EQ(group().size(), 10u);
    EXPECT_FALSE(retryCount(url("/missing?retry=1")));
}

// Entries: "spent" (0 tries) is dropped unpinged, "last" (1) is pinged and left at 0, "ok?retry"
// (2) succeeds and is removed, "/hang" (2) is in flight and untouched, "ok?odd" is malformed and
// dropped.
TEST_F(DVAPingerTest, ARetryPassLowersCountsDropsSpentEntriesAndSparesPingsInFlight)
{
    storeEntry(url("/broken?spent"), 0);
    storeEntry(url("/broken?last"), 1);
    storeEntry(url("/ok?retry"), 2);
    // A retry URL whose ping is still under way keeps its count through the pass.
    m_pinger->pingURLString(url("/hang"), nullptr, nullptr);
    ASSERT_TRUE(spinUntil([&] { return requestCount("/hang") == 1; }));
    storeEntry(url("/hang"), 2);
    // An entry of another shape is dropped rather than trusted.
    storeEntry(url("/ok?odd"), 5);
    auto stored = group();
    // The entry becomes a string instead of a dictionary.
    stored.set(url("/ok?odd"), "three");
    m_userDefaults.setObjectForKey(stored, groupKey);

    m_pinger->lockQueue()->async([pinger = m_pinger] { pinger->pingRetryURLs(); });
    ASSERT_TRUE(spinUntil([&] { return requestCount("/broken") == 1 && !retryCount(url("/ok?retry")); }));
    // One /ok request, for "ok?retry"; the malformed "ok?odd" entry is never pinged.
    EXPECT_EQ(requestCount("/ok"), 1u);
    // The only /broken request is for "last", so the entry with no tries left was not pinged.
    EXPECT_EQ(m_server->requestsForPath("/broken")[0].query, "last");
    EXPECT_FALSE(retryCount(url("/broken?spent")));
    EXPECT_EQ(retryCount(url("/broken?last")), 0);
    EXPECT_EQ(retryCount(url("/hang")), 2);
    EXPECT_FALSE(retryCount(url("/ok?odd")));
    // Still one /hang request: the pass spared the ping in flight.
    EXPECT_EQ(requestCount("/hang"), 1u);
}

// A group list stored as a plain string, not an array, stops the pass before it pings or changes
// anything.
TEST_F(DVAPingerTest, AStoredGroupListThatIsNotAnArrayDisablesThePass)
{
    storeEntry(url("/ok?retry"), 2);
    m_userDefaults.setObjectForKey("doruva_fp", DVAPinger::kRetryGroupKeysKey);
    m_pinger->lockQueue()->async([pinger = m_pinger] { pinger->pingRetryURLs(); });
    // Gives any load the pass might have started time to reach the server before the counts are
    // read.
    platform::spinFor(50ms);
    m_pinger->lockQueue()->sync([] {});
    EXPECT_EQ(requestCount("/ok"), 0u);
    EXPECT_EQ(retryCount(url("/ok?retry")), 2);
}

// Trace: with first interval 3 and interval 60 on the manual clock, passes come at 3s, 60s, 120s
// and 180s. The entry's three tries go at the first three, and at 180s, with none left, it is
// dropped unpinged.
TEST_F(DVAPingerTest, StartRunsTheFirstPassAfterTheFirstIntervalThenOnePerPingInterval)
{
    DVASetSettingsObject("first_ping_interval", "3");
    DVASetSettingsObject("ping_interval", "60");
    const std::string retryURL = url("/broken?retry");
    storeEntry(retryURL, 3);
    m_pinger->start();
    // A second start must not add passes; the counts below allow one ping per pass.
    m_pinger->start();
    ASSERT_TRUE(spinUntil([&] { return m_pinger->scheduler() && m_pinger->scheduler()->isRunning(); }));
    EXPECT_DOUBLE_EQ(m_pinger->scheduler()->interval(), 60);

    // Each pass waits for the previous ping's answer: a ping still in flight is skipped.
    auto passed = [&](size_t pings) {
        return spinUntil(
            [&] { return requestCount("/broken") == pings && !m_pinger->isPingInFlight(retryURL); });
    };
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

// Counts below zero clamp to zero and huge ones to the class limits; each new pinger reads the
// settings as they stand.
TEST_F(DVAPingerTest, ServerSuppliedIntervalsAndCountsAreClamped)
{
    DVASetSettingsObject("maximum_retry_url_count", -4);
    DVASetSettingsObject("url_time_to_live", -1);
    auto pinger = DVAPinger::create();
    EXPECT_EQ(pinger->maximumRetryURLCount(), 0);
    EXPECT_EQ(pinger->URLRetryCount(), 0);
    DVASetSettingsObject("maximum_retry_url_count", 1'000'000);
    DVASetSettingsObject("url_time_to_live", 1'000'000);
    pinger = DVAPinger::create();
    EXPECT_EQ(pinger->maximumRetryURLCount(), DVAPinger::kMaximumRetryURLCountLimit);
    EXPECT_EQ(pinger->URLRetryCount(), DVAPinger::kMaximumURLRetryCount);

    // An interval that would make the timer spin (or overflow it) falls back to the default or a day.
    struct Case {
        platform::Value setting;
        double interval;
    };
    // Non-positive, NaN, infinite and non-numeric intervals fall back to 60 seconds; 1e300 is
    // capped at one day (86400 s); 30 is kept.
    const Case cases[] = {
        {"0", 60}, {"-5", 60}, {"nan", 60}, {"inf", 60}, {"soon", 60}, {"1e300", 24 * 60 * 60}, {"30", 30},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.setting.stringValue());
        DVASetSettingsObject("ping_interval", testCase.setting);
        DVASetSettingsObject("first_ping_interval", testCase.setting);
        // A fresh pinger per case, so each case's settings are the ones it reads.
        auto started = DVAPinger::create();
        started->start();
        ASSERT_TRUE(
            platform::spinUntil([&] { return started->scheduler() && started->scheduler()->isRunning(); }));
        EXPECT_DOUBLE_EQ(started->scheduler()->interval(), testCase.interval);
    }
}

TEST_F(DVAPingerTest, ACorruptStoreIsDiscardedAndTheStoreIsCapped)
{
    // A group list that is no list disables the pass above; the next one finds it gone.
    m_userDefaults.setObjectForKey("doruva_fp", DVAPinger::kRetryGroupKeysKey);
    // Here the pass runs inside the sync itself, so it has finished when the check runs.
    m_pinger->lockQueue()->sync([pinger = m_pinger] { pinger->pingRetryURLs(); });
    EXPECT_FALSE(m_userDefaults.objectForKey(DVAPinger::kRetryGroupKeysKey));

    // A group that is no dictionary is dropped, and storing into it starts afresh.
    m_userDefaults.setObjectForKey(platform::Array{groupKey, "other"}, DVAPinger::kRetryGroupKeysKey);
    // A listed group whose value is an array, not a dictionary, is removed by the pass.
    m_userDefaults.setObjectForKey(platform::Array{1, 2}, "other");
    m_pinger->lockQueue()->sync([pinger = m_pinger] { pinger->pingRetryURLs(); });
    EXPECT_FALSE(m_userDefaults.objectForKey("other"));
    // The group is overwritten with an integer; storing into it starts a new dictionary with three
    // tries.
    m_userDefaults.setObjectForKey(42, groupKey);
    m_pinger->storeRetryURLString(url("/ok?retry"), groupKey);
    EXPECT_EQ(retryCount(url("/ok?retry")), 3);

    // A URL longer than the store takes is not kept.
    const std::string longURL = url("/ok?") + std::string(DVAPinger::kMaximumRetryURLLength, 'x');
    m_pinger->storeRetryURLString(longURL, groupKey);
    EXPECT_FALSE(retryCount(longURL));

    // Groups beyond the cap are refused; those already there still take URLs.
    for (size_t index = 0; index < DVAPinger::kMaximumRetryGroupCount; ++index)
        m_pinger->storeRetryURLString(url("/ok?group"), "group" + std::to_string(index));
    EXPECT_EQ(m_userDefaults.arrayForKey(DVAPinger::kRetryGroupKeysKey)->size(),
              DVAPinger::kMaximumRetryGroupCount);
    EXPECT_FALSE(
        retryCount(url("/ok?group"), "group" + std::to_string(DVAPinger::kMaximumRetryGroupCount - 2)));
    // groupKey is already listed, so it still takes new URLs at the cap.
    m_pinger->storeRetryURLString(url("/ok?other"), groupKey);
    EXPECT_EQ(retryCount(url("/ok?other")), 3);
}

// A store read from disk (written by an older build, or damaged) meets the caps new entries meet: the pass
// keeps the first groups up to the cap, a group's entries up to its cap, and only http(s) URLs the store
// could have taken with tries in range; it writes back what it kept and says once what it dropped.
TEST_F(DVAPingerTest, AStoreReadFromDiskIsHeldToTheCapsNewEntriesMeet)
{
    // The list is groupKey twice, then group0 to group(N+4), where N is the group cap, so N+7
    // keys. The pass keeps groupKey and group0 to group(N-2), N in all. It drops the duplicate and
    // group(N-1) to group(N+4), 1 + 6 = 7 groups, as the log line checks.
    platform::Array groupKeys;
    for (size_t index = 0; index < DVAPinger::kMaximumRetryGroupCount + 5; ++index) {
        auto key = "group" + std::to_string(index);
        groupKeys.push_back(key);
        m_userDefaults.setObjectForKey(platform::Dictionary{}, key);
    }
    groupKeys.insert(groupKeys.begin(), groupKey);
    groupKeys.insert(groupKeys.begin() + 1, groupKey);
    m_userDefaults.setObjectForKey(groupKeys, DVAPinger::kRetryGroupKeysKey);

    platform::Dictionary stored;
    // The cap plus 20 entries with valid counts, so the pass drops 20 for the cap; with the six
    // bad entries below that gives the 26 URLs logged.
    for (int64_t index = 0; index < m_pinger->maximumRetryURLCount() + 20; ++index)
        stored.set(url("/broken?many=" + std::to_string(1000 + index)),
                   platform::Dictionary{{DVAPinger::kRetryCountKey, 1}});
    // A query of 100 KiB, far past what the store takes.
    const std::string longURL = url("/broken?") + std::string(100 * 1024, 'x');
    // The six bad entries: too long, tries out of range, a fractional count, a count given as
    // text, and two schemes that are not http(s).
    for (auto& [retryURL, count] : std::initializer_list<std::pair<std::string, platform::Value>>{
             {longURL, 1},
             {url("/broken?endless"), 999'999'999'999'999'999},
             {url("/broken?fraction"), 1.5},
             {url("/broken?text"), "3"},
             {"file:///etc/passwd", 1},
             {"javascript:alert(1)", 1},
         })
        stored.set(retryURL, platform::Dictionary{{DVAPinger::kRetryCountKey, count}});
    m_userDefaults.setObjectForKey(stored, groupKey);

    // Lines are collected under a mutex because the writer may run off the test's thread; logging
    // is awaited and the writer cleared before `lines` is read.
    platform::Mutex mutex;
    std::vector<std::string> lines;
    DVALogger::sharedInstance().setLineWriter([&](const std::string& line) {
        platform::MutexLocker lock(mutex);
        lines.push_back(line);
    });
    m_pinger->lockQueue()->sync([pinger = m_pinger] { pinger->pingRetryURLs(); });
    DVALogger::sharedInstance().waitForLogging();
    DVALogger::sharedInstance().setLineWriter({});

    auto storedKeys = m_userDefaults.arrayForKey(DVAPinger::kRetryGroupKeysKey);
    ASSERT_TRUE(storedKeys);
    ASSERT_EQ(storedKeys->size(), DVAPinger::kMaximumRetryGroupCount);
    EXPECT_EQ((*storedKeys)[0], platform::Value(groupKey));
    EXPECT_EQ(storedKeys->back(),
              platform::Value("group" + std::to_string(DVAPinger::kMaximumRetryGroupCount - 2)));
    EXPECT_FALSE(
        m_userDefaults.objectForKey("group" + std::to_string(DVAPinger::kMaximumRetryGroupCount - 1)));

    auto kept = group();
    EXPECT_EQ(static_cast<int64_t>(kept.size()), m_pinger->maximumRetryURLCount());
    for (auto& [retryURL, entry] : kept)
        EXPECT_NE(retryURL.find("many="), std::string::npos) << retryURL.substr(0, 80);
    // Every kept entry has one try left, so the pass sends one ping for each.
    EXPECT_TRUE(spinUntil([&] { return requestCount("/broken") == kept.size(); }));
    // Said once; other lines (the network log, at its debug level) may come with it.
    auto dropped = std::ranges::count_if(
        lines, [](const std::string& line) { return line.find("dropped") != std::string::npos; });
    EXPECT_EQ(dropped, 1);
    auto said = std::ranges::find_if(
        lines, [](const std::string& line) { return line.find("dropped") != std::string::npos; });
    ASSERT_NE(said, lines.end());
    EXPECT_NE(said->find("dropped 7 groups and 26 retry URLs"), std::string::npos) << *said;

    // What was written back keeps the caps: the next pass drops nothing more.
    lines.clear();
    // Run again on what was written back; the list stays at the cap.
    m_pinger->lockQueue()->sync([pinger = m_pinger] { pinger->pingRetryURLs(); });
    EXPECT_EQ(m_userDefaults.arrayForKey(DVAPinger::kRetryGroupKeysKey)->size(),
              DVAPinger::kMaximumRetryGroupCount);
    // The pings' answers are logged with the test's clock on the network's thread: the test ends (and
    // its clock with it) only once every ping has had its answer.
    EXPECT_TRUE(spinUntil([&] { return m_pinger->pingsInFlightCount() == 0; }));
}

// Server URLs are http, so they go through the web view unless the setting is false; there the
// User-Agent is not the one set here, while a direct ping carries it.
TEST_F(DVAPingerTest, PingsThatAreNotHttpsGoThroughTheWebViewWhenAllowed)
{
    DVANetwork::sharedInstance().setUserAgentString("TonalTest/1.0");
    struct Case {
        std::string urlString;
        std::optional<bool> webViewAllowed;
        bool success;
        bool throughWebView;
    };
    // The scheme test is case-sensitive: only "https:" is sure to be sent directly.
    std::string capitalScheme = url("/no-content?capital");
    // The URL begins with "http", so this makes its scheme "HTTP".
    capitalScheme.replace(0, 4, "HTTP");
    const Case cases[] = {
        {url("/ok?web"), std::nullopt, true, true}, {capitalScheme, true, true, true},
        {url("/missing?web"), true, false, true},   {url("/broken?web"), true, false, true},
        {url("/ok?direct"), false, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.urlString);
        if (testCase.webViewAllowed)
            DVASetSettingsObject("enable_http_web_view_pings", *testCase.webViewAllowed);
        else
            DVARemoveSettingsObject("enable_http_web_view_pings");
        size_t before = m_server->requests().size();
        EXPECT_EQ(pingAndWait(testCase.urlString), testCase.success);
        auto requests = m_server->requests();
        // Each case reaches the server with exactly one request.
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().method, "GET");
        EXPECT_EQ(requests.back().header("User-Agent") != "TonalTest/1.0", testCase.throughWebView);
        EXPECT_FALSE(requests.back().header("Cookie"));
    }
    DVANetwork::sharedInstance().setUserAgentString("");
}

// The bad URL fails at once, so its answer comes first; the three valid pings then load one after
// another in the order given.
TEST_F(DVAPingerTest, WebViewPingsGoOneAtATimeInOrder)
{
    auto webViewPinger = DVAWebViewPinger::create();
    ASSERT_TRUE(webViewPinger);
    std::vector<std::pair<std::string, bool>> outcomes;
    auto main = platform::DispatchQueue::main().shared_from_this();
    const std::string urls[] = {url("/ok?1"), url("/missing?2"), "not a url", url("/ok?3")};
    for (const auto& urlString : urls)
        webViewPinger->pingURLString(
            urlString, main, [&, urlString](bool success) { outcomes.emplace_back(urlString, success); });
    // The bad URL is answered at once and never queued.
    EXPECT_EQ(webViewPinger->queuedPingCount(), 3u);
    ASSERT_TRUE(platform::spinUntil([&] { return outcomes.size() == 4; }));
    const std::vector<std::pair<std::string, bool>> expected = {
        {"not a url", false}, {url("/ok?1"), true}, {url("/missing?2"), false}, {url("/ok?3"), true}};
    EXPECT_EQ(outcomes, expected);
    std::vector<std::string> queries;
    for (const auto& request : m_server->requests())
        queries.push_back(request.query.value_or(""));
    // The server saw only the three valid pings, in queue order.
    EXPECT_EQ(queries, (std::vector<std::string>{"1", "2", "3"}));
}

// The web view outlives its last answer by more than 9s and at most 10s; a new answer restarts
// that time, and after it ends the next ping makes a new view.
TEST_F(DVAPingerTest, TheWebViewGoesAfterAQuietSpellAndTheNextPingMakesAnother)
{
    auto webViewPinger = DVAWebViewPinger::create();
    ASSERT_TRUE(webViewPinger);
    auto main = platform::DispatchQueue::main().shared_from_this();
    std::vector<bool> outcomes;
    auto ping = [&](const std::string& urlString) {
        webViewPinger->pingURLString(urlString, main, [&](bool success) { outcomes.push_back(success); });
    };
    ping(url("/ok?1"));
    ASSERT_TRUE(platform::spinUntil([&] { return outcomes.size() == 1; }));
    m_clock.advance(9s);
    platform::drainMainLoop();
    EXPECT_TRUE(webViewPinger->hasWebView());

    // A ping within the spell starts it again from its answer.
    ping(url("/ok?2"));
    ASSERT_TRUE(platform::spinUntil([&] { return outcomes.size() == 2; }));
    // 1s after the second answer, so 10s after the first: the view stays because the second answer
    // restarted the time.
    m_clock.advance(1s);
    platform::drainMainLoop();
    EXPECT_TRUE(webViewPinger->hasWebView());
    m_clock.advance(9s);
    platform::drainMainLoop();
    EXPECT_FALSE(webViewPinger->hasWebView());

    ping(url("/missing?3"));
    ping(url("/ok?4"));
    ASSERT_TRUE(platform::spinUntil([&] { return outcomes.size() == 4; }));
    EXPECT_EQ(outcomes, (std::vector<bool>{true, true, false, true}));
    EXPECT_TRUE(webViewPinger->hasWebView());
    std::vector<std::string> queries;
    for (const auto& request : m_server->requests())
        queries.push_back(request.query.value_or(""));
    EXPECT_EQ(queries, (std::vector<std::string>{"1", "2", "3", "4"}));
}

// A ping that has no answer for 60 seconds fails: at 59s it is still open, at 60s it fails and the
// ping behind it loads.
TEST_F(DVAPingerTest, AWebViewPingWithoutAnAnswerFailsAfterAMinuteAndLetsTheNextOneGo)
{
    auto webViewPinger = DVAWebViewPinger::create();
    ASSERT_TRUE(webViewPinger);
    std::optional<bool> hung;
    std::optional<bool> next;
    pingHungThenNext(*webViewPinger, hung, next);
    m_clock.advance(59s);
    platform::drainMainLoop();
    EXPECT_FALSE(hung.has_value());
    m_clock.advance(1s);
    ASSERT_TRUE(platform::spinUntil([&] { return next.has_value(); }));
    EXPECT_EQ(hung, false);
    EXPECT_EQ(next, true);

    // Behind a hung ping the queue takes only so many; the rest fail at once.
    auto main = platform::DispatchQueue::main().shared_from_this();
    size_t failedAtOnce = 0;
    // kMaximumQueuedPings + 1 pings go in; kMaximumQueuedPings are held and the one left over
    // fails at once.
    for (size_t index = 0; index <= DVAWebViewPinger::kMaximumQueuedPings; ++index)
        webViewPinger->pingURLString(url("/hang?") + std::to_string(index), main, [&](bool success) {
            if (!success)
                ++failedAtOnce;
        });
    EXPECT_EQ(webViewPinger->queuedPingCount(), DVAWebViewPinger::kMaximumQueuedPings);
    platform::drainMainLoop();
    EXPECT_EQ(failedAtOnce, 1u);
    // The pings still waiting are answered as failed when the pinger goes, while the counter lives.
    webViewPinger.reset();
    platform::drainMainLoop();
    EXPECT_EQ(failedAtOnce, 1u + DVAWebViewPinger::kMaximumQueuedPings);
}

TEST_F(DVAPingerTest, AWebViewPingWhosePageProcessEndsFailsAtOnceAndLetsTheNextOneGo)
{
    auto webViewPinger = DVAWebViewPinger::create();
    ASSERT_TRUE(webViewPinger);
    std::optional<bool> hung;
    std::optional<bool> next;
    pingHungThenNext(*webViewPinger, hung, next);
    // This view is not the pinger's own, and the ping in progress still fails, so the handler does
    // not check which view ended.
    auto anyView = platform::WebView::create({});
    webViewPinger->webViewProcessDidTerminate(*anyView);
    ASSERT_TRUE(platform::spinUntil([&] { return next.has_value(); }));
    EXPECT_EQ(hung, false);
    EXPECT_EQ(next, true);
}

// A process that pings with retries is killed without warning after each step and started again: the
// retry survives every kill, and the server sees the first try and each retry exactly once.
TEST(DVAPingerProcessTest, RetriesSurviveTheProcessBeingKilledAndAreNeverSentTwice)
{
    // A server of its own, outside the fixture, so the helper process can reach it by URL.
    auto started = adserver::AdServer::start({});
    ASSERT_FALSE(started.isError());
    auto server = started.releaseValue();
    server->addFixture("/fail", Fixture{.status = 500});
    const std::string retryURL = server->url("/fail?retry=1");

    std::string homeTemplate = (std::filesystem::temp_directory_path() / "tpc-pinger-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(homeTemplate.data()));
    const std::filesystem::path home = homeTemplate;
    // This is where the helper's user defaults resolve once XDG_CONFIG_HOME points at `home`.
    auto settingsFile = home / "tonalPhraseCompanion" / std::string(platform::UserDefaults::fileName);
    std::filesystem::create_directories(settingsFile.parent_path());
    {
        platform::UserDefaults settings(settingsFile);
        // With web-view pings off, the helper sends its http pings directly.
        settings.setBoolForKey(false, DVASettingsKey("enable_http_web_view_pings"));
        ASSERT_TRUE(settings.synchronize());
    }
    // Opens the file anew each time, so it reads what the killed helper left on disk.
    auto storedRetryCount = [&]() -> std::optional<int64_t> {
        platform::UserDefaults settings(settingsFile);
        auto group = settings.dictionaryForKey(groupKey);
        const auto* entry = group ? group->get(retryURL) : nullptr;
        if (!entry || !entry->asDictionary())
            return std::nullopt;
        return entry->asDictionary()->valueForKey(DVAPinger::kRetryCountKey).integerValue();
    };

    struct Step {
        std::vector<std::string> arguments;
        int serverStatus;
        size_t requestsSoFar;
        std::optional<int64_t> retryCountAfter;
    };
    // Trace: the first try fails (1 request, 3 tries stored); two passes fail (2, then 1); a pass
    // meeting 204 succeeds and removes the entry; the last pass finds nothing and sends nothing.
    const Step steps[] = {
        {{"first", server->url("/fail"), retryURL}, 500, 1, 3},
        {{"pass"}, 500, 2, 2},
        {{"pass"}, 500, 3, 1},
        // The last try gets through and leaves nothing to retry.
        {{"pass"}, 204, 4, std::nullopt},
        {{"pass"}, 204, 4, std::nullopt},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.arguments[0] + " " + std::to_string(step.requestsSoFar));
        // Replaces the "/fail" answer so each step meets its own status.
        server->addFixture("/fail", Fixture{.status = step.serverStatus});
        ASSERT_TRUE(runHelperUntilDoneThenKill(step.arguments, home));
        EXPECT_EQ(server->requestsForPath("/fail").size(), step.requestsSoFar);
        EXPECT_EQ(storedRetryCount(), step.retryCountAfter);
    }
    auto requests = server->requestsForPath("/fail");
    ASSERT_EQ(requests.size(), 4u);
    // The first request is the URL given; every later one is the retry URL.
    EXPECT_EQ(requests[0].query, std::nullopt);
    for (size_t index = 1; index < requests.size(); ++index)
        EXPECT_EQ(requests[index].query, "retry=1");
    std::filesystem::remove_all(home);
}

} // namespace
} // namespace ads
