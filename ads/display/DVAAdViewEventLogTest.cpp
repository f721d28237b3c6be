/*
 * Checks that an ad view linked under a load's root in the shared logging hierarchy sends its
 * video and OpenGL events to that root's logbook logger, each nested under an "adview" key. The
 * fixture links a fresh logger to a root before each test and unlinks it afterwards.
 * makeLinkedAdView places an ad view's logging object beneath that root, and adViewRecords reads
 * back what the logging script received in the uploaded batches. The ad view only picks up the
 * logger once setAd starts a page load, so events sent before that are not recorded.
 */
#include "ads/display/DVAAdView.h"

#include "ads/display/DVADisplayTestSupport.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "ads/telemetry/DVALogbookLogger.h"
#include "ads/telemetry/DVALogbookTestSupport.h"
#include "ads/telemetry/DVALoggingHierarchy.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// An ad view linked under a load's root (as its slot links it), reporting to our logging script.
class DVAAdViewEventLogTest : public DVALogbookServerTest {
protected:
    DVAAdViewEventLogTest()
    {
        configure();
        m_logbook = loadedLogbook();
        m_logger = DVALogbookLogger::create(m_logbook);
        m_hierarchy.setLoggerForRootObject(m_logger, m_root);
    }
    // The hierarchy is a process-wide singleton, so the destructor unlinks the root again;
    // otherwise this logger would stay reachable from later tests.
    ~DVAAdViewEventLogTest() override { m_hierarchy.setLoggerForRootObject(nullptr, m_root); }

    std::unique_ptr<DVAAdView> makeLinkedAdView()
    {
        auto adView = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
        m_hierarchy.linkObjectWithChildObjects(m_root, {adView->loggingObject()});
        return adView;
    }
    // The payloads under "adview" of every record the script received, in order.
    std::vector<platform::Value> adViewRecords()
    {
        std::vector<platform::Value> records;
        for (const auto& batch : uploadedBatches()) {
            for (const auto& command : batch) {
                // Each uploaded command is a dictionary whose "params" may be absent or not a
                // dictionary; such commands are skipped, as are params without an "adview"
                // dictionary.
                const auto* params = command.asDictionary()->valueForKey("params").asDictionary();
                if (params && params->valueForKey("adview").isDictionary())
                    records.push_back(params->valueForKey("adview"));
            }
        }
        return records;
    }

    DVALoggingHierarchy& m_hierarchy = DVALoggingHierarchy::sharedInstance();
    DVALoggingHierarchyObject m_root;
    std::shared_ptr<DVALogbook> m_logbook;
    std::shared_ptr<DVALogbookLogger> m_logger;
    DVARecordingWebViewFactory m_factory;
};

TEST_F(DVAAdViewEventLogTest, ThePagesVideoRecordsReachTheLoadsLoggerUnderAdview)
{
    auto adView = makeLinkedAdView();
    // This is sent before any ad is set, so it appears nowhere in the expected records below,
    // which begin with the load event.
    adView->videoRenderingStarted();
    EXPECT_EQ(adView->logger(), nullptr) << "no page has begun loading yet";
    adView->setAd(DVAMakeHTMLAd("<p>ad</p>", "https://ads.example.test/creative"));
    ASSERT_EQ(adView->logger(), m_logger);

    adView->videoLoadStartedWithURL(platform::URL::parse("https://ads.example.test/clip.mp4").releaseValue());
    // A success without a URL is logged with an empty "url" string, as the second expected record
    // shows.
    adView->videoLoadSucceededWithURL(std::nullopt);
    adView->openGLVideoRenderingStarted();
    platform::Error noContext("DVAVideo", 3, "no context");
    adView->openGLVideoRenderingFailedWithError(noContext);
    adView->openGLVideoRenderingSucceeded();
    adView->videoRenderingStarted();
    adView->videoRenderingSucceeded();
    std::string id = m_logger->logbookID();
    m_logger.reset();

    // Uploads arrive asynchronously, so the test spins until all seven records are in before it
    // compares the whole sequence.
    ASSERT_TRUE(platform::spinUntil([&] { return adViewRecords().size() >= 7; }));
    using platform::Dictionary;
    const std::vector<platform::Value> expected{
        Dictionary{{"video_load_started", Dictionary{{"url", "https://ads.example.test/clip.mp4"}}}},
        Dictionary{{"video_load_succeeded", Dictionary{{"url", ""}}}},
        Dictionary{{"opengl_rendering_started", 1}},
        Dictionary{{"opengl_rendering_failed", DVALogbookErrorParameters(&noContext)}},
        Dictionary{{"opengl_rendering_succeeded", 1}},
        Dictionary{{"video_rendering_started", 1}},
        Dictionary{{"video_rendering_succeeded", 1}},
    };
    EXPECT_EQ(adViewRecords(), expected);
}

TEST_F(DVAAdViewEventLogTest, AVideoPlayerLogsUnderItsAdViewsLoadAndAnUnlinkedAdViewLogsNothing)
{
    auto adView = makeLinkedAdView();
    DVALoggingHierarchyObject player;
    // The player is linked under the ad view's logging object, so it gets the root's logger
    // through the hierarchy.
    adView->createdVideoPlayer(player);
    EXPECT_EQ(m_hierarchy.loggerForObject(player), m_logger);

    auto unlinked = DVAAdView::create({0, 0, 320, 50}, {}, m_factory.factory());
    unlinked->setAd(DVAMakeHTMLAd("<p>ad</p>", "https://ads.example.test/creative"));
    EXPECT_EQ(unlinked->logger(), nullptr);
    // With no logger the event has nowhere to go; the test only requires that the call completes.
    unlinked->videoRenderingStarted();
}

} // namespace
} // namespace ads
