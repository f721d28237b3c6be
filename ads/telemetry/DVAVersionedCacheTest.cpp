/*
 * Checks DVAVersionedCache against a loopback ad server that serves two script versions, a
 * download that hangs, a 404 and one byte over the size cap. Each test gets its own settings and
 * its own cache folder under a temporary root. The `update` helper starts one update and runs the
 * main loop until its completion comes. The tests then check the memory state, the settings record
 * and the per-version files, and build a second cache with the same ID to stand for the next
 * launch.
 */
#include "ads/telemetry/DVAVersionedCache.h"

#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace ads {
namespace {

// The cache ID given to `create`; the cache itself keys files and settings by its hash, which
// `cacheID()` returns.
constexpr const char* kLogbookScript = "logbook_js";

std::string text(const std::optional<platform::Data>& data)
{
    return data ? std::string(data->begin(), data->end()) : "<none>";
}

// Counts completions as well as keeping the last error, so a completion that runs twice, or too
// early, shows up.
struct UpdateOutcome {
    int calls{0};
    std::optional<platform::Error> error;

    DVAVersionedCache::Completion completion()
    {
        // The lambda holds a pointer to this outcome, so the outcome must outlive every call of
        // the completion.
        return [this](const std::optional<platform::Error>& failure) {
            ++calls;
            error = failure;
        };
    }
};

// Settings and cache folder of the test's own; the loopback server serves two versions of a script.
class DVAVersionedCacheTest : public testing::Test {
protected:
    // The root's name carries the process ID, so test processes running side by side never share a
    // cache folder. Members are built in declaration order, so `m_settings` and `m_server` come
    // after the environment override is in place.
    DVAVersionedCacheTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-versioned-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()}})
    {
        m_server->addFixture("/logbook/v1.js", {.body = "var logbook = 1;"});
        m_server->addFixture("/logbook/v2.js", {.body = "var logbook = 2;"});
        // Never answers, which keeps an update running for as long as a test needs.
        m_server->addFixture("/logbook/slow.js", {.failure = adserver::FixtureFailure::Hang});
        m_server->addFixture("/logbook/gone.js", {.status = 404});
        // One byte over kDVAVersionedCacheMaximumBytes, so the download has to fail on size alone.
        m_server->addFixture("/logbook/huge.js",
                             {.body = std::string(kDVAVersionedCacheMaximumBytes + 1, 'x')});
    }
    ~DVAVersionedCacheTest() override
    {
        // Runs completions still queued on the main loop before their files and folders are
        // removed.
        platform::drainMainLoop();
        std::filesystem::remove_all(m_root);
    }

    platform::URL url(const std::string& path) const
    {
        return platform::URL::parse(m_server->url(path)).value();
    }

    std::optional<platform::Error> update(DVAVersionedCache& cache, const std::string& path,
                                          const std::string& version)
    {
        UpdateOutcome outcome;
        cache.updateWithURLVersionCompletionBlock(url(path), version, outcome.completion());
        EXPECT_EQ(outcome.calls, 0) << "never before the call returns";
        // The outcome is local, so the helper waits here for the one expected call before it
        // returns.
        EXPECT_TRUE(platform::spinUntil([&] { return outcome.calls == 1; }));
        return outcome.error;
    }

    std::filesystem::path fileOfVersion(const DVAVersionedCache& cache, const std::string& version) const
    {
        // Builds the file name the same way the cache does: for version "2" it comes from the
        // hashed ID followed by ".2".
        return DVACacheDirectoryURL().value() / DVAResourceCacheFileName(cache.cacheID() + "." + version);
    }

    std::filesystem::path m_root;
    platform::ScopedEnvironment m_environment;
    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server = adserver::AdServer::start({}).releaseValue();
};

TEST_F(DVAVersionedCacheTest, ANewVersionReplacesTheOldOneAndIsFoundAgainByTheNextLaunch)
{
    auto cache = DVAVersionedCache::create(kLogbookScript);
    EXPECT_EQ(cache->version(), std::nullopt);
    EXPECT_EQ(cache->userDefaultsKey(), "/doruva/ads/versioned-cache:" + cache->cacheID());

    ASSERT_EQ(update(*cache, "/logbook/v1.js", "1"), std::nullopt);
    EXPECT_EQ(text(cache->cacheData()), "var logbook = 1;");
    auto firstFile = fileOfVersion(*cache, "1");
    EXPECT_TRUE(std::filesystem::exists(firstFile));

    ASSERT_EQ(update(*cache, "/logbook/v2.js", "2"), std::nullopt);
    EXPECT_EQ(cache->version(), "2");
    EXPECT_EQ(text(cache->cacheData()), "var logbook = 2;");
    EXPECT_FALSE(std::filesystem::exists(firstFile)) << "the previous version's file goes";
    EXPECT_EQ(
        m_settings.userDefaults().objectForKey(cache->userDefaultsKey()),
        platform::Value(platform::Dictionary{
            {"url", platform::URL::fileURL(fileOfVersion(*cache, "2")).absoluteString()}, {"version", "2"}}));

    // A fresh instance with the same ID has only the settings record and the file to go on, as at
    // the next launch.
    auto relaunched = DVAVersionedCache::create(kLogbookScript);
    EXPECT_EQ(relaunched->version(), "2");
    EXPECT_EQ(text(relaunched->cacheData()), "var logbook = 2;");
    // Versions compare as text: going back downloads too.
    ASSERT_EQ(update(*relaunched, "/logbook/v1.js", "1"), std::nullopt);
    EXPECT_EQ(text(relaunched->cacheData()), "var logbook = 1;");
}

TEST_F(DVAVersionedCacheTest, TheVersionHeldIsNotDownloadedAgain)
{
    auto cache = DVAVersionedCache::create(kLogbookScript);
    ASSERT_EQ(update(*cache, "/logbook/v1.js", "1"), std::nullopt);
    // Clearing first means the empty list checked below proves that the refused call sent no
    // request.
    m_server->clearRequests();
    // The URL differs from the held one, yet the call is refused: only the version decides.
    auto error = update(*cache, "/logbook/v2.js", "1");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kDVAErrorInternalError);
    EXPECT_EQ(error->localizedDescription(), "Cache version hasn't changed.");
    EXPECT_TRUE(m_server->requests().empty());
    EXPECT_EQ(text(cache->cacheData()), "var logbook = 1;");
}

TEST_F(DVAVersionedCacheTest, ASecondUpdateWhileOneRunsIsRefusedAndTheFirstGoesOn)
{
    auto cache = DVAVersionedCache::create(kLogbookScript);
    UpdateOutcome first;
    // slow.js hangs, so this update is still loading when the second call arrives.
    cache->updateWithURLVersionCompletionBlock(url("/logbook/slow.js"), "1", first.completion());
    auto second = update(*cache, "/logbook/v2.js", "2");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->localizedDescription(), "A cache update is already on progress.");
    EXPECT_EQ(first.calls, 0);
    EXPECT_TRUE(m_server->requestsForPath("/logbook/v2.js").empty());

    // The first still ends, once, and the cache takes updates again.
    m_server.reset();
    ASSERT_TRUE(platform::spinUntil([&] { return first.calls == 1; }));
    EXPECT_TRUE(first.error);
    // Nothing succeeded, so no version was ever recorded.
    EXPECT_EQ(cache->version(), std::nullopt);
}

TEST_F(DVAVersionedCacheTest, AFailedDownloadKeepsThePreviousVersion)
{
    struct Case {
        const char* path;
        int64_t code;
    };
    // A code of -1 means the error code is not checked (see the test on `code >= 0` below); only
    // the failure itself is.
    const Case cases[] = {
        {"/logbook/gone.js", kDVAErrorNetworkError},
        // Held in memory, so it has a cap.
        {"/logbook/huge.js", -1},
    };
    auto cache = DVAVersionedCache::create(kLogbookScript);
    ASSERT_EQ(update(*cache, "/logbook/v1.js", "1"), std::nullopt);
    // Taken after the first success, so each failed case can be compared with it unchanged.
    auto record = m_settings.userDefaults().objectForKey(cache->userDefaultsKey());
    // One cache serves every case, so each case also shows the cache still works after the failure
    // before it.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        auto error = update(*cache, testCase.path, "2");
        ASSERT_TRUE(error);
        if (testCase.code >= 0) {
            EXPECT_EQ(error->code(), testCase.code);
        }
        EXPECT_EQ(cache->version(), "1");
        EXPECT_EQ(text(cache->cacheData()), "var logbook = 1;");
        EXPECT_EQ(m_settings.userDefaults().objectForKey(cache->userDefaultsKey()), record);
        EXPECT_TRUE(std::filesystem::exists(fileOfVersion(*cache, "1")));
        EXPECT_FALSE(std::filesystem::exists(fileOfVersion(*cache, "2")));
    }
}

TEST_F(DVAVersionedCacheTest, ARecordWithoutItsFileOrOutsideTheCacheFolderGivesAnEmptyCache)
{
    auto cache = DVAVersionedCache::create(kLogbookScript);
    ASSERT_EQ(update(*cache, "/logbook/v1.js", "1"), std::nullopt);
    // The record still names this file, but with the file gone the next instance loads nothing.
    std::filesystem::remove(fileOfVersion(*cache, "1"));
    EXPECT_EQ(DVAVersionedCache::create(kLogbookScript)->version(), std::nullopt);

    auto outside = m_root / "elsewhere.js";
    // A real, readable file, so the record is refused because of where the file lies, not because
    // it is missing.
    std::ofstream(outside) << "not ours";
    m_settings.userDefaults().setObjectForKey(
        platform::Value(platform::Dictionary{{"url", platform::URL::fileURL(outside).absoluteString()},
                                             {"version", "9"}}),
        cache->userDefaultsKey());
    auto relaunched = DVAVersionedCache::create(kLogbookScript);
    EXPECT_EQ(relaunched->version(), std::nullopt);
    EXPECT_EQ(relaunched->cacheData(), std::nullopt);
}

} // namespace
} // namespace ads
