/*
 * Tests DVASlotViewability, which decides when a slot measures its ad, sends each Viewability
 * sample to the receivers that asked (the core page and the ad's page), and relays MRAID screen,
 * visibility, position, error and orientation messages to the ad view. TestHost stands in for the
 * slot, and its public fields let each case steer what the object under test is told.
 * DVARecordingSlotAdView records the page calls the tests read, and DVARecordingSlotDisplayMaker
 * records the monitors made. Every fixture-built viewability must get slotWillGo before it is
 * dropped. The last tests drive a real DVASlot through SlotFixture and check the same behaviour
 * end to end.
 */
#include "ads/loading/DVASlotViewability.h"

#include "ads/core/DVASDKCoreController.h"
#include "ads/core/DVASDKCoreTestAdView.h"
#include "ads/core/DVASDKCoreWebView.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVASDKVersion.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/DVASlotAdView.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/RecordingWebView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ads {
namespace {

using platform::Dictionary;
using platform::Rect;
using platform::Value;

// Receiver bits as measurementReceivers reports them: the core page is bit 1 and the ad's page bit
// 2, so both together read 3 (kCorePage | kAdPage).
constexpr uint64_t kCorePage = 1;
constexpr uint64_t kAdPage = 2;

// Each override returns a public field the test sets before calling, so a case can change the
// mediating, impression, full-screen or orientation answer without a slot;
// viewabilityDidLoadMRAIDAd only counts its calls.
class TestHost final : public DVASlotViewabilityHost {
public:
    DVASlotAdView* viewabilityAdView() override { return adView; }
    std::shared_ptr<const DVAAd> viewabilityCurrentAd() const override { return current; }
    std::shared_ptr<const DVAAd> viewabilityLoadingAd() const override { return loading; }
    bool isMediating() const override { return mediating; }
    bool viewabilityAdHasMadeImpression() const override { return impression; }
    bool isInterstitial() const override { return interstitial; }
    bool hasIntermission() const override { return intermission; }
    int64_t adViewForcedOrientation() override { return forcedOrientation; }
    std::optional<Rect> ownerFrameInInterface() const override { return ownerFrame; }
    void viewabilityDidLoadMRAIDAd() override { ++MRAIDLoads; }

    // Not owned: the fixture points it at the ad view its window holds, and a test sets it to null
    // to act out the slot's view going away.
    DVARecordingSlotAdView* adView{nullptr};
    std::shared_ptr<const DVAAd> current;
    std::shared_ptr<const DVAAd> loading;
    bool mediating{false};
    // True by default so a started measurement samples at once; tests that must see only load-time
    // messages set it false first.
    bool impression{true};
    bool interstitial{false};
    bool intermission{false};
    int64_t forcedOrientation{0};
    std::optional<Rect> ownerFrame;
    int MRAIDLoads{0};
};

// The "viewability" entry is what the tests expect to add the core page as a receiver and to reach
// the display maker as the configuration {"vendor": "x"}.
std::shared_ptr<DVAAd> adWithViewabilityConfigurations()
{
    return DVAAd::initWithDictionary(Dictionary{{"viewability", Dictionary{{"vendor", "x"}}}});
}

// The JSON argument of a "ZEVA_updateViewability(...)" script.
Value updateArgument(const std::string& script)
{
    // rfind at position 0 matches only a prefix; the JSON is the text after the 23-character
    // prefix, less the final ')'.
    const std::string prefix = "ZEVA_updateViewability(";
    EXPECT_EQ(script.rfind(prefix, 0), 0u) << script;
    EXPECT_EQ(script.back(), ')') << script;
    auto parsed = platform::parseJson(script.substr(prefix.size(), script.size() - prefix.size() - 1));
    EXPECT_FALSE(parsed.isError()) << script;
    // EXPECT rather than ASSERT, because ASSERT cannot return a value; on a parse error the empty
    // Value fails every later comparison with the failure already recorded.
    return parsed.isError() ? Value() : *parsed;
}

// The one unit of the state a "ZEVA_updateViewability(...)" script carries.
Dictionary unitOf(const std::string& script)
{
    auto state = updateArgument(script);
    // Any wrong shape (no dictionary, no "units", not an array, not exactly one element, element
    // not a dictionary) records one failure and yields an empty dictionary.
    const auto* units = state.isDictionary() ? state.asDictionary()->get("units") : nullptr;
    if (!units || !units->isArray() || units->asArray()->size() != 1 ||
        !units->asArray()->front().isDictionary()) {
        ADD_FAILURE() << "one unit in " << script;
        return {};
    }
    return *units->asArray()->front().asDictionary();
}

class DVASlotViewabilityTest : public testing::Test {
protected:
    // m_viewability was made by its member initializer before this body runs, so the host's ad
    // view and the registrations exist only from here on; tests start measuring after
    // construction.
    DVASlotViewabilityTest()
    {
        m_adView = &m_window.addSubview(std::make_unique<DVARecordingSlotAdView>(Rect(0, 0, 320, 50)));
        // A visible window counts as the ad view being in a window, which is what makes the first
        // monitor start sampling.
        m_window.setVisible(true);
        m_host.adView = m_adView;
        DVARegisterSlotDisplayMaker(m_maker);
        DVARegisterSDKCoreController(m_controller);
    }
    ~DVASlotViewabilityTest() override
    {
        // slotWillGo comes first so the viewability stops while the controller it reported to
        // still exists. The orientation is reset because some tests rotate the shared application.
        // Draining runs queued main-loop work before the members go.
        m_viewability->slotWillGo();
        m_viewability.reset();
        m_controller.reset();
        platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
        platform::drainMainLoop();
    }

    std::vector<std::string> scripts() const { return m_adView->names("script"); }

    // Declared first, so it is made first and destroyed last, putting the registrations back after
    // every other member is gone.
    DVAScopedRegistrations m_registrations;
    platform::Window m_window{Rect(0, 0, 320, 480)};
    DVARecordingSlotAdView* m_adView;
    TestHost m_host;
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_maker = std::make_shared<DVARecordingSlotDisplayMaker>();
    // Made with only a page URL; the core-page test replaces it with one whose web view factory
    // records the page.
    std::shared_ptr<DVASDKCoreController> m_controller = DVASDKCoreController::create(
        {.pageURL = platform::URL::parse("https://ads.example/core.html").releaseValue()});
    std::shared_ptr<DVASlotViewability> m_viewability = DVASlotViewability::create(m_host);
};

TEST_F(DVASlotViewabilityTest, OnlyTheCorePageAndTheAdsPageAreReceivers)
{
    // Per case: the receiver bits passed in, whether they are accepted, and what
    // measurementReceivers reads afterwards.
    struct Case {
        uint64_t receiver;
        bool accepted;
        uint64_t receiversAfter;
    };
    // Only 1 and 2 are accepted. 0, 3 (both bits in one call) and 4 are refused and leave no
    // receiver.
    const Case cases[] = {{0, false, 0}, {1, true, 1}, {2, true, 2}, {3, false, 0}, {4, false, 0}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.receiver);
        // A fresh viewability per case, so earlier cases leave no receivers behind; stopping the
        // same bits brings the count back to 0.
        auto viewability = DVASlotViewability::create(m_host);
        m_host.impression = false; // accepting a receiver measures nothing yet
        EXPECT_EQ(viewability->viewabilityMonitoringStarted(testCase.receiver), testCase.accepted);
        EXPECT_EQ(viewability->measurementReceivers(), testCase.receiversAfter);
        viewability->viewabilityMonitoringDidStop(testCase.receiver);
        EXPECT_EQ(viewability->measurementReceivers(), 0u);
        viewability->slotWillGo();
    }
}

TEST_F(DVASlotViewabilityTest, MeasurementStartsOnlyAfterTheImpressionOfAnAdThatAsksForIt)
{
    struct Case {
        const char* name;
        bool mediating;
        bool impression;
        bool configurations;
        bool adPageAsks;
        bool measures;
    };
    // Measuring needs an ad that is not mediated, has made its impression, and either carries
    // configurations or was asked for by its page. The mediated and pre-impression cases refuse
    // even with both.
    const Case cases[] = {
        {"mediated", true, true, true, true, false},
        {"before the impression", false, false, true, true, false},
        {"with Viewability configurations", false, true, true, false, true},
        {"asked for by the ad's page", false, true, false, true, true},
        {"asked for by nobody", false, true, false, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_host.mediating = testCase.mediating;
        m_host.impression = testCase.impression;
        m_host.current =
            testCase.configurations ? adWithViewabilityConfigurations() : std::make_shared<DVAAd>();
        auto viewability = DVASlotViewability::create(m_host);
        if (testCase.adPageAsks)
            viewability->viewabilityMonitoringStarted(kAdPage);
        viewability->startViewabilityReportingIfEnabled();
        // The same verdict must show in all three: the permission check, the measuring flag, and
        // whether a core web view was obtained.
        EXPECT_EQ(viewability->canEnableViewabilityMonitoring(), testCase.measures);
        EXPECT_EQ(viewability->isMeasuring(), testCase.measures);
        EXPECT_EQ(viewability->SDKCoreWebView() != nullptr, testCase.measures);
        viewability->slotWillGo();
    }
}

TEST_F(DVASlotViewabilityTest, EachSampleGoesToTheReceiversAsAJSONArgument)
{
    m_host.current = adWithViewabilityConfigurations();
    // With configurations and an impression already made, asking from the ad's page is enough to
    // start measuring.
    m_viewability->viewabilityMonitoringStarted(kAdPage);

    EXPECT_EQ(m_viewability->measurementReceivers(), kCorePage | kAdPage)
        << "the configurations add the core page";
    // "banner_mb" because the host answers that the slot is not an interstitial.
    EXPECT_EQ(m_maker->viewabilityFormats, std::vector<std::string>{"banner_mb"});
    EXPECT_EQ(m_maker->viewabilityConfigurations.at(0), (Dictionary{{"vendor", "x"}}));
    ASSERT_TRUE(m_maker->lastViewabilityMonitor);
    EXPECT_TRUE(m_maker->lastViewabilityMonitor->monitoring) << "the ad view is in a window";
    ASSERT_EQ(scripts().size(), 1u) << "the first sample is sent at once";
    auto unit = unitOf(scripts()[0]);
    // The unit names the slot by its viewability ID as "hashCode".
    EXPECT_EQ(unit.valueForKey("hashCode"), Value(m_viewability->viewabilityID()));
    EXPECT_EQ(unit.valueForKey("unloaded"), Value(false));

    ASSERT_TRUE(m_viewability->SDKCoreWebView());
    EXPECT_TRUE(m_viewability->SDKCoreWebView()->isViewabilityRunning()) << "the slot observes its ID there";
}

// The core page is given each sample as a call of its function with the state as data, the very state
// the ad's page gets as script text.
TEST_F(DVASlotViewabilityTest, TheCorePageGetsEachSampleAsACallWithTheStateTheAdsPageGets)
{
    DVARegisterSDKCoreAdViewMaker(std::make_shared<DVASDKCoreTestAdViewMaker>());
    platform::RecordingWebView* corePage = nullptr;
    // The lambda captures corePage by reference, so the test's local receives the page whenever
    // the controller makes it; the assertion after the drain shows it is made on the main loop.
    m_controller = DVASDKCoreController::create(
        {.pageURL = platform::URL::parse("https://ads.example/core.html").releaseValue(),
         .webViewFactory = [&corePage] {
             auto page = std::make_unique<platform::RecordingWebView>();
             corePage = page.get();
             return page;
         }});
    DVARegisterSDKCoreController(m_controller);
    m_host.current = adWithViewabilityConfigurations();
    m_viewability->viewabilityMonitoringStarted(kAdPage);
    platform::drainMainLoop();
    ASSERT_NE(corePage, nullptr);
    const auto pageURL = platform::URL::parse("https://ads.example/core.html").releaseValue();
    // Navigation, start and finish are simulated in order so that the core page counts as loaded.
    ASSERT_TRUE(corePage->simulateNavigation({.request = platform::URLRequest(pageURL)}));
    corePage->simulateStartLoad(pageURL);
    corePage->simulateFinishLoad();
    // A second, explicit sample after the one sent when measuring started, so the ad's page holds
    // two scripts.
    m_maker->lastViewabilityMonitor->sample();
    platform::drainMainLoop();

    ASSERT_EQ(scripts().size(), 2u);
    // Both samples reach the core page, including the one taken before it had loaded.
    ASSERT_EQ(corePage->functionCalls().size(), 2u) << "the first sample waited for the loaded page";
    for (size_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(corePage->functionCalls()[index].functionPath, "ZEVA_updateViewability");
        // Each call's single argument equals the JSON parsed from the ad page's script of the same
        // index.
        EXPECT_EQ(corePage->functionCalls()[index].arguments,
                  platform::Array{updateArgument(scripts()[index])});
    }
    EXPECT_TRUE(corePage->evaluatedScripts().empty()) << "no script text to compile";
}

TEST_F(DVASlotViewabilityTest, StoppingTheLastReceiverEndsMeasuringAndGivesTheCorePageBack)
{
    m_host.current = adWithViewabilityConfigurations();
    m_viewability->viewabilityMonitoringStarted(kAdPage);
    auto* monitor = m_maker->lastViewabilityMonitor;
    // Held weakly so the test can check that something besides the viewability keeps the page
    // alive.
    std::weak_ptr<DVASDKCoreWebView> corePage = m_viewability->SDKCoreWebView();

    // Stopping one of two receivers leaves measuring and the monitor running.
    m_viewability->viewabilityMonitoringDidStop(kCorePage);
    EXPECT_TRUE(m_viewability->isMeasuring()) << "the ad's page still listens";
    EXPECT_TRUE(monitor->monitoring);

    m_viewability->viewabilityMonitoringDidStop(kAdPage);
    EXPECT_FALSE(m_viewability->isMeasuring());
    EXPECT_EQ(m_viewability->SDKCoreWebView(), nullptr);
    // Still only the sample sent at the start: no unloaded state is sent once the last receiver
    // has stopped.
    EXPECT_EQ(scripts().size(), 1u) << "nobody is left to hear the unloaded state";
    // The core page still counts the ID as running, so the controller keeps it in its cache.
    EXPECT_FALSE(corePage.expired());
}

TEST_F(DVASlotViewabilityTest, ANewAdEndsMeasuringWithTheUnloadedState)
{
    m_host.current = adWithViewabilityConfigurations();
    m_viewability->viewabilityMonitoringStarted(kAdPage);
    // Ending reporting sends one last sample marked unloaded, then drops the core web view, but
    // keeps the receiver bits (3) for the next ad.
    m_viewability->finishViewabilityReporting();
    EXPECT_FALSE(m_viewability->isMeasuring());
    EXPECT_EQ(m_viewability->SDKCoreWebView(), nullptr);
    ASSERT_EQ(scripts().size(), 2u);
    EXPECT_EQ(unitOf(scripts()[1]).valueForKey("unloaded"), Value(true));
    EXPECT_EQ(m_viewability->measurementReceivers(), kCorePage | kAdPage)
        << "the receivers stay for the next ad";
}

TEST_F(DVASlotViewabilityTest, ScriptCommandsCarryTheStateAsJSON)
{
    // No state gives no command, and a NaN, which JSON cannot hold, makes the command fail rather
    // than carry broken text.
    EXPECT_EQ(DVASlotViewability::viewabilityJSCommandWithParams(std::nullopt), std::nullopt);
    EXPECT_EQ(DVASlotViewability::viewabilityJSCommandWithParams(Dictionary{{"broken", std::nan("")}}),
              std::nullopt);
    // A quote, parenthesis and U+2028 in a value must not leave the JSON argument; the command
    // must parse back to exactly this dictionary.
    const Dictionary hostile{{"adFormat", "x\");alert(1);//\u2028"}, {"units", platform::Array{}}};
    auto command = DVASlotViewability::viewabilityJSCommandWithParams(hostile);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->find('\n'), std::string::npos);
    EXPECT_EQ(command->find("\u2028"), std::string::npos) << "escaped, so the literal cannot end the line";
    EXPECT_EQ(updateArgument(*command), Value(hostile));
}

TEST_F(DVASlotViewabilityTest, AnMRAIDAdHearsItsScreenFeaturesAndReadiness)
{
    // A plain ad with no impression, so the only page calls are the ones the MRAID load itself
    // makes.
    m_host.impression = false; // nothing measured yet: only the load's own messages
    m_host.current = std::make_shared<DVAAd>();
    // Loading turns MRAID on, starts listening for orientation changes and tells the host once.
    m_viewability->MRAIDAdDidLoad();

    EXPECT_TRUE(m_viewability->isMRAIDEnabled());
    EXPECT_TRUE(m_viewability->isListeningToDeviceOrientationChangeEvent());
    EXPECT_EQ(m_host.MRAIDLoads, 1);
    EXPECT_EQ(m_adView->names("post"),
              (std::vector<std::string>{"onScreenInfoChanged", "onScreenInfoChanged"}));
    EXPECT_EQ(m_adView->names("dispatch"),
              (std::vector<std::string>{"onDeviceFeaturesReceived", "onSizeChanged", "onReadyEventReceived"}))
        << "ready comes behind what the creative reads when it starts, its place in the window among it";
    // Of the device features the test checks three: calendar and storePicture false, inlineVideo
    // true.
    auto features = m_adView->callsNamed("onDeviceFeaturesReceived").at(0).parameters;
    EXPECT_EQ(features.valueForKey("calendar"), Value(false));
    EXPECT_EQ(features.valueForKey("storePicture"), Value(false));
    EXPECT_EQ(features.valueForKey("inlineVideo"), Value(true));
    // The ready event carries the SDK version as "js".
    EXPECT_EQ(m_adView->callsNamed("onReadyEventReceived").at(0).parameters,
              (Dictionary{{"js", kDVASDKVersion}}));
}

TEST_F(DVASlotViewabilityTest, RotatingTellsAnMRAIDCreativeTheTurnedScreenUntilItUnloads)
{
    m_host.current = std::make_shared<DVAAd>();
    m_viewability->MRAIDAdDidLoad();
    auto portrait = m_adView->callsNamed("onScreenInfoChanged").back().parameters;
    EXPECT_EQ(portrait.valueForKey("isOrientationLandscape"), Value(0));

    // A landscape status bar swaps the reported width and height and sets isOrientationLandscape
    // to 1.
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeRight);
    auto landscape = m_adView->callsNamed("onScreenInfoChanged").back().parameters;
    EXPECT_EQ(landscape.valueForKey("width"), portrait.valueForKey("height"));
    EXPECT_EQ(landscape.valueForKey("height"), portrait.valueForKey("width"));
    EXPECT_EQ(landscape.valueForKey("isOrientationLandscape"), Value(1));

    // After unloading, the orientation listener is off, so rotating back adds no
    // onScreenInfoChanged.
    m_viewability->MRAIDAdDidUnload();
    EXPECT_FALSE(m_viewability->isListeningToDeviceOrientationChangeEvent());
    const auto told = m_adView->callsNamed("onScreenInfoChanged").size();
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    EXPECT_EQ(m_adView->callsNamed("onScreenInfoChanged").size(), told);
}

TEST_F(DVASlotViewabilityTest, VisibilityReachesTheCreativeOnlyForAnMRAIDAdOutsideAFullScreenSession)
{
    struct Case {
        const char* name;
        bool MRAID;
        bool intermission;
        bool creativeTold;
    };
    // The ad view's own visibility follows both calls in every case, and monitoredViewVisible is
    // true for both MRAID cases. The creative is told only for MRAID outside a full-screen
    // session.
    const Case cases[] = {
        {"plain ad", false, false, false},
        {"MRAID banner", true, false, true},
        {"MRAID interstitial", true, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The ad view is shared by all cases, so its recorded calls are cleared per case.
        m_adView->pageCalls.clear();
        m_host.current = std::make_shared<DVAAd>();
        m_host.intermission = testCase.intermission;
        auto viewability = DVASlotViewability::create(m_host);
        if (testCase.MRAID)
            viewability->MRAIDAdDidLoad();
        viewability->viewabilityVisibilityChanged(false);
        EXPECT_FALSE(m_adView->visible());
        viewability->viewabilityVisibilityChanged(true);
        EXPECT_TRUE(m_adView->visible());
        EXPECT_EQ(viewability->monitoredViewVisible(), testCase.MRAID);
        auto events = m_adView->callsNamed("onAdVisibilityChanged");
        if (testCase.creativeTold) {
            ASSERT_EQ(events.size(), 2u);
            // Visibility is sent as the strings "0" and "1", in the order of the calls.
            EXPECT_EQ(events[0].parameters, (Dictionary{{"visible", "0"}}));
            EXPECT_EQ(events[1].parameters, (Dictionary{{"visible", "1"}}));
        } else {
            EXPECT_TRUE(events.empty());
        }
        viewability->slotWillGo();
    }
}

TEST_F(DVASlotViewabilityTest, FullScreenControllersTellOnlyAnMRAIDCreativeItsVisibility)
{
    struct Case {
        const char* name;
        bool MRAID;
        size_t events;
    };
    // Through updateVisibility an MRAID ad gets one event per call, two in all; a plain ad gets
    // none.
    const Case cases[] = {{"plain ad", false, 0}, {"MRAID ad", true, 2}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_adView->pageCalls.clear();
        m_host.current = std::make_shared<DVAAd>();
        auto viewability = DVASlotViewability::create(m_host);
        if (testCase.MRAID)
            viewability->MRAIDAdDidLoad();
        // What a full-screen session and the ad's controller say as they cover and uncover the ad.
        viewability->updateVisibility(false);
        viewability->updateVisibility(true);
        EXPECT_EQ(m_adView->callsNamed("onAdVisibilityChanged").size(), testCase.events);
        viewability->slotWillGo();
    }
}

TEST_F(DVASlotViewabilityTest, PositionsAreSentOnlyWhenTheyChange)
{
    m_host.impression = false; // no samples: the test moves the view itself
    m_host.current = std::make_shared<DVAAd>();
    // The owner sits at y 400 and the ad is moved to y 430 before any update.
    m_host.ownerFrame = Rect(0, 400, 320, 50);
    m_viewability->MRAIDAdDidLoad();
    m_adView->setFrame(Rect(0, 430, 320, 50));

    m_viewability->updatePositionFromView(*m_adView);
    // Two updates with an unchanged frame add only one onSizeChanged.
    m_viewability->updatePositionFromView(*m_adView);
    // Once as the ad loaded in its window, once as it moved.
    auto sizes = m_adView->callsNamed("onSizeChanged");
    ASSERT_EQ(sizes.size(), 2u);
    const Rect applicationFrame = platform::Screen::main().applicationFrame();
    EXPECT_EQ(
        sizes[1].parameters,
        (Dictionary{{"width", 320.0}, {"height", 50.0}, {"x", 0.0}, {"y", 430.0 - applicationFrame.y()}}));
    EXPECT_EQ(m_adView->callsNamed("onDefaultPositionReceived").size(), 1u);

    // The view moves within an owner whose own frame stays put.
    m_adView->setFrame(Rect(0, 420, 320, 50));
    m_viewability->updatePositionFromView(*m_adView);
    EXPECT_EQ(m_adView->callsNamed("onSizeChanged").size(), 3u);
    EXPECT_EQ(m_adView->callsNamed("onDefaultPositionReceived").size(), 1u);

    // While the ad is full screen, its default place is where it stood, whatever the owner's frame
    // reads meanwhile (its status bar hidden); back in its place, the owner's frame counts again.
    m_host.intermission = true;
    // In a full-screen session an owner frame that changed from 400 to 420 is ignored; once the
    // session ends, the same frame differs from the one last sent, so a second default position
    // goes out.
    m_host.ownerFrame = Rect(0, 420, 320, 50);
    m_viewability->updatePositionFromView(*m_adView);
    EXPECT_EQ(m_adView->callsNamed("onDefaultPositionReceived").size(), 1u);
    m_host.intermission = false;
    m_viewability->updatePositionFromView(*m_adView);
    EXPECT_EQ(m_adView->callsNamed("onDefaultPositionReceived").size(), 2u);
}

TEST_F(DVASlotViewabilityTest, ErrorsAndForcedOrientationsReachTheCreative)
{
    // The creative gets both the message and the action that failed as the error's parameters.
    m_viewability->handleErrorAction("Received invalid orientation properties", "setOrientationProperties");
    EXPECT_EQ(m_adView->callsNamed("onError").at(0).parameters,
              (Dictionary{{"message", "Received invalid orientation properties"},
                          {"action", "setOrientationProperties"}}));

    struct Case {
        int64_t orientation;
        std::optional<std::string> expected;
    };
    // The host's forced orientation maps as the table shows: 0 gives none, 1 and 2 give "p", 3 and
    // 4 give "l".
    const Case cases[] = {{0, std::nullopt}, {1, "p"}, {2, "p"}, {3, "l"}, {4, "l"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.orientation);
        m_host.forcedOrientation = testCase.orientation;
        EXPECT_EQ(m_viewability->forcedAdOrientation(), testCase.expected);
    }
}

TEST_F(DVASlotViewabilityTest, AfterTheSlotHasGoneNothingReachesIt)
{
    m_host.current = adWithViewabilityConfigurations();
    m_viewability->viewabilityMonitoringStarted(kAdPage);
    auto corePage = m_viewability->SDKCoreWebView();
    m_viewability->MRAIDAdDidLoad();
    // slotWillGo drops the core web view and stops the orientation listener, even for an MRAID ad
    // that is measured.
    m_viewability->slotWillGo();
    EXPECT_EQ(m_viewability->SDKCoreWebView(), nullptr);
    EXPECT_FALSE(m_viewability->isListeningToDeviceOrientationChangeEvent());

    m_host.adView = nullptr; // the slot's ad view is gone with it
    const auto calls = m_adView->pageCalls.size();
    // After the slot has gone, a receiver is refused, and neither visibility nor rotation adds a
    // page call to the view.
    EXPECT_FALSE(m_viewability->viewabilityMonitoringStarted(kAdPage));
    m_viewability->viewabilityVisibilityChanged(true);
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(m_adView->pageCalls.size(), calls);
}

// An owner that always reports the same frame and counts the MRAID loads passed on to it.
class RecordingSlotOwner final : public platform::Weakable, public DVASlotOwner {
public:
    std::optional<Rect> frameInInterface() const override { return Rect(0, 430, 320, 50); }
    void slotDidLoadMRAIDAd(DVASlot&) override { ++MRAIDLoads; }
    int MRAIDLoads{0};
};

TEST_F(DVASlotViewabilityTest, TheSlotPassesItsOwnersAnswersOn)
{
    auto slot = DVASlot::create();
    DVASlotPartsHost host(*slot);
    RecordingSlotOwner delegate;
    // With no owner set, the slot's parts host has no owner frame to give.
    EXPECT_EQ(host.ownerFrameInInterface(), std::nullopt) << "no owner yet";
    slot->setOwner(&delegate);
    EXPECT_EQ(host.ownerFrameInInterface(), Rect(0, 430, 320, 50));
    slot->MRAIDAdDidLoad();
    EXPECT_EQ(delegate.MRAIDLoads, 1);
    // A new slot reports the interstitial format until it is given a banner ad type.
    EXPECT_EQ(slot->viewability().adFormat(), "interstitial_mb") << "a new slot is an interstitial's";
    slot->setAdTypeAndReloadRequest(DVAAdType::bannerAdTypeForSize(kDVAAdSizeBanner), false);
    EXPECT_EQ(slot->viewability().adFormat(), "banner_mb");
}

TEST(DVASlotViewabilitySlotTest, ASlotMeasuresItsAdFromTheImpressionUntilTheNextAd)
{
    DVAScopedRegistrations registrations;
    SlotFixture fixture(SlotKind::Banner);
    auto& maker = fixture.m_display;
    auto controller = DVASDKCoreController::create(
        {.pageURL = platform::URL::parse("https://ads.example/core.html").releaseValue()});
    DVARegisterSDKCoreController(controller);

    // The ad asks for impression definition 1 and carries configurations, so measurement waits for
    // the impression monitor to report.
    ASSERT_TRUE(fixture.deliverFetchedAd([](DVAAd& ad) {
        ad.setImpressionDefinition(1);
        ad.setViewabilityConfigurations(Dictionary{{"vendor", "x"}});
    }));
    fixture.finishRendering();
    auto& viewability = fixture.m_slot->viewability();
    EXPECT_FALSE(viewability.isMeasuring()) << "not before the impression";

    ASSERT_TRUE(maker->impressionMonitors.back()->reportImpression());
    EXPECT_TRUE(viewability.isMeasuring());
    // The monitor watches the fixture's ad view, and only the core page is a receiver, so no
    // script reaches the ad's own page.
    EXPECT_EQ(maker->lastViewabilityMonitor->monitoredView(), &fixture.adView());
    EXPECT_EQ(maker->viewabilityFormats, std::vector<std::string>{"banner_mb"});
    EXPECT_EQ(viewability.measurementReceivers(), kCorePage) << "the ad's configurations ask the core page";
    ASSERT_TRUE(viewability.SDKCoreWebView());
    EXPECT_TRUE(fixture.adView().names("script").empty()) << "the ad's own page did not ask";

    // Delivering and rendering another ad ends measurement and drops the core web view.
    ASSERT_TRUE(fixture.deliverFetchedAd());
    fixture.finishRendering();
    EXPECT_FALSE(viewability.isMeasuring()) << "a new ad ends the measurement";
    EXPECT_EQ(viewability.SDKCoreWebView(), nullptr);
}

// A slot of the kind whose ad has made its impression and is measured, with the Viewability monitor
// recording what the slot asks of it.
struct MeasuredSlot {
    // After the ad with configurations is rendered, didMakeAdImpression starts measuring, so each
    // test begins with the monitor already made.
    explicit MeasuredSlot(SlotKind kind) : fixture(kind)
    {
        // The controller, made by its member initializer after the fixture, is registered before
        // the ad is delivered.
        DVARegisterSDKCoreController(controller);
        fixture.deliverFetchedAd([](DVAAd& ad) {
            ad.setViewabilityConfigurations(Dictionary{{"vendor", "x"}});
        });
        fixture.finishRendering();
        fixture.m_slot->didMakeAdImpression();
    }
    // Made first, so that it puts the registrations back last.
    DVAScopedRegistrations registrations;
    SlotFixture fixture;
    std::shared_ptr<DVASDKCoreController> controller = DVASDKCoreController::create(
        {.pageURL = platform::URL::parse("https://ads.example/core.html").releaseValue()});
};

TEST(DVASlotViewabilitySlotTest, ABannerMeasuredBeforeItIsInAWindowSamplesFromWhenItEntersOneUntilItLeaves)
{
    MeasuredSlot measured(SlotKind::Banner);
    auto& slot = *measured.fixture.m_slot;
    auto* monitor = measured.fixture.m_display->lastViewabilityMonitor;
    ASSERT_NE(monitor, nullptr);
    // A banner with no window is measured but not monitored: one sample at the impression, no
    // periodic sampling.
    EXPECT_EQ(monitor->samples, 1) << "one sample at the impression";
    EXPECT_FALSE(monitor->monitoring) << "the banner is in no window yet";

    platform::Window window({0, 0, 320, 480});
    slot.ownerViewDidMoveToWindow(&window);
    EXPECT_TRUE(monitor->monitoring);
    // Resigning active and becoming active each take one sample, taking the count from 1 to 3.
    for (const char* change : {platform::ApplicationWillResignActiveNotification,
                               platform::ApplicationDidBecomeActiveNotification})
        platform::NotificationCenter::defaultCenter().post(change);
    EXPECT_EQ(monitor->samples, 3) << "one sample as the app goes inactive and one as it comes back";

    int leftWindow = 0;
    // The returned observer is kept in a local so it stays registered until the slot leaves its
    // window.
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        kDVASlotDidLeaveWindowNotification, &slot, [&](const platform::Notification&) { ++leftWindow; });
    // Leaving the window takes a last sample, stops monitoring and posts the slot's leave-window
    // notification once.
    slot.ownerViewDidMoveToWindow(nullptr);
    EXPECT_EQ(monitor->samples, 4) << "a last sample as it leaves";
    EXPECT_FALSE(monitor->monitoring);
    EXPECT_EQ(leftWindow, 1);
}

TEST(DVASlotViewabilitySlotTest, AFullScreenAdSamplesWhileItsViewIsOnScreen)
{
    MeasuredSlot measured(SlotKind::Interstitial);
    auto& slot = *measured.fixture.m_slot;
    auto* monitor = measured.fixture.m_display->lastViewabilityMonitor;
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->monitoring);
    // An interstitial's monitor runs only between its view appearing and disappearing;
    // disappearing takes one last sample.
    slot.interstitialViewWillAppear();
    EXPECT_TRUE(monitor->monitoring);
    int samples = monitor->samples;
    slot.interstitialViewWillDisappear();
    EXPECT_EQ(monitor->samples, samples + 1);
    EXPECT_FALSE(monitor->monitoring);
}

} // namespace
} // namespace ads
