/*
 * Tests DVAApplication's content hashing. The fixture builds the key window's screen: a label, a
 * text-offering page nested in a plain view, and a page whose script fails. After
 * startContentHashing, each traversal on the manual clock asks the screen's text sources for their
 * text. It then queues a DVAContent that carries a sequence number, a fingerprint and a score.
 * Tests advance m_clock to trigger traversals, then spin the main loop until the content with a
 * given sequence number shows up in contentQueue(). Settings changed through DVASetSettingsObject,
 * and undone by DVAScopedSettings, vary the interval, the shingling and the queue capacity.
 */
#include "ads/foundation/DVAApplication.h"

#include "ads/foundation/DVAContentQueue.h"
#include "ads/foundation/DVAPageTextSource.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/RecordingWebView.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Two paragraphs kept (35 and 8 UTF-16 units), one too short; seven words and eight ideographs.
constexpr const char* phrasebookText = "Learn to say hello in Chinese today\n你好朋友们早上好\nok";
// Worked out by hand from the published MurmurHash3 and MD5: five shingles, 20 bytes.
constexpr const char* phrasebookFingerprint = "78DqPR0iNt9ptblm2Qq6r4R0QFA=";

// The shape of the display library's older engine: a wrapper view over its platform web view that
// offers the page's text.
class TextOfferingPage : public platform::View, public DVAPageTextSource {
public:
    // addSubview hands back a reference to the view it now holds, so m_webView stays valid for as
    // long as this wrapper view lives.
    TextOfferingPage() : m_webView(addSubview(std::make_unique<platform::RecordingWebView>())) {}
    platform::RecordingWebView& webView() const { return m_webView; }

    // Forwards the harvest script unchanged, so it is recorded in evaluatedScripts() and answered
    // by whatever setScriptAnswer installed.
    void evaluatePageTextScript(const std::string& script, Completion completion) override
    {
        m_webView.evaluateJavaScript(script, std::move(completion));
    }

private:
    platform::RecordingWebView& m_webView;
};

// A page whose scripts answer only when the test says so, like a busy one; destroying its view
// drops the unanswered completions, as the engines do.
class LateAnsweringPage : public platform::View, public DVAPageTextSource {
public:
    // std::exchange empties the list before any completion runs, so a completion that leads to a
    // new evaluatePageTextScript call adds to a fresh vector instead of the one being walked.
    void answerAll(const std::string& text)
    {
        for (auto& completion : std::exchange(m_completions, {}))
            completion(platform::Value(text));
    }
    // Tests poll this to know a traversal has reached this page and is waiting on it.
    std::size_t pendingCount() const { return m_completions.size(); }

    // The script is ignored and the completion is held until answerAll runs or the view is
    // destroyed.
    void evaluatePageTextScript(const std::string&, Completion completion) override
    {
        m_completions.push_back(std::move(completion));
    }

private:
    std::vector<Completion> m_completions;
};

// The key window's root screen: a label (never harvested), a page inside a plain view, and a second
// page whose script fails.
class DVAApplicationContentHashingTest : public testing::Test {
protected:
    // Member initialisers have already run by now, so the manual clock, the settings scope, the
    // window and the application exist before the screen is built.
    DVAApplicationContentHashingTest()
    {
        platform::Application::shared().resetForTesting();
        auto root = std::make_unique<platform::ViewController>();
        auto& view = root->view();
        view.addSubview(std::make_unique<platform::Label>())
            .setText("A label shows text that is not harvested");
        auto& box = view.addSubview(std::make_unique<platform::View>());
        m_page = &box.addSubview(std::make_unique<TextOfferingPage>());
        // The lambda reads m_pageText on every call, so changing m_pageText between traversals
        // changes what the next one hashes, as the capacity test does.
        m_page->webView().setScriptAnswer(
            [this](const std::string&) { return platform::ErrorOr<platform::Value>(m_pageText); });
        // The error answer must add nothing to the fingerprint, since the first test still expects
        // the fingerprint of phrasebookText alone with this page on screen.
        auto& failing = view.addSubview(std::make_unique<TextOfferingPage>()).webView();
        failing.setScriptAnswer([](const std::string&) {
            return platform::ErrorOr<platform::Value>(platform::Error("WKErrorDomain", 4, ""));
        });
        m_window->setRootViewController(std::move(root));
        m_window->makeKeyAndVisible();
    }
    // Hashing is stopped first so no traversal starts during teardown. The main loop is drained
    // after the application goes, so queued callbacks finish while the window and its views still
    // exist.
    ~DVAApplicationContentHashingTest() override
    {
        m_application->stopContentHashing();
        m_application.reset();
        platform::drainMainLoop();
        m_window.reset();
        platform::Application::shared().resetForTesting();
    }

    // Waits for the traversal that makes the content with this sequence number to be queued.
    std::shared_ptr<DVAContent> waitForContent(uint64_t sequenceNumber)
    {
        // The queue is null before the first start, so each poll checks it before looking up the
        // sequence number.
        std::shared_ptr<DVAContent> content;
        EXPECT_TRUE(platform::spinUntil([&] {
            auto queue = m_application->contentQueue();
            content = queue ? queue->contentWithSequenceNumber(sequenceNumber) : nullptr;
            return content != nullptr;
        })) << "no content "
            << sequenceNumber;
        return content;
    }

    // Only the fixture's own page is counted; each traversal runs its script once, so this count
    // stands in for the number of traversals.
    std::size_t scriptsRun() const { return m_page->webView().evaluatedScripts().size(); }

    // Lets a traversal that should not happen have its chance to show up.
    void expectNoTraversalAfter(std::chrono::milliseconds advance)
    {
        // Advances the manual clock, then spins 20 ms of real time so any traversal the advance
        // scheduled has time to run its script.
        std::size_t before = scriptsRun();
        m_clock.advance(advance);
        platform::spinFor(20ms);
        EXPECT_EQ(scriptsRun(), before);
    }

    // m_clock is declared first, so it is constructed before m_application and destroyed after it.
    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    std::unique_ptr<platform::Window> m_window =
        std::make_unique<platform::Window>(platform::Rect(0, 0, 320, 480));
    TextOfferingPage* m_page{nullptr};
    std::string m_pageText = phrasebookText;
    std::shared_ptr<DVAApplication> m_application = DVAApplication::create();
};

// With no interval setting a traversal comes 10 s after the start: nothing at 9 s, content 1 at 10
// s. Its score, 35 + 8 + 1 = 44, falls to -56 once served, and it is then no longer offered.
TEST_F(DVAApplicationContentHashingTest, TurnsWebViewTextIntoKnownFingerprintsServedByScore)
{
    m_application->startContentHashing();
    expectNoTraversalAfter(9s);
    m_clock.advance(1s);
    auto first = waitForContent(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(m_page->webView().evaluatedScripts(), (std::vector<std::string>{"document.body.innerText"}));
    EXPECT_EQ(first->fingerprint(), phrasebookFingerprint);
    EXPECT_EQ(first->score(), 35 + 8 + 1);

    // Served once, its score falls to 44 - 100 and it is not served again.
    EXPECT_EQ(m_application->fingerprintWithServedPenaltyDeduction(), phrasebookFingerprint);
    EXPECT_EQ(first->score(), -56);
    EXPECT_EQ(m_application->fingerprintWithServedPenaltyDeduction(), std::nullopt);

    // The unchanged screen again: the newer content replaces the older twin.
    m_clock.advance(10s);
    auto second = waitForContent(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fingerprint(), phrasebookFingerprint);
    EXPECT_EQ(m_application->contentQueue()->contentWithSequenceNumber(1), nullptr);
    EXPECT_EQ(m_application->fingerprintWithServedPenaltyDeduction(), phrasebookFingerprint);
}

// A web view that does not offer its page's text (the full engine's wrapper, or a bare platform web
// view) is not asked for it, whatever its page shows.
TEST_F(DVAApplicationContentHashingTest, OnlyPagesThatOfferTheirTextAreRead)
{
    // The two extra web views are plain RecordingWebViews, not DVAPageTextSources, so only the
    // fixture's page runs a script and the fingerprint stays that of phrasebookText.
    auto& screen = m_window->rootViewController()->view();
    auto& wrapped = screen.addSubview(std::make_unique<platform::View>())
                        .addSubview(std::make_unique<platform::RecordingWebView>());
    auto& bare = screen.addSubview(std::make_unique<platform::RecordingWebView>());
    for (auto* unread : {&wrapped, &bare}) {
        unread->setScriptAnswer(
            [](const std::string&) { return platform::ErrorOr<platform::Value>("多少钱太贵了便宜一点吧"); });
    }
    m_application->startContentHashing();
    m_clock.advance(10s);
    auto content = waitForContent(1);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->fingerprint(), phrasebookFingerprint);
    EXPECT_EQ(scriptsRun(), 1u);
    EXPECT_TRUE(wrapped.evaluatedScripts().empty());
    EXPECT_TRUE(bare.evaluatedScripts().empty());
}

// The late page's completion is held, so content 1 must not be queued until answerAll. The 20 ms
// spin gives any early queueing a chance to show.
TEST_F(DVAApplicationContentHashingTest, ContentWaitsForEveryPageToAnswerOrGoAway)
{
    auto& late = m_window->rootViewController()->view().addSubview(std::make_unique<LateAnsweringPage>());
    m_application->startContentHashing();
    m_clock.advance(10s);
    ASSERT_TRUE(platform::spinUntil([&] { return late.pendingCount() == 1 && scriptsRun() == 1; }));
    platform::spinFor(20ms);
    EXPECT_EQ(m_application->contentQueue()->contentWithSequenceNumber(1), nullptr)
        << "queued before every answer";

    // The fingerprint now covers both pages' text.
    late.answerAll("多少钱太贵了便宜一点吧");
    auto both = waitForContent(1);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->fingerprint(), "8sQvrR0iNt8Z4N3wabW5ZtkKuq_n7JanpLLBOYR0QFCX2mXacQ2ERw==");

    // A page destroyed before it answers holds nothing up.
    m_clock.advance(10s);
    ASSERT_TRUE(platform::spinUntil([&] { return late.pendingCount() == 1 && scriptsRun() == 2; }));
    (void)late.removeFromSuperview();
    auto withoutIt = waitForContent(2);
    ASSERT_TRUE(withoutIt);
    EXPECT_EQ(withoutIt->fingerprint(), phrasebookFingerprint);
}

// The text view's text joins the fixture page's text, giving the same fingerprint as the two-page
// case above.
TEST_F(DVAApplicationContentHashingTest, TextViewsAreHarvestedLikeWebViews)
{
    auto& textView =
        m_window->rootViewController()->view().addSubview(std::make_unique<platform::TextView>());
    textView.setText("多少钱太贵了便宜一点吧");
    m_application->startContentHashing();
    m_clock.advance(10s);
    auto content = waitForContent(1);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->fingerprint(), "8sQvrR0iNt8Z4N3wabW5ZtkKuq_n7JanpLLBOYR0QFCX2mXacQ2ERw==");
}

TEST_F(DVAApplicationContentHashingTest, StopsAndStartsAgainWithAFreshQueue)
{
    // Before any start there is no queue, so nothing is served.
    EXPECT_EQ(m_application->fingerprintWithServedPenaltyDeduction(), std::nullopt);
    m_application->startContentHashing();
    auto queue = m_application->contentQueue();
    m_clock.advance(10s);
    ASSERT_TRUE(waitForContent(1));

    // Starting while running changes nothing.
    m_application->startContentHashing();
    EXPECT_EQ(m_application->contentQueue(), queue);
    m_clock.advance(10s);
    ASSERT_TRUE(waitForContent(2));

    // Stopped: no more traversals, but the last fingerprints are still served.
    m_application->stopContentHashing();
    // A second stop has no further effect; 30 s without a traversal shows both stops took hold.
    m_application->stopContentHashing();
    expectNoTraversalAfter(30s);
    // The stopped queue still serves its newest content.
    EXPECT_EQ(m_application->fingerprintWithServedPenaltyDeduction(), phrasebookFingerprint);

    // A new start replaces the queue, and its traversals count from 1 again.
    m_application->startContentHashing();
    // The restart drops the old queue, so nothing is served until the new queue fills, and lookups
    // begin at sequence number 1 again.
    EXPECT_NE(m_application->contentQueue(), queue);
    EXPECT_EQ(m_application->fingerprintWithServedPenaltyDeduction(), std::nullopt);
    m_clock.advance(10s);
    auto restarted = waitForContent(1);
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->fingerprint(), phrasebookFingerprint);
}

// Per the cases: a number of seconds, including the fractional 2.5 s, or a numeric string is used
// as given. Zero, negatives, non-numeric strings and an absent setting give the default of 10 s.
TEST_F(DVAApplicationContentHashingTest, ServerIntervalsAreClampedToUsableOnes)
{
    struct Case {
        std::optional<platform::Value> interval;
        std::chrono::milliseconds firstTraversal;
    };
    const Case cases[] = {
        {std::nullopt, 10s},       {platform::Value(2.5), 2500ms}, {platform::Value("4"), 4s},
        {platform::Value(0), 10s}, {platform::Value(-3), 10s},     {platform::Value("soon"), 10s},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.interval ? testCase.interval->stringValue() : "absent");
        if (testCase.interval)
            DVASetSettingsObject("traversal_interval", *testCase.interval);
        else
            DVARemoveSettingsObject("traversal_interval");
        // A fresh application per case picks up the setting just written. The fixture's own
        // application is never started here, so every counted script comes from this one.
        auto application = DVAApplication::create();
        application->startContentHashing();
        std::size_t before = scriptsRun();
        // The traversal must not come 100 ms early, and must come exactly at the interval.
        expectNoTraversalAfter(testCase.firstTraversal - 100ms);
        m_clock.advance(100ms);
        EXPECT_TRUE(platform::spinUntil([&] { return scriptsRun() == before + 1; }));
        application->stopContentHashing();
        // Let the traversal end before the application goes.
        EXPECT_TRUE(platform::spinUntil(
            [&] { return application->contentQueue()->contentWithSequenceNumber(1) != nullptr; }));
    }
}

// shingle_length 3 and maximum_shingle_count 2 change the fingerprint. Zero or negative values
// fall back to the defaults, giving phrasebookFingerprint. minimum_paragraph_length 10 changes it
// as well.
TEST_F(DVAApplicationContentHashingTest, ShinglingSettingsApplyAndUnusableOnesFallBackToDefaults)
{
    struct Case {
        const char* setting;
        int64_t value;
        const char* fingerprint;
    };
    const Case cases[] = {
        {"shingle_length", 3, "iTBa0y579K_gGGz5rmtxrYmj-GpzF7Es5ZDZodp_jmJJF8Xo3ZlBBQ=="},
        {"shingle_length", 0, phrasebookFingerprint},
        {"shingle_length", -2, phrasebookFingerprint},
        {"maximum_shingle_count", 2, "2Qq6r4R0QFA="},
        {"maximum_shingle_count", 0, phrasebookFingerprint},
        {"minimum_paragraph_length", 10, "abW5ZtkKuq8="},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.setting) + " " + std::to_string(testCase.value));
        DVASetSettingsObject(testCase.setting, testCase.value);
        // Each case restarts hashing, which makes a fresh queue, so its content is again sequence
        // number 1.
        m_application->startContentHashing();
        m_clock.advance(10s);
        auto content = waitForContent(1);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->fingerprint(), testCase.fingerprint);
        m_application->stopContentHashing();
        // Removing the setting keeps it from changing the next case.
        DVARemoveSettingsObject(testCase.setting);
    }
}

// Capacity 1 keeps only the newest content. Capacity 2 keeps both, and 0 or a negative value falls
// back to a capacity that also keeps both.
TEST_F(DVAApplicationContentHashingTest, QueueCapacityComesFromSettingsAndMustBePositive)
{
    struct Case {
        int64_t capacity;
        bool keepsOlder;
    };
    const Case cases[] = {{1, false}, {2, true}, {0, true}, {-4, true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.capacity);
        DVASetSettingsObject("content_queue_maximum_capacity", testCase.capacity);
        // The text is reset for each case and changed before the second traversal. If the two
        // contents shared a fingerprint, the newer would replace the older whatever the capacity.
        m_pageText = phrasebookText;
        m_application->startContentHashing();
        m_clock.advance(10s);
        ASSERT_TRUE(waitForContent(1));
        m_pageText = "Where is the train station please";
        m_clock.advance(10s);
        ASSERT_TRUE(waitForContent(2));
        EXPECT_EQ(m_application->contentQueue()->contentWithSequenceNumber(1) != nullptr,
                  testCase.keepsOlder);
        m_application->stopContentHashing();
    }
}

TEST_F(DVAApplicationContentHashingTest, AdditionalEarlyActivitiesStartHashingWhenContentURLsAreEnabled)
{
    // Without content_url_enabled the additional activities leave hashing off.
    m_application->runAdditionalEarlyActivities();
    EXPECT_EQ(m_application->contentQueue(), nullptr);

    DVASetSettingsObject("content_url_enabled", true);
    // A new application is created once the setting is in place, and it must be stopped before it
    // goes.
    auto enabled = DVAApplication::create();
    enabled->runAdditionalEarlyActivities();
    EXPECT_NE(enabled->contentQueue(), nullptr);
    enabled->stopContentHashing();
}

} // namespace
} // namespace ads
