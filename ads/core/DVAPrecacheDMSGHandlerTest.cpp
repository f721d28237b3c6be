/*
 * Drives the precache handler against a local ad server that serves a 20000-byte video. It reads
 * what the page was told from the recording ad view's "post onPrecacheEvent {json}" lines. The
 * fixture and the start test each run under their own temporary cache folder, set through
 * XDG_CACHE_HOME, and spin the main loop until the events or files they expect appear. The cases
 * cover the order of events and the byte threshold, aborts, the refusal of non-web sources, one
 * download shared between pages, and the deletion of an earlier run's files.
 */
#include "ads/core/DVAPrecacheDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/foundation/DVAFiles.h"
#include "ads/foundation/DVAFolderHoldingProcess.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/foundation/URLComponents.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ads {
namespace {

// The events the page was sent, each as {"event", "bytesLoaded", "totalBytes", ...}.
std::vector<platform::Dictionary> precacheEvents(const DVARecordingDMSGAdView& adView)
{
    // Keeps only the ad view's onPrecacheEvent lines, in order, and parses the JSON after the
    // prefix; a line whose text is not a JSON object is skipped rather than failing the test.
    std::vector<platform::Dictionary> events;
    const std::string prefix = "post onPrecacheEvent ";
    for (const auto& call : adView.calls) {
        if (!call.starts_with(prefix))
            continue;
        auto info = platform::parseJson(call.substr(prefix.size()));
        if (!info.isError() && info->isDictionary())
            events.push_back(*info->asDictionary());
    }
    return events;
}

// Reduces events to their "event" names, e.g. {"precacheProgress", "precacheComplete"}, so that a
// whole sequence can be compared at once.
std::vector<std::string> names(const std::vector<platform::Dictionary>& events)
{
    std::vector<std::string> result;
    for (const auto& event : events)
        result.push_back(event.valueForKey("event").stringValue());
    return result;
}

class DVAPrecacheDMSGHandlerTest : public testing::Test {
protected:
    // The root is named after the test process's pid, and XDG_CACHE_HOME points the SDK's cache
    // folder into it while the fixture lives.
    DVAPrecacheDMSGHandlerTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-precache-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()}})
    {
        // At 80000 bytes a second the 20000-byte body takes about a quarter of a second, so it
        // arrives over time and progress at a byte threshold can be seen before completion.
        m_server->addFixture(
            "/video.mp4",
            {.contentType = "video/mp4", .body = std::string(20000, 'v'), .throttleBytesPerSecond = 80000});
    }
    ~DVAPrecacheDMSGHandlerTest() override
    {
        // The handler is released first and the main loop drained, so that work its release leaves
        // queued, such as deleting its file, runs before the root is removed.
        m_handler.reset();
        platform::drainMainLoop();
        std::filesystem::remove_all(m_root);
    }

    void send(const platform::Dictionary& parameters)
    {
        m_handler->adViewDidReceivePrecacheNotification(&m_adView, parameters);
    }
    std::string video() const { return m_server->url("/video.mp4"); }

    // Members are built in declaration order, so the environment is set before the handler is
    // created; the handler's first-creation cleanup and its files therefore use the temporary
    // cache folder.
    std::filesystem::path m_root;
    platform::ScopedEnvironment m_environment;
    std::unique_ptr<adserver::AdServer> m_server = adserver::AdServer::start({}).releaseValue();
    DVARecordingDMSGAdView m_adView;
    std::shared_ptr<DVAPrecacheDMSGHandler> m_handler = DVAPrecacheDMSGHandler::create();
};

TEST_F(DVAPrecacheDMSGHandlerTest, ProgressOnTheResponseOnceAtTheThresholdThenComplete)
{
    // The second ask for the same src while the first runs adds no event and no request, as the
    // three events and the single request checked below show.
    send({{"src", video()}, {"notifyBytes", "1000"}});
    send({{"src", video()}, {"notifyBytes", "1000"}});
    // Waits first for three events and then for the last one to be the completion, since the body
    // is still loading when the first events arrive.
    ASSERT_TRUE(platform::spinUntil([&] { return names(precacheEvents(m_adView)).size() >= 3; }));
    ASSERT_TRUE(
        platform::spinUntil([&] { return names(precacheEvents(m_adView)).back() == "precacheComplete"; }));

    auto events = precacheEvents(m_adView);
    // With a threshold of 1000 the page gets one progress event when the response arrives, one the
    // first time bytesLoaded reaches 1000, and then the completion; the chunks in between add
    // nothing.
    EXPECT_EQ(names(events),
              (std::vector<std::string>{"precacheProgress", "precacheProgress", "precacheComplete"}));
    EXPECT_GE(events[1].valueForKey("bytesLoaded").integerValue(), 1000);
    const auto& complete = events.back();
    EXPECT_EQ(complete.valueForKey("bytesLoaded"), platform::Value(20000));
    EXPECT_EQ(complete.valueForKey("totalBytes"), platform::Value(20000));
    EXPECT_EQ(complete.valueForKey("src"), platform::Value(video()));
    EXPECT_EQ(complete.valueForKey("content_type"), platform::Value("video/mp4"));
    EXPECT_EQ(m_server->requestsForPath("/video.mp4").size(), 1u) << "a second src waits for an abort";

    // Turns the cachedSrc file URL back into a path, which succeeds only for a file under the
    // SDK's cache folder.
    auto file = DVACacheFileFromFileURL(complete.valueForKey("cachedSrc").stringValue());
    ASSERT_TRUE(file) << "the file lies in the SDK's cache folder";
    EXPECT_EQ(std::filesystem::file_size(*file), 20000u);
    // The file lies in <cache>/Precache/<pid>/, the folder of this process.
    EXPECT_EQ(file->parent_path().filename(), std::to_string(::getpid()));
    EXPECT_EQ(file->parent_path().parent_path().filename(), DVAPrecacheDMSGHandler::kPrecacheFolderName);

    // An abort answers during the call, before any spinning, with the bytes loaded so far, and the
    // file is gone by the time the call returns.
    send({{"abort", "1"}});
    EXPECT_EQ(names(precacheEvents(m_adView)).back(), "precacheCanceled");
    EXPECT_EQ(precacheEvents(m_adView).back().valueForKey("bytesLoaded"), platform::Value(20000));
    EXPECT_FALSE(std::filesystem::exists(*file)) << "an abort deletes the file";
    EXPECT_EQ(m_handler->resourceCache(), nullptr);
}

TEST_F(DVAPrecacheDMSGHandlerTest, AnAbortCancelsWithWhatWasLoaded)
{
    // With nothing asked yet an abort still answers: canceled, with 0 bytes and an empty
    // cachedSrc.
    send({{"abort", "1"}});
    auto events = precacheEvents(m_adView);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].valueForKey("event"), platform::Value("precacheCanceled"));
    EXPECT_EQ(events[0].valueForKey("bytesLoaded"), platform::Value(0));
    EXPECT_EQ(events[0].valueForKey("cachedSrc"), platform::Value(""));

    // A message that holds both src and abort is treated as an abort. After 20 ms, time enough for
    // a request to reach the server, none has come.
    send({{"src", video()}, {"abort", "1"}});
    EXPECT_EQ(names(precacheEvents(m_adView)),
              (std::vector<std::string>{"precacheCanceled", "precacheCanceled"}));
    platform::spinFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(m_server->requestsForPath("/video.mp4").empty());
}

TEST_F(DVAPrecacheDMSGHandlerTest, OnlyTheWebIsFetchedAndTheFileGoesWithTheHandler)
{
    // A file URL is refused during the call with a canceled event, and no download is made.
    send({{"src", "file:///etc/passwd"}});
    EXPECT_EQ(names(precacheEvents(m_adView)), std::vector<std::string>{"precacheCanceled"});
    EXPECT_EQ(m_handler->resourceCache(), nullptr);

    send({{"src", video()}});
    // resourceCache() is null until a download exists, hence the check before asking whether it
    // completed.
    ASSERT_TRUE(platform::spinUntil(
        [&] { return m_handler->resourceCache() && m_handler->resourceCache()->completed(); }));
    auto file = m_handler->resourceCache()->fileURL();
    EXPECT_TRUE(std::filesystem::exists(file));
    // Releasing the handler, the download's only holder, deletes the file; the spin allows the
    // deletion to come from the main loop rather than during reset.
    m_handler.reset();
    ASSERT_TRUE(platform::spinUntil([&] { return !std::filesystem::exists(file); }));
}

// Pages that ask for the same file at once share its download: one request and one file, of which each
// page hears; a page that asks once it is there hears so at once. The file stays while a page holds it
// and goes with the last. A download that failed is shared no more: the next page's ask is a new one.
TEST_F(DVAPrecacheDMSGHandlerTest, PagesAskingForTheSameFileShareOneDownload)
{
    // This page sets no threshold, and the other page sets 1000.
    send({{"src", video()}});
    DVARecordingDMSGAdView otherAdView;
    auto other = DVAPrecacheDMSGHandler::create();
    other->adViewDidReceivePrecacheNotification(&otherAdView, {{"src", video()}, {"notifyBytes", "1000"}});
    auto lastEvent = [](const DVARecordingDMSGAdView& adView) {
        auto events = precacheEvents(adView);
        return events.empty() ? platform::Dictionary() : events.back();
    };
    ASSERT_TRUE(platform::spinUntil([&] {
        return lastEvent(m_adView).valueForKey("event").stringValue() == "precacheComplete" &&
               lastEvent(otherAdView).valueForKey("event").stringValue() == "precacheComplete";
    }));
    EXPECT_EQ(m_server->requestsForPath("/video.mp4").size(), 1u);
    auto cachedSource = lastEvent(m_adView).valueForKey("cachedSrc");
    EXPECT_EQ(lastEvent(otherAdView).valueForKey("cachedSrc"), cachedSource);
    // The other page hears progress on the response and once at its own threshold of 1000, however
    // the first page's events fall.
    EXPECT_EQ(names(precacheEvents(otherAdView)),
              (std::vector<std::string>{"precacheProgress", "precacheProgress", "precacheComplete"}))
        << "each page's own threshold";

    DVARecordingDMSGAdView lateAdView;
    auto late = DVAPrecacheDMSGHandler::create();
    // The late page joins a download that has already finished and hears its completion during the
    // call, with the full 20000 bytes and the same cachedSrc.
    late->adViewDidReceivePrecacheNotification(&lateAdView, {{"src", video()}});
    EXPECT_EQ(names(precacheEvents(lateAdView)), std::vector<std::string>{"precacheComplete"});
    EXPECT_EQ(lastEvent(lateAdView).valueForKey("bytesLoaded"), platform::Value(20000));
    EXPECT_EQ(lastEvent(lateAdView).valueForKey("cachedSrc"), cachedSource);

    auto file = DVACacheFileFromFileURL(cachedSource.stringValue());
    ASSERT_TRUE(file);
    // An abort in one page releases only that page's hold; the file stays while the other two
    // handlers keep the download.
    send({{"abort", "1"}});
    EXPECT_EQ(names(precacheEvents(m_adView)).back(), "precacheCanceled");
    EXPECT_TRUE(std::filesystem::exists(*file)) << "the other pages hold it";
    other.reset();
    late.reset();
    ASSERT_TRUE(platform::spinUntil([&] { return !std::filesystem::exists(*file); }));

    // A 404 makes the download fail, and the page hears this as canceled with the missing src.
    m_server->addFixture("/missing.mp4", {.status = 404});
    auto missing = m_server->url("/missing.mp4");
    send({{"src", missing}});
    ASSERT_TRUE(platform::spinUntil([&] {
        return lastEvent(m_adView).valueForKey("src").stringValue() == missing &&
               lastEvent(m_adView).valueForKey("event").stringValue() == "precacheCanceled";
    }));
    DVARecordingDMSGAdView retryingAdView;
    auto retrying = DVAPrecacheDMSGHandler::create();
    // The failed download was unshared, so this second ask starts a request of its own, which
    // makes two requests for the path.
    retrying->adViewDidReceivePrecacheNotification(&retryingAdView, {{"src", missing}});
    ASSERT_TRUE(platform::spinUntil([&] { return !precacheEvents(retryingAdView).empty(); }));
    EXPECT_EQ(m_server->requestsForPath("/missing.mp4").size(), 2u);
}

// The first handler made under a cache folder deletes what an earlier run left there, a folder named
// after a process that runs now included (the number was an ended process's before), but not the files
// of another process that runs on beside it, and its download takes no name of theirs.
TEST(DVAPrecacheDMSGHandlerStartTest, TheFirstHandlerDeletesFilesOfAnEarlierRunOnly)
{
    // Sets its own root and XDG_CACHE_HOME, as the fixture does, since this test runs without the
    // fixture.
    auto root = std::filesystem::temp_directory_path() / ("dva-precache-start-" + std::to_string(::getpid()));
    platform::ScopedEnvironment environment({{"XDG_CACHE_HOME", (root / "cache").string()}});
    auto server = adserver::AdServer::start({}).releaseValue();
    server->addFixture("/video.mp4", {.contentType = "video/mp4", .body = std::string(20000, 'v')});
    auto folder = DVACacheDirectoryURL(DVAPrecacheDMSGHandler::kPrecacheFolderName).value();
    // One leftover lies directly in the Precache folder. The other lies in a folder named after
    // the parent process's pid, the number of a process that is running now.
    auto leftover = folder / "precache_0.cache";
    auto leftUnderALiveNumber = folder / std::to_string(::getppid()) / "precache_0.cache";
    std::filesystem::create_directories(leftUnderALiveNumber.parent_path());
    std::ofstream(leftover) << "earlier run";
    std::ofstream(leftUnderALiveNumber) << "earlier run";
    // A helper holds a folder under the Precache folder with a file named precache_0.cache, a name
    // this process's downloads also use; the test expects that file to still read "running" at the
    // end.
    DVAFolderHoldingProcess runningProcess(folder, "precache_0.cache");
    ASSERT_TRUE(runningProcess.holdsItsFolder());
    auto running = runningProcess.file();

    DVARecordingDMSGAdView adView;
    // Making the handler starts the cleanup. The test waits for the cleanup rather than expecting
    // it to be done when create returns.
    auto handler = DVAPrecacheDMSGHandler::create();
    EXPECT_TRUE(platform::spinUntil([&] {
        return !std::filesystem::exists(leftover) && !std::filesystem::exists(leftUnderALiveNumber);
    }));
    handler->adViewDidReceivePrecacheNotification(&adView, {{"src", server->url("/video.mp4")}});
    ASSERT_TRUE(platform::spinUntil(
        [&] { return handler->resourceCache() && handler->resourceCache()->completed(); }));
    // The download goes into the folder named after this process's pid.
    EXPECT_EQ(handler->resourceCache()->fileURL().parent_path(), folder / std::to_string(::getpid()));
    std::ifstream kept(running);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "running");
    // Releases and drains before removing the root, as the fixture's destructor does.
    handler.reset();
    platform::drainMainLoop();
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace ads
