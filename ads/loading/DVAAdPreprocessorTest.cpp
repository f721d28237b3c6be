/*
 * Tests the preprocessor end to end against the slot fixture's recording fetcher, display and ad
 * view, on a manual clock so time-outs fire only when a test advances it. Each test calls start,
 * which makes a preprocessor and records every completion in m_outcomes; loadPage then answers the
 * fetcher's last request and walks the slot through its load steps, and send posts the page's
 * messages as notifications. onlyOutcome drains the main loop first, because the completion always
 * runs on a later turn, then expects exactly one outcome.
 */
#include "ads/loading/DVAAdPreprocessor.h"

#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAdTestSupport.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/ManualClock.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

// Set as the support page setting for every test, so supportHTMLURL resolves to it even though no
// core page is registered.
constexpr const char* kSupportPage = "https://ads.example/native-ad-support.html";

// One call of the completion handler, with its three arguments kept as they arrived.
struct Outcome {
    std::optional<platform::Value> adConfiguration;
    std::shared_ptr<DVASlot> slot;
    std::optional<platform::Error> error;
};

// One preprocessor over the slot fixture's recording neighbours: the fetcher records the support
// page's load and the recording ad view stands for the page.
class DVAAdPreprocessorTest : public testing::Test {
protected:
    DVAAdPreprocessorTest() { m_settings.set("native_ad_support_url", kSupportPage); }

    // The default entry is a small valid JSON object. Each call makes a fresh preprocessor and
    // destroys any earlier one, while outcomes keep piling up until a test clears them.
    void start(std::string entry = R"({"ads":[]})")
    {
        m_preprocessor = DVAAdPreprocessor::initWithAdUnitID("/1/native");
        m_preprocessor->preprocessNativeAdJSONCompletionHandler(
            std::move(entry), [this](auto adConfiguration, auto slot, auto error) {
                m_outcomes.push_back({std::move(adConfiguration), std::move(slot), std::move(error)});
            });
    }
    // The support page comes back and finishes loading in the preprocessor's ad view.
    void loadPage()
    {
        // When starting never asked the fetcher for the page, as with a rejected entry or URL,
        // this returns from the helper with a failure rather than reading an empty list.
        ASSERT_FALSE(m_fixture.m_fetcher->ads.empty());
        // The last requested ad stands for the support page: it becomes an HTML response and goes
        // back through the fetcher's delegate, which is held weakly, hence the lock.
        auto page = m_fixture.m_fetcher->ads.back();
        page->setResponseType(DVAAdResponseType::HTML);
        page->setAdHTML("<script>support</script>");
        m_fixture.m_fetcher->delegates.back().lock()->adFetcherDidFetchAd(page);
        auto& slot = *m_preprocessor->slot();
        // The three slot steps run in a real load's order; after the last one the preprocessor
        // counts the page as loaded, and its time-out starts then.
        slot.didReceiveValidAd();
        slot.didLoadAdHTMLInWebView();
        slot.adFinishedLoadingContent();
    }
    DVARecordingSlotAdView& page() { return *m_fixture.m_display->adViews.back(); }
    // Messages come from the page's ad view unless a test names another sender; the preprocessor
    // listens only to its own view's messages.
    void send(const char* message, platform::Dictionary parameters = {}, const void* sender = nullptr)
    {
        platform::NotificationCenter::defaultCenter().post(
            message, sender ? sender : static_cast<const platform::View*>(&page()), std::move(parameters));
    }
    // Each script function the page was asked to call, with its arguments as the JSON text the page gets.
    std::vector<std::string> scriptCalls() const
    {
        // Script text passed as a string fails the check below; only named calls with structured
        // arguments are kept, each written as one JSON string to compare.
        std::vector<std::string> calls;
        for (const auto& call : m_fixture.m_display->adViews.back()->pageCalls) {
            EXPECT_NE(call.kind, "script") << "no script text is made for the page: " << call.name;
            if (call.kind == "call")
                calls.push_back(call.name + " " + platform::toJson(platform::Value(call.arguments)));
        }
        return calls;
    }
    const Outcome& onlyOutcome()
    {
        // Draining first lets a completion queued for a later turn run; with no outcome, an empty
        // static Outcome comes back so the caller's ASSERTs fail instead of reading past the
        // vector.
        platform::drainMainLoop();
        EXPECT_EQ(m_outcomes.size(), 1u);
        static const Outcome none;
        return m_outcomes.empty() ? none : m_outcomes.front();
    }

    // Members are destroyed in reverse order, so the clock outlives the preprocessor and the
    // fixture that schedule work on it.
    platform::ScopedManualClock m_clock;
    DVAScopedSettings m_settings;
    DVAScopedRecordingAdTracking m_tracking;
    SlotFixture m_fixture;
    std::unique_ptr<DVAAdPreprocessor> m_preprocessor;
    std::vector<Outcome> m_outcomes;
};

TEST_F(DVAAdPreprocessorTest, LoadsTheSupportPageHandsItTheEntryAndAnswersWithThePagesConfiguration)
{
    start();
    // Starting fetches only the support page, and no request builder takes part because the page
    // is not an ad request.
    EXPECT_EQ(m_fixture.m_fetcher->urls, std::vector<std::string>{kSupportPage});
    EXPECT_TRUE(m_fixture.m_builder->requesters.empty()) << "the page is loaded without an ad URL";
    loadPage();

    send("jsLoaded");
    ASSERT_EQ(scriptCalls().size(), 1u);
    // The page's preprocessing function gets two arguments: the entry, then the environment
    // dictionary.
    EXPECT_EQ(scriptCalls()[0],
              R"(doruva.zeva.nativeAds.preProcessJsonDmsg [{"ads":[]},{"sdk_version":"7.31.0"}])");
    send("nativeAdPreProcess", {{"success", R"({"ads":[{"type":"1"}]})"}});
    // The answer is posted synchronously, but the completion is queued for later.
    EXPECT_TRUE(m_outcomes.empty()) << "the handler runs on a later turn of the main loop";

    const Outcome& outcome = onlyOutcome();
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.adConfiguration && outcome.adConfiguration->isDictionary());
    EXPECT_EQ(*outcome.adConfiguration, platform::Value(platform::Dictionary{
                                            {"ads", platform::Array{platform::Dictionary{{"type", "1"}}}}}));
    EXPECT_EQ(outcome.slot, m_preprocessor->slot());
    // On success the slot goes with the answer, and the preprocessor no longer owns it.
    EXPECT_EQ(m_preprocessor->slot()->owner(), nullptr) << "the native ad owns the slot now";

    // Ten seconds is past the five-second kTimeout, so a time-out still armed would fire here; a
    // second answer after the first is ignored as well.
    m_clock.advance(10s);
    send("nativeAdPreProcess", {{"success", "{}"}});
    platform::drainMainLoop();
    EXPECT_EQ(m_outcomes.size(), 1u) << "neither the time-out nor a second answer calls again";
}

// The expected text's key order and spacing differ from the input, which shows the entry was
// parsed and written out again rather than passed through.
TEST_F(DVAAdPreprocessorTest, ThePageGetsTheEntryAsJSONWeWroteNeverAsReceived)
{
    // Spaces, key order and a raw line separator (a line break to a script) all change.
    start("{ \"z\" : \"a\xE2\x80\xA8"
          "b\", \"a\":[1, 2]}");
    loadPage();
    send("jsLoaded");
    ASSERT_EQ(scriptCalls().size(), 1u);
    EXPECT_EQ(
        scriptCalls()[0],
        R"(doruva.zeva.nativeAds.preProcessJsonDmsg [{"a":[1,2],"z":"a\u2028b"},{"sdk_version":"7.31.0"}])");
}

TEST_F(DVAAdPreprocessorTest, AnEntryThatIsNotJSONFailsWithoutLoadingThePage)
{
    // Text that is not JSON never reaches the fetcher: no page loads, and the error comes on the
    // next turn.
    start("doruva.evil()");
    const Outcome& outcome = onlyOutcome();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), kDVAErrorReceivedInvalidResponse);
    EXPECT_TRUE(m_fixture.m_fetcher->urls.empty());
}

// The same two messages from a different view bring no script call and no outcome.
TEST_F(DVAAdPreprocessorTest, MessagesFromAnotherAdViewAreNotThePages)
{
    start();
    loadPage();
    platform::View otherAdView;
    send("jsLoaded", {}, &otherAdView);
    send("nativeAdPreProcess", {{"success", "{}"}}, &otherAdView);
    platform::drainMainLoop();
    EXPECT_TRUE(scriptCalls().empty());
    EXPECT_TRUE(m_outcomes.empty());
}

TEST_F(DVAAdPreprocessorTest, AnAnswerThatIsMissingOrNotJSONIsAnInvalidResponse)
{
    // Three failing answers: no success key, a success that does not parse, and a success that is
    // a dictionary instead of text.
    const std::vector<std::pair<const char*, platform::Dictionary>> answers = {
        {"no answer", {}},
        {"not JSON", {{"success", "{ads:"}}},
        {"not text", {{"success", platform::Dictionary{{"ads", platform::Array{}}}}}},
    };
    for (const auto& [name, parameters] : answers) {
        SCOPED_TRACE(name);
        // Outcomes are cleared so that onlyOutcome sees only this case's call.
        m_outcomes.clear();
        start();
        loadPage();
        send("nativeAdPreProcess", parameters);
        const Outcome& outcome = onlyOutcome();
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), kDVAErrorReceivedInvalidResponse);
        EXPECT_FALSE(outcome.slot);
        EXPECT_FALSE(outcome.adConfiguration);
    }
}

TEST_F(DVAAdPreprocessorTest, APageThatNeverAnswersTimesOutFiveSecondsAfterItLoaded)
{
    start();
    // A minute before the page loads brings nothing.
    m_clock.advance(1min);
    platform::drainMainLoop();
    EXPECT_TRUE(m_outcomes.empty()) << "the clock starts when the page has loaded";

    loadPage();
    // One millisecond short of kTimeout after loading, nothing happens; the last millisecond fires
    // the time-out, giving an internal error and no slot.
    m_clock.advance(DVAAdPreprocessor::kTimeout - 1ms);
    platform::drainMainLoop();
    EXPECT_TRUE(m_outcomes.empty());
    m_clock.advance(1ms);
    const Outcome& outcome = onlyOutcome();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), kDVAErrorInternalError);
    EXPECT_EQ(outcome.error->localizedDescription(),
              "Timed out waiting for jsLoaded or nativeAdPreProcess DMSGs.");
    EXPECT_FALSE(outcome.slot);

    // An answer that comes after the time-out does not call the handler again.
    send("nativeAdPreProcess", {{"success", "{}"}});
    platform::drainMainLoop();
    EXPECT_EQ(m_outcomes.size(), 1u);
}

TEST_F(DVAAdPreprocessorTest, APreprocessorLetGoBeforeItsTimeOutEndsSilently)
{
    start();
    loadPage();
    // Destroying the preprocessor before its time-out means the handler is never called.
    m_preprocessor.reset();
    m_clock.advance(DVAAdPreprocessor::kTimeout);
    platform::drainMainLoop();
    EXPECT_TRUE(m_outcomes.empty());
}

TEST_F(DVAAdPreprocessorTest, AFailedLoadOfThePagePassesTheSlotsError)
{
    start();
    auto page = m_fixture.m_fetcher->ads.back();
    // The fetcher's failure passes through the slot to the preprocessor, which reports the same
    // error code and no slot.
    m_fixture.m_fetcher->delegates.back().lock()->adFetcherDidFailToFetchAdWithErrorResponseCode(
        page, DVARequestErrorWithDefaultDescription(kDVAErrorNetworkError), 0);
    const Outcome& outcome = onlyOutcome();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), kDVAErrorNetworkError);
    EXPECT_FALSE(outcome.slot);
}

TEST_F(DVAAdPreprocessorTest, TheSupportPageIsTheSettingWhenItIsAURL)
{
    EXPECT_EQ(DVAAdPreprocessor::supportHTMLURL()->absoluteString(), kSupportPage);
    // No core page is registered here, so there is no built-in page to fall back on.
    m_settings.set("native_ad_support_url", "not a URL");
    EXPECT_FALSE(DVAAdPreprocessor::supportHTMLURL());
    start();
    const Outcome& outcome = onlyOutcome();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), kDVAErrorInternalError);
}

} // namespace
} // namespace ads
