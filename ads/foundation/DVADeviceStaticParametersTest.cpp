/*
 * Tests how DVADevice gathers its static parameters and the dynamic ones that
 * updateDynamicParameters refreshes, as they appear in parameters(). Static parameters are read
 * once, and only on the main thread, by cacheStaticParameters and cacheAdditionalStaticParameters.
 * The tests build a fake platform: a temporary bundle with its own Info.plist, a phone-sized
 * screen and key window, a system version, an orientation and a URL launcher. Sizes are checked in
 * both portrait and landscape form. Settings and a registered shim are shown to switch request
 * parameters on and off. The fixture's destructor restores the shared platform state so one test
 * cannot leak into the next.
 */
#include "ads/foundation/DVADevice.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAShim.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/runloop/TestSupport.h"
#include "platform/services/AdvertisingIdentifier.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ads {
namespace {

using platform::InterfaceOrientation;

// Shim whose request parameters are the fixed dictionary {"host": "1"}; once it is registered,
// parameters() carries this dictionary under "_shim" instead of an empty one.
class ShimWithParameters : public DVAShim {
public:
    std::optional<platform::Dictionary> requestParameters() override
    {
        return platform::Dictionary{{"host", "1"}};
    }
};

class DVADeviceStaticParametersTest : public testing::Test {
protected:
    DVADeviceStaticParametersTest()
    {
        std::filesystem::create_directories(m_bundle);
        // The plist declares the bundle identifier that ios_info_plist reports, and the two
        // schemes, https and myapp, that canOpenURLs may ask about on newer systems.
        std::ofstream(m_bundle / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>test.device</string>
<key>LSApplicationQueriesSchemes</key><array><string>https</string><string>myapp</string></array>
</dict></plist>)";
        // Points the main bundle at the temporary folder; the destructor restores m_originalBundle
        // afterwards.
        platform::Bundle::setMainForTesting(m_bundle);
        platform::Application::shared().resetForTesting();
        // A desktop with an application for every scheme the platform opens but mail.
        platform::Application::shared().setURLLauncherForTesting(
            [](const std::string&) { return false; },
            [](const std::string& scheme) { return scheme != "mailto"; });
    }
    // Teardown order: the main loop is drained first so queued work finishes while the window
    // still exists. The window and each shared platform object are then reset, and the loop is
    // drained again before the bundle is restored and its folder deleted.
    ~DVADeviceStaticParametersTest() override
    {
        platform::drainMainLoop();
        m_window.reset();
        platform::Application::shared().resetForTesting();
        platform::Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
        platform::Screen::main().resetForTesting();
        platform::Device::current().resetForTesting();
        platform::drainMainLoop();
        platform::Bundle::setMainForTesting(m_originalBundle);
        std::filesystem::remove_all(m_bundle);
    }

    // A phone screen of 320 × 568 points at scale 3, with a key window covering it.
    void showPhoneWindow()
    {
        platform::Screen::main().setPortraitSize({320, 568});
        platform::Screen::main().setScale(3);
        // The window takes the screen's bounds, so it is 320 × 568 in portrait; a second call
        // replaces, and so destroys, the previous window.
        m_window = std::make_unique<platform::Window>(platform::Screen::main().bounds());
        m_window->makeKeyAndVisible();
    }

    // Returns the value's string form, or "<absent>" when the key is missing, so presence and
    // value are checked with one string comparison.
    static std::string text(const platform::Dictionary& parameters, std::string_view key)
    {
        const auto* value = parameters.get(key);
        return value ? value->stringValue() : "<absent>";
    }

    // Member initializers run before the constructor body, so this captures the real bundle's path
    // before setMainForTesting replaces it.
    std::filesystem::path m_originalBundle = platform::Bundle::main().resourcePath();
    // The process ID in the folder name keeps test processes that run at the same time from
    // sharing one bundle folder.
    std::filesystem::path m_bundle =
        std::filesystem::temp_directory_path() / ("dva-device-" + std::to_string(::getpid()));
    DVAScopedSettings m_settings;
    std::unique_ptr<platform::Window> m_window;
};

// Whatever the status bar orientation is at creation, u_w and u_h stay in portrait form; only u_so
// and the oriented bounds follow it. For example, LandscapeLeft gives an oriented width of 568 and
// u_so "l", while u_w stays "320".
TEST_F(DVADeviceStaticParametersTest, ScreenBoundsStayInPortraitFormWhateverTheLaunchOrientation)
{
    struct Case {
        InterfaceOrientation launchOrientation;
        const char* systemVersion;
    };
    // From 8.0 on a landscape launch reads the screen's bounds turned (568 × 320).
    for (auto [launchOrientation, systemVersion] : std::vector<Case>{
             {InterfaceOrientation::Portrait, "15.0"},
             {InterfaceOrientation::LandscapeLeft, "8.0"},
             {InterfaceOrientation::LandscapeRight, "15.0"},
         }) {
        SCOPED_TRACE(systemVersion);
        platform::Device::current().setSystemVersion(systemVersion);
        showPhoneWindow();
        // The orientation is set before DVADevice::create and caching, so it is the launch
        // orientation the device sees.
        platform::Application::shared().setStatusBarOrientation(launchOrientation);
        auto device = DVADevice::create();
        device->cacheStaticParameters();

        EXPECT_EQ(device->standardizedPortraitScreenBounds(), platform::Rect(0, 0, 320, 568));
        EXPECT_EQ(device->standardizedLandscapeScreenBounds(), platform::Rect(0, 0, 568, 320));
        bool landscape = platform::isLandscape(launchOrientation);
        EXPECT_EQ(device->standardizedOrientedScreenBounds().size.width, landscape ? 568 : 320);
        auto parameters = device->parameters();
        EXPECT_EQ(text(parameters, "u_w"), "320");
        EXPECT_EQ(text(parameters, "u_h"), "568");
        // "3" is the screen scale set in showPhoneWindow.
        EXPECT_EQ(text(parameters, "u_sd"), "3");
        EXPECT_EQ(text(parameters, "u_so"), landscape ? "l" : "p");
        EXPECT_EQ(text(parameters, "ios_key_window_w"), "320");
        EXPECT_EQ(text(parameters, "ios_key_window_h"), "568");
        // Returning to portrait makes the next case start from the same state as the first.
        platform::Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
    }
}

// The frame is the screen less a 20-point status bar along the top, in the current orientation.
// Portrait starts at y 20 and is 568 − 20 = 548 high. LandscapeLeft swaps to 568 wide and 320 − 20
// = 300 high. A hidden bar keeps the whole 320 × 568.
TEST_F(DVADeviceStaticParametersTest, TheApplicationFrameLeavesOutTheStatusBarInTheInterfaceOrientation)
{
    struct Case {
        InterfaceOrientation orientation;
        bool statusBarHidden;
        platform::Rect expected;
    };
    const Case cases[] = {
        {InterfaceOrientation::Portrait, false, {0, 20, 320, 548}},
        {InterfaceOrientation::LandscapeLeft, false, {0, 20, 568, 300}},
        {InterfaceOrientation::Portrait, true, {0, 0, 320, 568}},
    };
    showPhoneWindow();
    auto device = DVADevice::create();
    device->cacheStaticParameters();
    // The device caches once before the loop, yet each case sees its own frame, so the application
    // frame is read at each call rather than cached.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.orientation));
        platform::Application::shared().setStatusBarOrientation(testCase.orientation);
        platform::Application::shared().setStatusBarHidden(testCase.statusBarHidden);
        EXPECT_EQ(device->standardizedOrientedApplicationFrame(), testCase.expected);
    }
    // Restores portrait and a visible status bar for later tests.
    platform::Application::shared().setStatusBarOrientation(InterfaceOrientation::Portrait);
    platform::Application::shared().setStatusBarHidden(false);
}

TEST_F(DVADeviceStaticParametersTest, StaticParametersAreReadOnceAndOnlyOnTheMainThread)
{
    showPhoneWindow();
    auto device = DVADevice::create();
    // Before any caching, neither the plist nor the platform name is in the parameters.
    EXPECT_EQ(text(device->parameters(), "ios_info_plist"), "<absent>");
    EXPECT_EQ(text(device->parameters(), "platform"), "<absent>");

    std::atomic<bool> done{false};
    // Caching from a global queue leaves nothing cached: both flags are still false once that work
    // has finished.
    platform::DispatchQueue::global().async([&] {
        device->cacheStaticParameters();
        device->cacheAdditionalStaticParameters();
        done = true;
    });
    // ASSERT ends the test if spinUntil reports failure, rather than going on to read state the
    // background block never set.
    ASSERT_TRUE(platform::spinUntil([&] { return done.load(); }));
    EXPECT_FALSE(device->hasCachedStaticParameters());
    EXPECT_FALSE(device->hasCachedAdditionalStaticParameters());

    device->cacheStaticParameters();
    EXPECT_TRUE(device->hasCachedStaticParameters());
    // A new screen size and a second cacheStaticParameters call leave the bounds at 320 × 568,
    // because the first successful caching is kept.
    platform::Screen::main().setPortraitSize({768, 1024});
    device->cacheStaticParameters();
    EXPECT_EQ(device->standardizedPortraitScreenBounds(), platform::Rect(0, 0, 320, 568));

    auto parameters = device->parameters();
    ASSERT_TRUE(parameters.get("ios_info_plist"));
    // ios_info_plist is the parsed plist as a dictionary, so its bundle identifier is the one
    // written by the fixture.
    EXPECT_EQ(parameters.get("ios_info_plist")->asDictionary()->valueForKey("CFBundleIdentifier"),
              platform::Value("test.device"));
    EXPECT_EQ(text(parameters, "platform"), "phone");
    // A phone app on a phone: no compatibility-mode flag; the phone's own orientations.
    EXPECT_EQ(text(parameters, "ios_ipadc"), "<absent>");
    EXPECT_EQ(text(parameters, "u_sso"), "any");
}

// With the device model set to "pad" and a phone-sized window, platform reads "pad" and ios_ipadc
// reads "1", unlike the phone case, where ios_ipadc is absent.
TEST_F(DVADeviceStaticParametersTest, PhoneAppOnATabletIsFlagged)
{
    platform::Device::current().setModel("pad");
    showPhoneWindow();
    auto device = DVADevice::create();
    device->cacheStaticParameters();
    auto parameters = device->parameters();
    EXPECT_EQ(text(parameters, "platform"), "pad");
    EXPECT_EQ(text(parameters, "ios_ipadc"), "1");
}

TEST_F(DVADeviceStaticParametersTest, DynamicParametersFollowTheWindowAndTheBookStores)
{
    showPhoneWindow();
    auto device = DVADevice::create();
    device->cacheStaticParameters();
    // The book stores are measured before each request, not at start-up.
    EXPECT_EQ(text(device->parameters(), "cap_bs"), "<absent>");

    // After turning to LandscapeLeft and updating, the oriented key window size is 568 × 320, but
    // ios_key_window_w and ios_key_window_h still report the portrait 320 × 568.
    platform::Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    device->updateDynamicParameters();
    EXPECT_EQ(device->standardizedOrientedKeyWindowSize(), (platform::Size{568, 320}));
    EXPECT_EQ(device->standardizedPortraitKeyWindowSize(), (platform::Size{320, 568}));
    auto parameters = device->parameters();
    EXPECT_EQ(text(parameters, "ios_key_window_w"), "320");
    EXPECT_EQ(text(parameters, "ios_key_window_h"), "568");
    // From 8.0 the platform's book store is always there; no e-book reader app can be opened here.
    EXPECT_EQ(parameters.valueForKey("cap_bs"), platform::Value(int64_t{1}));

    // Below 8.0, cap_bs is left out altogether rather than sent as 0.
    platform::Device::current().setSystemVersion("7.1.2");
    device->updateDynamicParameters();
    EXPECT_EQ(text(device->parameters(), "cap_bs"), "<absent>");
}

TEST_F(DVADeviceStaticParametersTest, OpenableURLsAskThePlatformOnlyForDeclaredSchemes)
{
    struct Case {
        const char* url;
        bool from9;
        bool before9;
    };
    // One device serves both versions, so the system version is read at each call rather than
    // fixed at creation.
    auto device = DVADevice::create();
    const std::vector<Case> cases{
        {"https://example.com/", true, true},
        // The platform opens phone links, but the app did not declare the scheme.
        {"tel://123", false, true},
        // Declared, but no app on this platform opens it.
        {"myapp://x", false, false},
        // The platform opens mail, but no mail program is installed.
        {"mailto:a@example.test", false, false},
        {"no url at all", false, false},
    };
    std::vector<std::string> urls;
    for (const auto& row : cases)
        urls.push_back(row.url);
    for (const char* version : {"15.0", "8.4"}) {
        platform::Device::current().setSystemVersion(version);
        auto answers = device->canOpenURLs(urls);
        for (const auto& row : cases) {
            SCOPED_TRACE(std::string(version) + " " + row.url);
            bool expected = std::string_view(version) == "15.0" ? row.from9 : row.before9;
            EXPECT_EQ(answers.valueForKey(row.url), platform::Value(expected));
        }
    }
}

// A new device is made for each version because additional static parameters are cached once per
// device.
TEST_F(DVADeviceStaticParametersTest, PhoneAndTextCapabilities)
{
    struct Case {
        const char* systemVersion;
        bool canMakePhoneCalls;
        bool canText;
    };
    // From 9.0 calls are assumed and texts need a message composer, which this platform lacks;
    // before, both follow whether "tel" and "sms" links open.
    for (auto [systemVersion, canMakePhoneCalls, canText] : std::vector<Case>{
             {"15.0", true, false},
             {"8.0", true, true},
         }) {
        SCOPED_TRACE(systemVersion);
        platform::Device::current().setSystemVersion(systemVersion);
        auto device = DVADevice::create();
        device->cacheAdditionalStaticParameters();
        EXPECT_TRUE(device->hasCachedAdditionalStaticParameters());
        EXPECT_EQ(device->canMakePhoneCalls(), canMakePhoneCalls);
        EXPECT_EQ(device->canText(), canText);
    }
}

// A single device is used throughout: settings and shim changes made after creation appear on the
// next parameters() call, so these values are computed per call.
TEST_F(DVADeviceStaticParametersTest, SettingsGateThePurchaseAndIdentifierSignals)
{
    DVAScopedRegistrations registrations;
    auto device = DVADevice::create();
    auto parameters = device->parameters();
    // No purchases on this platform; reported unless the server turns the signal off.
    EXPECT_EQ(text(parameters, "cap_noiap"), "1");
    EXPECT_EQ(text(parameters, "pii"), "<absent>");
    // The volume is sent as a number, while ios_app_muted is the text "0".
    EXPECT_EQ(parameters.valueForKey("ios_app_volume"), platform::Value(1.0));
    EXPECT_EQ(text(parameters, "ios_app_muted"), "0");
    EXPECT_EQ(parameters.valueForKey("_shim"), platform::Value(platform::Dictionary{}));
    EXPECT_EQ(text(parameters, "app_name"),
              DVAAppName(DVAApplication::sharedInstance().version(),
                         DVAApplication::sharedInstance().mainBundleIdentifier()));

    // Turning "dvas:store:cmp" off drops cap_noiap. Enabling "dvas:idfa_lat_in_adrequest:enabled"
    // adds "pii" even while tracking is limited.
    DVASetSettingsObject("dvas:store:cmp", false);
    DVASetSettingsObject("dvas:idfa_lat_in_adrequest:enabled", true);
    DVARegisterShim(std::make_shared<ShimWithParameters>());
    parameters = device->parameters();
    EXPECT_EQ(text(parameters, "cap_noiap"), "<absent>");
    EXPECT_EQ(parameters.valueForKey("_shim"), platform::Value(platform::Dictionary{{"host", "1"}}));
    // Tracking is limited: the identifier reads as zeros.
    EXPECT_EQ(parameters.valueForKey("pii"), platform::Value(platform::Dictionary{
                                                 {"rdid", platform::AdvertisingIdentifier::zeroIdentifier},
                                                 {"is_lat", "1"},
                                                 {"idtype", "idfa"},
                                             }));
}

// DVAAppName joins the version, "iphone" and the bundle identifier with dots. An empty version is
// left out together with its dot, so "" and "x.y" give "iphone.x.y".
TEST(DVAAppNameTest, VersionThenPlatformThenBundleIdentifier)
{
    EXPECT_EQ(DVAAppName("2.1", "x.y"), "2.1.iphone.x.y");
    EXPECT_EQ(DVAAppName("", "x.y"), "iphone.x.y");
}

} // namespace
} // namespace ads
