/*
 * Drives DVADCacheURLLoader and DVADCacheDMSGHandler against a core page that leaves "ZEVA_DCache"
 * unanswered: each case starts a load, fetches the page call it caused, checks its arguments and
 * answers it by hand, then spins until the completion has run. The cases cover how the page's
 * answer becomes a cache or an error, the reuse of a running download, the errors raised before or
 * after the page is asked, which start_cache messages prefetch, and how the real URL is read from
 * a dcache URL.
 */
#include "ads/core/DVADCacheURLLoader.h"

#include "ads/core/DVADCacheDMSGHandler.h"
#include "ads/core/DVASDKCorePageTestSupport.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVARequestError.h"
#include "platform/foundation/ValuesForTesting.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

constexpr const char* kDCacheURL = "dcache://media?url=https%3A%2F%2Fcdn.test%2Fclip.mp4";

platform::URL urlFrom(std::string_view text)
{
    return platform::URL::parse(text).value();
}

using platform::values_for_testing::text;

// Counts completion calls and keeps the last cache and error; the completion captures this, so the
// outcome must outlive the load it is passed to.
struct LoadOutcome {
    int calls{0};
    std::shared_ptr<DVAResourceCache> cache;
    std::optional<platform::Error> error;

    DVADCacheURLLoadCompletion completion()
    {
        return [this](const platform::URL&, std::shared_ptr<DVAResourceCache> loaded,
                      const std::optional<platform::Error>& failure) {
            ++calls;
            cache = std::move(loaded);
            error = failure;
        };
    }
};

// The core page stays silent for "ZEVA_DCache"; the test answers in its place.
class DVADCacheURLLoaderTest : public DVASDKCorePageTest {
protected:
    void SetUp() override
    {
        start(testVariantPage({"ZEVA_DCache"}));
        loadPage();
        // Files the page names must lie in this folder for a load to succeed.
        m_folder = DVACacheDirectoryURL().value();
    }

    // count is the running number of ZEVA_DCache calls expected so far; the tests pass 1 for the
    // first call and raise it by one per load.
    platform::Dictionary dcacheCall(std::size_t count) { return pageCallArguments("ZEVA_DCache", count); }

    // It holds nothing between calls, so each call may take a new one.
    DVADCacheURLLoader loader() const { return DVADCacheURLLoader(m_controller); }

    std::filesystem::path m_folder;
};

TEST_F(DVADCacheURLLoaderTest, AFileThePageNamesInTheCacheFolderIsWrappedAsACompletedCache)
{
    auto file = m_folder / "clip.dcache";
    // Ten bytes, so every successful case sees a cached size of 10 whatever content length the
    // page claims.
    std::ofstream(file, std::ios::binary) << "0123456789";
    struct Case {
        const char* name;
        platform::Dictionary result;
        bool loads;
        std::int64_t contentLength;
    };
    // The same in-folder file URL serves all loading cases; only the content length and type
    // change.
    std::string inFolder = "file://" + file.string();
    const Case cases[] = {
        {"a length as digits",
         {{"fileurl", inFolder}, {"content-type", "video/mp4"}, {"content-length", "1234"}},
         true,
         1234},
        {"a length as a number", {{"fileurl", inFolder}, {"content-length", 77}}, true, 77},
        {"a length of no meaning", {{"fileurl", inFolder}, {"content-length", "many"}}, true, 0},
        {"no file", {{"content-type", "video/mp4"}}, false, 0},
        {"an empty file URL", {{"fileurl", ""}}, false, 0},
        // The page may name only files of the SDK's cache folder.
        {"a file elsewhere", {{"fileurl", "file:///etc/passwd"}}, false, 0},
        {"a way out", {{"fileurl", "file://" + (m_folder / ".." / "x").string()}}, false, 0},
    };
    // Each load of a dcache URL makes exactly one page call, so asked matches the call number of
    // the current case.
    std::size_t asked = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LoadOutcome outcome;
        loader().loadDCacheURLWithCompletionBlock(urlFrom(kDCacheURL), outcome.completion());
        auto call = dcacheCall(++asked);
        const auto& arguments = *call.valueForKey("args").asDictionary();
        EXPECT_EQ(arguments.valueForKey("dcache_url"), platform::Value(kDCacheURL));
        // The disk-space dictionary read for the request carries disk_free_bytes.
        EXPECT_TRUE(arguments.valueForKey("environment").asDictionary()->get("disk_free_bytes"));
        answerPageCall(call, testCase.result);
        ASSERT_TRUE(spinUntil([&] { return outcome.calls == 1; }));
        if (!testCase.loads) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), kDVAErrorInternalError);
            EXPECT_EQ(outcome.error->localizedDescription(),
                      std::string("Failed to load dcache URL ") + kDCacheURL);
            EXPECT_FALSE(outcome.cache);
            continue;
        }
        ASSERT_TRUE(outcome.cache);
        EXPECT_FALSE(outcome.error);
        EXPECT_TRUE(outcome.cache->completed());
        EXPECT_EQ(outcome.cache->cachedContentSize(), 10);
        EXPECT_EQ(outcome.cache->contentLength(), testCase.contentLength);
        // The cache's request uses the real URL from the query, not the dcache URL.
        EXPECT_EQ(outcome.cache->request().url().absoluteString(), "https://cdn.test/clip.mp4");
        // Bytes 2 to 4 of "0123456789" read as "234", so the cache reads the page's file directly.
        EXPECT_EQ(text(outcome.cache->dataWithRange(2, 3)->value()), "234");
    }
    EXPECT_TRUE(std::filesystem::exists(file)) << "the page's file outlives the caches over it";
}

TEST_F(DVADCacheURLLoaderTest, AFileStillDownloadingIsHandedOutAsItsRunningCache)
{
    // The hanging fixture keeps the download running, so it is still listed as running when the
    // page's answer arrives.
    m_server->addFixture("/slow.mp4", {.failure = adserver::FixtureFailure::Hang});
    auto running = DVAResourceCache::create(platform::URLRequest(urlFrom(m_server->url("/slow.mp4"))),
                                            m_folder / "slow.dcache", DVARemoveFileOnDealloc::Yes);
    running->start();
    ASSERT_TRUE(spinUntil(
        [&] { return DVAResourceCache::runningCacheForFile(m_folder / "slow.dcache") != nullptr; }));

    LoadOutcome outcome;
    loader().loadDCacheURLWithCompletionBlock(urlFrom(kDCacheURL), outcome.completion());
    answerPageCall(dcacheCall(1), {{"fileurl", "file://" + (m_folder / "slow.dcache").string()}});
    ASSERT_TRUE(spinUntil([&] { return outcome.calls == 1; }));
    EXPECT_EQ(outcome.cache, running);
    // Cancelling ends the hanging download so it does not run on past the test.
    running->cancelWithError(std::nullopt);
}

TEST_F(DVADCacheURLLoaderTest, OnlyDCacheURLsReachThePage)
{
    LoadOutcome outcome;
    // An https URL is refused before any page call, with the completion run synchronously.
    loader().loadDCacheURLWithCompletionBlock(urlFrom("https://cdn.test/clip.mp4"), outcome.completion());
    ASSERT_EQ(outcome.calls, 1) << "at once";
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), kDVAErrorInternalError);
    EXPECT_EQ(outcome.error->localizedDescription(),
              "Provided URL https://cdn.test/clip.mp4 isn't a valid dcache URL.");

    // A page error reaches the caller as it is.
    m_controller->setSDKCoreJavaScriptCompletionBlockTimeoutInterval(1);
    LoadOutcome failed;
    loader().loadDCacheURLWithCompletionBlock(urlFrom(kDCacheURL), failed.completion());
    // Fetching the call first makes sure the request reached the page before time is advanced.
    dcacheCall(1);
    // The time-out is armed on the controller's queue around the time the call reaches the page, so
    // time keeps passing until it fires.
    ASSERT_TRUE(spinUntil([&] {
        advanceClock(std::chrono::seconds(2));
        return failed.calls == 1;
    }));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), kDVAErrorTimeout);
}

TEST_F(DVADCacheURLLoaderTest, StartCacheMessagesPrefetchOnlyDCacheURLs)
{
    DVADCacheDMSGHandler handler(m_controller);
    struct Case {
        const char* message;
        bool prefetches;
    };
    const Case cases[] = {
        {"dmsg://ad/"
         "dcache?action=start_cache&url=dcache%3A%2F%2Fm%3Furl%3Dhttps%253A%252F%252Fcdn.test%252Fa",
         true},
        // The scheme is compared as sent.
        {"dmsg://ad/dcache?action=start_cache&url=DCACHE%3A%2F%2Fm%3Furl%3Dx", false},
        {"dmsg://ad/dcache?action=start_cache&url=https%3A%2F%2Fcdn.test%2Fa", false},
        {"dmsg://ad/dcache?action=start_cache", false},
        {"dmsg://ad/dcache?action=stop_cache&url=dcache%3A%2F%2Fm", false},
        {"dmsg://ad/dcache", false},
    };
    std::size_t prefetched = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        // handleRequest reports true for every case, including an unknown sub-action and a missing
        // action, so an ignored action still counts as handled.
        EXPECT_TRUE(handler.handleRequest(urlFrom(testCase.message), nullptr));
        if (testCase.prefetches) {
            auto call = dcacheCall(++prefetched);
            EXPECT_FALSE(call.get("request_id")) << "nobody waits for the answer";
            EXPECT_EQ(call.valueForKey("args").asDictionary()->valueForKey("dcache_url").stringValue(),
                      "dcache://m?url=https%3A%2F%2Fcdn.test%2Fa");
        }
    }
    // Nothing else reached the page.
    platform::spinFor(std::chrono::milliseconds(5));
    dcacheCall(prefetched);
}

TEST(DVAURLFromDCacheURLTest, TheRealURLIsTheFirstURLQueryValue)
{
    struct Case {
        const char* dcacheURL;
        std::optional<std::string> url;
    };
    // With two "url" values the first wins; a missing value or another scheme gives nothing.
    const Case cases[] = {
        {"dcache://m?url=https%3A%2F%2Fcdn.test%2Fa.mp4&url=https%3A%2F%2Fother.test",
         "https://cdn.test/a.mp4"},
        {"dcache://m?other=1", std::nullopt},
        {"https://m?url=https%3A%2F%2Fcdn.test%2Fa.mp4", std::nullopt},
        {"dcache://m?url=", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.dcacheURL);
        auto url = DVAURLFromDCacheURL(urlFrom(testCase.dcacheURL));
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, testCase.url);
    }
}

} // namespace
} // namespace ads
