/*
 * Tests the default handler against a recording ad view. Each message is sent as a parsed dmsg
 * URL, and deferred effects are checked only after the main loop is drained. The touch signal
 * store is global, so the fixture resets it at both ends of each test.
 */
#include "ads/core/DVADefaultDMSGHandler.h"

#include "ads/core/DVADMSGViewController.h"
#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/core/DVATouchSignals.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// A platform view controller that is also a full-screen SDK controller; it counts how often it
// gives the screen back and checks that no completion comes with the call.
class FullScreenController final : public platform::ViewController, public DVADMSGViewController {
public:
    void relinquishScreenWithCompletion(std::function<void()> completion) override
    {
        ++relinquished;
        EXPECT_FALSE(completion);
    }
    int relinquished{0};
};

class DVADefaultDMSGHandlerTest : public testing::Test {
protected:
    // Reset on construction and on destruction so that one test's touch signal never shows up in
    // another.
    DVADefaultDMSGHandlerTest() { DVAResetTouchSignalForTesting(); }
    ~DVADefaultDMSGHandlerTest() override { DVAResetTouchSignalForTesting(); }

    bool send(const std::string& url)
    {
        // value() assumes that every test URL parses.
        return m_handler.handleRequest(platform::URL::parse(url).value(), &m_adView);
    }

    DVARecordingDMSGAdView m_adView;
    DVADefaultDMSGHandler m_handler;
};

TEST_F(DVADefaultDMSGHandlerTest, ATrackingAddressIsPingedOnceAsGiven)
{
    DVAScopedRegistrations registrations;
    auto tracking = std::make_shared<DVARecordingClickURLTracking>();
    DVARegisterClickURLTracking(tracking);
    // The address is percent-decoded once and handed over exactly as given, query included.
    EXPECT_TRUE(send("dmsg://ad/httpTrack?u=https%3A%2F%2Ftrack.example.test%2Fp%3Fa%3D1"));
    EXPECT_TRUE(send("dmsg://ad/httpTrack"));
    EXPECT_EQ(tracking->tracked, std::vector<std::string>{"https://track.example.test/p?a=1"});
}

TEST_F(DVADefaultDMSGHandlerTest, ATouchIsRecordedAfterTheMessageWithMinusOneForWhatIsMissing)
{
    struct Case {
        const char* query;
        DVATouchSignal signal;
    };
    // Non-integer text and empty values fall back to -1, the same as missing keys.
    const Case cases[] = {
        {"tx=10&ty=20&td=300", {10, 20, 300}},
        {"tx=10", {10, -1, -1}},
        {"tx=ten&ty=2.5&td=", {-1, -1, -1}},
        {"", {-1, -1, -1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.query);
        DVAResetTouchSignalForTesting();
        EXPECT_TRUE(send(std::string("dmsg://ad/touch?") + test.query));
        EXPECT_FALSE(DVALastTouchSignal()) << "recorded one main-queue turn later";
        // Runs the queued block that records the signal.
        platform::drainMainLoop();
        EXPECT_EQ(DVALastTouchSignal(), test.signal);
    }
}

TEST_F(DVADefaultDMSGHandlerTest, OpenableAddressesAreAnsweredToThePage)
{
    // The list is a single comma-separated parameter; %2C is the encoded comma.
    EXPECT_TRUE(send("dmsg://ad/canOpenURLs?urls=https%3A%2F%2Fexample.test%2C"
                     "nosuchscheme%3A%2F%2Fx"));
    EXPECT_TRUE(m_adView.calls.empty());
    platform::drainMainLoop();
    // Whether the desktop opens web addresses is the device's answer, not the handler's.
    ASSERT_EQ(m_adView.calls.size(), 1u);
    // The recorded call is "post openableURLs " followed by the answers as JSON, keyed by address.
    auto answered = platform::parseJson(m_adView.calls[0].substr(std::string("post openableURLs ").size()));
    ASSERT_FALSE(answered.isError());
    const auto& answers = *answered->asDictionary();
    EXPECT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers.get("https://example.test"));
    EXPECT_TRUE(answers.get("https://example.test")->isBool());
    // An address with an unknown scheme is answered false.
    EXPECT_EQ(answers.valueForKey("nosuchscheme://x"), platform::Value(false));
}

TEST_F(DVADefaultDMSGHandlerTest, AskingAboutManyAddressesIsCapped)
{
    std::string urls;
    // Builds 100 addresses joined by encoded commas, well past the cap of 32.
    for (int index = 0; index < 100; ++index)
        urls += (index ? "%2C" : "") + std::string("https%3A%2F%2Fexample.test%2F") + std::to_string(index);
    send("dmsg://ad/canOpenURLs?urls=" + urls);
    platform::drainMainLoop();
    ASSERT_EQ(m_adView.calls.size(), 1u);
    auto answered = platform::parseJson(m_adView.calls[0].substr(std::string("post openableURLs ").size()));
    ASSERT_FALSE(answered.isError());
    EXPECT_EQ(answered->asDictionary()->size(), DVADefaultDMSGHandler::kMaximumCanOpenURLs);
}

TEST_F(DVADefaultDMSGHandlerTest, CloseGivesBackTheScreenOnlyOfAFullScreenController)
{
    // Three cases in turn: no controller, a plain controller and a full-screen one; only the
    // full-screen one is told, and only once.
    EXPECT_TRUE(send("dmsg://ad/close")) << "no controller at all";
    platform::ViewController plain;
    m_adView.controller = &plain;
    EXPECT_TRUE(send("dmsg://ad/close"));
    FullScreenController fullScreen;
    m_adView.controller = &fullScreen;
    EXPECT_TRUE(send("dmsg://ad/close"));
    EXPECT_EQ(fullScreen.relinquished, 1);
}

TEST_F(DVADefaultDMSGHandlerTest, EveryMessageOfTheTableIsTakenEvenWithoutAView)
{
    for (const char* name : {"httpTrack", "log", "touch", "vibrate", "canOpenURLs", "close"}) {
        SCOPED_TRACE(name);
        // Sent with no ad view, each table entry still returns true. The "%s%n" decoded from the
        // query is logged only as an argument, and "urls=x" reaches canOpenURLs, which returns
        // early without a view.
        EXPECT_TRUE(m_handler.handleRequest(
            platform::URL::parse(std::string("dmsg://ad/") + name + "?string=%25s%25n&urls=x").value(),
            nullptr));
    }
    // A name outside the table is not taken.
    EXPECT_FALSE(send("dmsg://ad/open"));
    // Drains the queued touch block so that it runs within this test.
    platform::drainMainLoop();
}

} // namespace
} // namespace ads
