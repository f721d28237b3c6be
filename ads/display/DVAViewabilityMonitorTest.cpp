/*
 * Tests DVAViewabilityMonitor against a scene of a shown 320 x 480 window whose ad hangs 20 points
 * below its bottom edge, with the main screen set to a portrait 320 x 480 size. Tests sample by
 * hand or on the manual clock and read the state through unitOf, which fails the test unless the
 * state holds exactly one unit. Teardown drains the main loop and resets the screen and
 * application singletons, so one test's settings do not reach the next.
 */
#include "ads/display/DVAViewabilityMonitor.h"

#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVASDKVersion.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

namespace ads {
namespace {

using namespace std::chrono_literals;
using platform::Dictionary;
using platform::Rect;
using platform::Value;
using platform::View;

// Builds an expected box with the same four keys DVAViewabilityBoxFromRect writes.
Dictionary box(double top, double bottom, double left, double right)
{
    return {{"top", top}, {"bottom", bottom}, {"left", left}, {"right", right}};
}

class RecordingViewabilityDelegate final : public DVAViewabilityMonitoringDelegate {
public:
    void viewabilityMonitorDidRefresh(DVAViewabilityMonitoring& monitor) override
    {
        // The downcast holds because each test gives this delegate only to a
        // DVAViewabilityMonitor; it records each sample's visibility in order.
        refreshes.push_back(static_cast<DVAViewabilityMonitor&>(monitor).monitoredViewVisible());
    }
    std::vector<bool> refreshes;
};

// A shown 320 x 480 window holding a strip at y 400 whose ad hangs 20 points below the window.
struct AdOnScreen {
    AdOnScreen()
    {
        strip = &window.addSubview(std::make_unique<View>(Rect(0, 400, 320, 80)));
        // The strip spans window y 400 to 480, so the ad covers window x 10 to 310 and y 430 to
        // 500, 20 points past the window's bottom.
        ad = &strip->addSubview(std::make_unique<View>(Rect(10, 30, 300, 70)));
        window.setVisible(true);
    }
    platform::Window window{Rect(0, 0, 320, 480)};
    View* strip;
    View* ad;
    // Keeps a removed ad alive, so the detached case has a live view with no window.
    std::unique_ptr<View> detached;
};

class DVAViewabilityMonitorTest : public testing::Test {
protected:
    DVAViewabilityMonitorTest() { platform::Screen::main().setPortraitSize({320, 480}); }
    ~DVAViewabilityMonitorTest() override
    {
        platform::drainMainLoop();
        platform::Screen::main().resetForTesting();
        platform::Application::shared().resetForTesting();
    }

    // Returns an empty dictionary on failure, so later checks just fail instead of dereferencing a
    // missing unit.
    Dictionary unitOf(const Dictionary& state)
    {
        const auto* units = state.get("units");
        EXPECT_TRUE(units && units->isArray());
        if (!units || !units->isArray() || units->asArray()->size() != 1) {
            ADD_FAILURE() << "exactly one unit";
            return {};
        }
        return *units->asArray()->front().asDictionary();
    }

    platform::ScopedManualClock m_clock;
    AdOnScreen m_scene;
    // Initialized from m_scene, which is declared before it and so already built.
    View* m_ad{m_scene.ad};
};

TEST_F(DVAViewabilityMonitorTest, TheStateDescribesTheAdOnTheScreen)
{
    // Portrait is expected back as screenOrientation 1 below.
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    auto monitor = DVAViewabilityMonitor::create(m_ad, "banner_mb", Dictionary{{"vendor", "x"}});
    monitor->sample();
    // ID 42, MRAID on, not unloaded: so no doneReasonCode key, which the exact key set checks.
    auto unit = unitOf(monitor->viewabilityStateWithIDIsMRAIDEnabledUnloaded(42, true, false));

    const std::set<std::string> keys = {"adBox",
                                        "globalVisibleBox",
                                        "viewBox",
                                        "screenDimension",
                                        "screenOrientation",
                                        "ad_type_mraid",
                                        "isSubViewOfVisibleWindow",
                                        "isVisible",
                                        "zevaVersion",
                                        "adFormat",
                                        "viewabilityJSON",
                                        "timestamp",
                                        "hashCode",
                                        "appMuted",
                                        "appVolume",
                                        "deviceVolume"};
    std::set<std::string> actual;
    for (const auto& [key, value] : unit)
        actual.insert(key);
    // Comparing whole key sets catches extra keys as well as missing ones.
    EXPECT_EQ(actual, keys);

    // adBox is the whole ad, y 430 to 500; globalVisibleBox ends at the window's bottom, 480.
    EXPECT_EQ(unit.valueForKey("adBox"), Value(box(430, 500, 10, 310)));
    EXPECT_EQ(unit.valueForKey("globalVisibleBox"), Value(box(430, 480, 10, 310))) << "cut by the window";
    EXPECT_EQ(unit.valueForKey("viewBox"), Value(box(0, 480, 0, 320)));
    // Compared through the same function, so the test does not depend on the screen's application
    // frame values.
    EXPECT_EQ(unit.valueForKey("screenDimension"),
              Value(DVAViewabilityBoxFromRect(platform::Screen::main().applicationFrame())));
    EXPECT_EQ(unit.valueForKey("screenOrientation"), Value(1));
    EXPECT_EQ(unit.valueForKey("ad_type_mraid"), Value("1"));
    EXPECT_EQ(unit.valueForKey("isSubViewOfVisibleWindow"), Value("1"));
    EXPECT_EQ(unit.valueForKey("isVisible"), Value("1"));
    EXPECT_EQ(unit.valueForKey("zevaVersion"), Value(kDVASDKVersion));
    EXPECT_EQ(unit.valueForKey("adFormat"), Value("banner_mb"));
    EXPECT_EQ(unit.valueForKey("viewabilityJSON"), Value(Dictionary{{"vendor", "x"}}));
    EXPECT_EQ(unit.valueForKey("hashCode"), Value(42));
    // Only the types are checked, since time and audio values depend on the device and clock.
    EXPECT_TRUE(unit.valueForKey("timestamp").isInteger());
    EXPECT_TRUE(unit.valueForKey("appMuted").isBool()) << "the one flag that is a boolean";
    EXPECT_TRUE(unit.valueForKey("appVolume").isNumber());
    EXPECT_TRUE(unit.valueForKey("deviceVolume").isNumber());
}

TEST_F(DVAViewabilityMonitorTest, StatesOfAdsThatCannotBeSeenOrHaveGone)
{
    struct Case {
        const char* name;
        std::function<void(AdOnScreen&)> arrange;
        bool unloaded;
        Dictionary expected;
        std::vector<std::string> absent;
    };
    const Dictionary zero = box(0, 0, 0, 0);
    // Hidden keeps isSubViewOfVisibleWindow "1" because the window is still shown; zero-sized at
    // (10, 10) in the strip is window y 410; detached reports its own bounds, 0 to 70 by 0 to 300;
    // gone reports zero boxes.
    const Case cases[] = {
        {"shown, unloaded", [](AdOnScreen&) {}, true, {{"isVisible", "1"}, {"doneReasonCode", "u"}}, {}},
        {"hidden",
         [](AdOnScreen& scene) { scene.ad->setHidden(true); },
         false,
         {{"isVisible", "0"}, {"globalVisibleBox", zero}, {"isSubViewOfVisibleWindow", "1"}},
         {"doneReasonCode"}},
        {"zero-sized",
         [](AdOnScreen& scene) { scene.ad->setFrame(Rect(10, 10, 0, 0)); },
         false,
         {{"isVisible", "0"}, {"globalVisibleBox", zero}, {"adBox", box(410, 410, 10, 10)}},
         {}},
        {"window not shown",
         [](AdOnScreen& scene) { scene.window.setVisible(false); },
         false,
         {{"isVisible", "0"}, {"isSubViewOfVisibleWindow", "0"}},
         {}},
        {"detached",
         [](AdOnScreen& scene) { scene.detached = scene.ad->removeFromSuperview(); },
         false,
         {{"isVisible", "0"},
          {"viewBox", zero},
          {"isSubViewOfVisibleWindow", "0"},
          {"adBox", box(0, 70, 0, 300)}},
         {}},
        {"gone",
         [](AdOnScreen& scene) { scene.strip->removeFromSuperview(); },
         true,
         {{"isVisible", "0"}, {"adBox", zero}, {"viewBox", zero}, {"doneReasonCode", "u"}},
         {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh scene per case, so one case's change does not carry into the next.
        AdOnScreen scene;
        // No format and no configuration, so those keys must be absent, as checked below.
        auto monitor = DVAViewabilityMonitor::create(scene.ad, std::nullopt, std::nullopt);
        testCase.arrange(scene);
        monitor->sample();
        auto state = monitor->viewabilityStateWithIDIsMRAIDEnabledUnloaded(7, false, testCase.unloaded);
        auto unit = unitOf(state);
        for (const auto& [key, value] : testCase.expected)
            EXPECT_EQ(unit.valueForKey(key), value) << key;
        for (const auto& key : testCase.absent)
            EXPECT_EQ(unit.get(key), nullptr) << key;
        EXPECT_EQ(unit.get("adFormat"), nullptr);
        EXPECT_EQ(unit.get("viewabilityJSON"), nullptr);
        EXPECT_EQ(unit.valueForKey("ad_type_mraid"), Value("0"));
        // Serializes the whole state, not only the unit, so every value in it is checked.
        EXPECT_FALSE(dva_JSONStringPretty(state, false).isError()) << "only finite numbers";
    }
}

TEST_F(DVAViewabilityMonitorTest, BoxesOfBrokenRectanglesAreZero)
{
    const double nan = std::nan("");
    // A NaN origin and an infinite width each give the zero box.
    EXPECT_EQ(DVAViewabilityBoxFromRect(Rect(nan, 0, 10, 10)), box(0, 0, 0, 0));
    EXPECT_EQ(DVAViewabilityBoxFromRect(Rect(0, 0, INFINITY, 10)), box(0, 0, 0, 0));
    EXPECT_EQ(DVAViewabilityBoxFromRect(Rect(30, 20, -10, 5)), box(20, 25, 20, 30)) << "standardized";
}

TEST_F(DVAViewabilityMonitorTest, EachSampleReachesTheDelegateUntilItGoes)
{
    auto monitor = DVAViewabilityMonitor::create(m_ad, "banner_mb", std::nullopt);
    auto delegate = std::make_shared<RecordingViewabilityDelegate>();
    monitor->setDelegate(delegate);
    monitor->startMonitoring();
    // 400 ms is one tick at the default interval; the first sample is visible, the second, after
    // hiding, is not.
    m_clock.advance(400ms);
    m_ad->setHidden(true);
    m_clock.advance(400ms);
    EXPECT_EQ(delegate->refreshes, (std::vector<bool>{true, false}));
    // The hidden sample stored the zero rectangle as its visible bounds.
    EXPECT_EQ(monitor->monitoredViewVisibleBounds(), Rect());

    // The monitor holds only a weak_ptr, so resetting this shared_ptr ends the delegate; the next
    // tick stops sampling.
    delegate.reset();
    m_clock.advance(400ms);
    EXPECT_FALSE(monitor->isMonitoring());
}

TEST_F(DVAViewabilityMonitorTest, ANullViewHasNoMonitor)
{
    EXPECT_EQ(DVAViewabilityMonitor::create(nullptr, "banner_mb", std::nullopt), nullptr);
}

} // namespace
} // namespace ads
