/*
 * Tests for DVAAdAppViewController: the close button's placement and image size under the
 * custom-close, MRAID and server settings; the event queued when custom close is blocked;
 * orientation masks; split screen; repeated click pings; landing-page timing; the first
 * appearance; the choice of presenter; and staying up while the user is in another app. The
 * fixture loads m_ad into m_slot, whose owner counts clicks. makeController moves the slot's ad
 * view into a new controller sized 320 x 480, and appear configures it and lays it out. Settings
 * changed through m_settings are scoped to each test.
 */
#include "ads/formats/DVAAdAppViewController.h"

#include "ads/display/DVARecordingOpener.h"
#include "ads/display/DVATransparentOverlayPresenter.h"
#include "ads/formats/DVAAdAppAdViewDelegate.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlot.h"
#include "platform/foundation/ValuesForTesting.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutGuide.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using Position = DVAAdAppViewController::CustomClosePosition;

using platform::values_for_testing::url;

// Counts the ad clicks the slot reports, so a test can check whether a navigation pinged the click
// URLs again.
class RecordingSlotOwner final : public platform::Weakable, public DVASlotOwner {
public:
    // Each call adds one, whatever the slot; tests reset clicks to zero themselves before each
    // case.
    void slotDidReceiveAdClick(DVASlot&) override { ++clicks; }
    int clicks{0};
};

// A controller showing its slot's ad view (as an interstitial's does), 320 x 480, not yet on screen.
class DVAAdAppViewControllerTest : public testing::Test {
protected:
    // Runs after the default member initializers, so m_slot and m_ad already exist here; the owner
    // is set so that clicks reach m_owner.
    DVAAdAppViewControllerTest()
    {
        m_slot->setOwner(&m_owner);
        m_slot->finishedLoadingAdResponse(m_ad);
    }

    std::shared_ptr<DVAAdAppViewController> makeController()
    {
        // The placed view leaves the slot here; the cast treats it as a DVAAdView, and release()
        // hands its ownership to the unique_ptr the controller takes.
        auto placed = m_slot->takeAdViewForPlacement();
        auto controller = DVAAdAppViewController::create(
            std::unique_ptr<DVAAdView>(static_cast<DVAAdView*>(placed.release())));
        // Besides the ad view, the controller also needs the slot itself, which it is given after
        // create.
        controller->setSlot(m_slot);
        controller->view().setFrame({0, 0, 320, 480});
        return controller;
    }
    // What the first appearance does: the view is configured and laid out.
    static void appear(DVAAdAppViewController& controller)
    {
        controller.viewWillAppear(false);
        controller.view().layoutIfNeeded();
    }

    // Declared first, so it is constructed before the other fields and destroyed after them:
    // settings are restored only once the slot, ad and views are gone.
    DVAScopedSettings m_settings;
    DVARecordingSlotAdViews m_adViews;
    RecordingSlotOwner m_owner;
    std::shared_ptr<DVASlot> m_slot = DVASlot::create({0, 0, 320, 480});
    std::shared_ptr<DVAAd> m_ad = std::make_shared<DVAAd>();
};

// Each case builds its own slot, ad and controller from the settings it lists, then checks whether
// the button is attached, where it sits in the safe area, how big it and its image are, and that
// it is in front.
TEST_F(DVAAdAppViewControllerTest, CloseButtonFollowsCustomCloseMRAIDAndTheServersSettings)
{
    // Where the button sits in the safe area (worked out from the guide's frame), and how large the
    // image it draws is.
    enum class Place { None, TopLeft, TopRight, BottomCenter, Center };
    struct Case {
        const char* name;
        std::optional<double> padding;
        std::optional<double> scale;
        bool useCustomClose;
        bool MRAID;
        Position position;
        bool closableAreaDisabled;
        bool customCloseBlocked;
        Place place;
        double side;
        double imageSide;
    };
    // Traced values: a padding of 8 gives side 40 (32 + 8), a padding of -20 leaves 32, a scale of
    // 2 doubles the image to 50, and a scale of 0 keeps 25. MRAID ignores the padding (side 50).
    // With custom close, a plain ad shows no button, but an MRAID ad keeps a 50-point button at
    // the requested position with a 10-point image. A blocked custom close brings the standard
    // button back.
    const Case cases[] = {
        {"standard", {}, {}, false, false, Position::TopRight, false, false, Place::TopLeft, 32, 25},
        {"padding", 8, {}, false, false, Position::TopRight, false, false, Place::TopLeft, 40, 25},
        {"negative padding", -20, {}, false, false, Position::TopRight, false, false, Place::TopLeft, 32, 25},
        {"scale", {}, 2, false, false, Position::TopRight, false, false, Place::TopLeft, 32, 50},
        {"zero scale", {}, 0, false, false, Position::TopRight, false, false, Place::TopLeft, 32, 25},
        {"custom close", {}, {}, true, false, Position::TopRight, false, false, Place::None, 0, 0},
        {"MRAID", 8, {}, false, true, Position::TopRight, false, false, Place::TopRight, 50, 25},
        {"MRAID custom close",
         {},
         {},
         true,
         true,
         Position::BottomCenter,
         false,
         false,
         Place::BottomCenter,
         50,
         10},
        {"MRAID centre", {}, {}, true, true, Position::Center, false, false, Place::Center, 50, 10},
        {"no closable area", {}, {}, false, false, Position::TopRight, true, false, Place::None, 0, 0},
        {"custom close blocked",
         {},
         {},
         true,
         false,
         Position::TopRight,
         false,
         true,
         Place::TopLeft,
         32,
         25},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Both settings are cleared at the start of every case, so a padding or scale set for an
        // earlier case cannot reach a later one.
        DVARemoveSettingsObject("dva:interstitial:close_button_padding_dip");
        DVARemoveSettingsObject("dvas:close_button:scale");
        // Blocking is on in every case; only the ad's customCloseBlocked flag decides whether
        // custom close is honoured.
        m_settings.set("dvas:custom_close_blocking:enabled", "1");
        if (testCase.padding)
            m_settings.set("dva:interstitial:close_button_padding_dip", *testCase.padding);
        if (testCase.scale)
            m_settings.set("dvas:close_button:scale", *testCase.scale);
        auto slot = DVASlot::create({0, 0, 320, 480});
        auto ad = std::make_shared<DVAAd>();
        ad->setClosableAreaDisabled(testCase.closableAreaDisabled);
        ad->setCustomCloseBlocked(testCase.customCloseBlocked);
        slot->finishedLoadingAdResponse(ad);
        // The MRAID load is reported before the ad view is taken for placement.
        if (testCase.MRAID)
            slot->MRAIDAdDidLoad();
        auto placed = slot->takeAdViewForPlacement();
        auto controller = DVAAdAppViewController::create(
            std::unique_ptr<DVAAdView>(static_cast<DVAAdView*>(placed.release())));
        controller->setSlot(slot);
        controller->view().setFrame({0, 0, 320, 480});
        // The position and the custom-close choice are set before appear, because the button is
        // configured when the view first appears.
        controller->setCustomClosePosition(testCase.position);
        controller->setUseCustomClose(testCase.useCustomClose);
        appear(*controller);

        auto& button = *controller->closeButton();
        // Where no button is expected, the test only requires that it is not in any view; its
        // frame and image are not checked.
        if (testCase.place == Place::None) {
            EXPECT_EQ(button.superview(), nullptr);
            continue;
        }
        ASSERT_EQ(button.superview(), &controller->view());
        EXPECT_EQ(button.accessibilityLabel(), "Close Advertisement");
        // Expected origins come from the safe area's frame, not the view's bounds, so the test
        // holds for any insets.
        auto guide = controller->view().safeAreaLayoutGuide().layoutFrame();
        double side = testCase.side;
        platform::Point origin;
        // For a guide spanning 0..320 by 0..480 and side 50: TopRight gives (270, 0), BottomCenter
        // (135, 430) and Center (135, 215).
        switch (testCase.place) {
        case Place::TopLeft:
            origin = {guide.minX(), guide.minY()};
            break;
        case Place::TopRight:
            origin = {guide.maxX() - side, guide.minY()};
            break;
        case Place::BottomCenter:
            origin = {guide.midX() - side / 2, guide.maxY() - side};
            break;
        case Place::Center:
            origin = {guide.midX() - side / 2, guide.midY() - side / 2};
            break;
        case Place::None:
            break;
        }
        EXPECT_EQ(button.frame(), platform::Rect(origin.x, origin.y, side, side));
        ASSERT_TRUE(button.imageForState(platform::ControlState::Normal));
        EXPECT_EQ(button.imageForState(platform::ControlState::Normal)->size(),
                  (platform::Size{testCase.imageSide, testCase.imageSide}));
        // The button is in front of the ad.
        EXPECT_EQ(controller->view().subviews().back(), &button);
    }
}

// The error event is counted against the number already queued on the slot's ad view, so that only
// the effect of setUseCustomClose(true) is measured.
TEST_F(DVAAdAppViewControllerTest, ABlockedCustomCloseTellsTheCreativeUnlessTheAdHasNoClosableArea)
{
    for (bool closableAreaDisabled : {false, true}) {
        SCOPED_TRACE(closableAreaDisabled);
        // The setting is given as "true" here and as "1" elsewhere, and both are expected to turn
        // blocking on.
        m_settings.set("dvas:custom_close_blocking:enabled", "true");
        auto slot = DVASlot::create({0, 0, 320, 480});
        auto ad = std::make_shared<DVAAd>();
        ad->setCustomCloseBlocked(true);
        ad->setClosableAreaDisabled(closableAreaDisabled);
        slot->finishedLoadingAdResponse(ad);
        // The ad view is reached through the slot, because this controller is made without one and
        // takes the slot's.
        auto& slotAdView = static_cast<DVAAdView&>(slot->adView()->view());
        auto controller = DVAAdAppViewController::create();
        controller->setSlot(slot);
        std::size_t eventsBefore = slotAdView.queuedEventCount();
        controller->setUseCustomClose(true);
        // The error waits in the page's queue as an SDK event of the slot's ad view.
        EXPECT_EQ(slotAdView.queuedEventCount(), eventsBefore + (closableAreaDisabled ? 0 : 1));
    }
}

// Calls the static helper directly with the ad's mask, 30 as the second argument, and a predicate
// standing in for the application's allowed orientations.
TEST_F(DVAAdAppViewControllerTest, AnUnconfiguredControllerTakesTheAdsOrientationsAsFarAsTheAppAllows)
{
    struct Case {
        unsigned adOrientations;
        unsigned application;
        unsigned expected;
    };
    const Case cases[] = {
        {24, 30, 24}, // the app allows the wish
        {8, 16, 24},  // the other landscape
        {6, 2, 6},    // portrait family
        {24, 2, 30},  // a landscape ad in a portrait app: unchanged
        {2, 24, 30},  // and the other way round
        {30, 2, 30},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message() << testCase.adOrientations << " in " << testCase.application);
        // Reports a mask as allowed when it shares at least one bit with the case's application
        // mask; for example, 24 & 2 is zero, so that case is not allowed and the result is 30.
        auto supports = [&](unsigned mask) { return (mask & testCase.application) != 0; };
        EXPECT_EQ(DVAAdAppViewController::supportedOrientationsForAdOrientations(testCase.adOrientations, 30,
                                                                                 supports),
                  testCase.expected);
    }
}

// The split-screen setting is read when the ad orientations are set. While it is on, 24 is dropped
// to 0 and the controller reports 30. Once it is off, the same call keeps 24.
TEST_F(DVAAdAppViewControllerTest, AdOrientationsAreIgnoredInASplitScreen)
{
    auto controller = makeController();
    m_settings.set("application_supports_split_screen", true);
    controller->setAdOrientations(24);
    EXPECT_EQ(controller->adOrientations(), 0u);
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 30u);

    m_settings.set("application_supports_split_screen", false);
    controller->setAdOrientations(24);
    EXPECT_EQ(controller->adOrientations(), 24u);
}

// Only a link click pings again, and only when second_interstitial_click_disabled is absent or
// "0"; the value "1" stops the ping, and any other navigation type never pings.
TEST_F(DVAAdAppViewControllerTest, LinkClicksPingTheClickURLsAgainUnlessTurnedOff)
{
    struct Case {
        std::optional<const char*> setting;
        platform::NavigationType type;
        int clicks;
    };
    const Case cases[] = {
        {{}, platform::NavigationType::LinkClicked, 1},
        {"0", platform::NavigationType::LinkClicked, 1},
        {"1", platform::NavigationType::LinkClicked, 0},
        {{}, platform::NavigationType::Other, 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testing::Message()
                     << testCase.setting.value_or("absent") << " " << static_cast<int>(testCase.type));
        // An absent setting is made by removing the object, not by setting an empty value, so the
        // default case is really the default.
        if (testCase.setting)
            m_settings.set("second_interstitial_click_disabled", *testCase.setting);
        else
            DVARemoveSettingsObject("second_interstitial_click_disabled");
        // m_owner and m_slot are shared by every case, so the click count is reset first.
        m_owner.clicks = 0;
        // Made without an ad view: it takes the slot's through setSlot, and after appear its ad
        // view and delegate must both exist.
        auto controller = DVAAdAppViewController::create();
        controller->setSlot(m_slot);
        controller->view().setFrame({0, 0, 320, 480});
        appear(*controller);
        auto* adView = controller->adView();
        ASSERT_TRUE(adView && controller->adViewDelegate());
        controller->adViewDelegate()->adViewDelegateAdViewShouldStartLoadWithRequestNavigationType(
            *adView, platform::URLRequest(url("https://landing.example.test/")), testCase.type);
        // The click reaches the owner only after queued main-loop work has run, so the loop is
        // drained before counting.
        platform::drainMainLoop();
        EXPECT_EQ(m_owner.clicks, testCase.clicks);
    }
}

// The statistics keep the first start time and the last finish time: a second start does not move
// the start, and a second finish moves the end.
TEST_F(DVAAdAppViewControllerTest, TheLandingPagesFirstStartAndLatestFinishAreKept)
{
    // Time stands still under the manual clock except through advance, so a timestamp read just
    // before a delegate call equals the one the call records.
    platform::ScopedManualClock clock;
    auto controller = makeController();
    appear(*controller);
    auto& delegate = *controller->adViewDelegate();
    auto& adView = *controller->adView();
    auto& statistics = *m_ad->statistics();

    uint64_t firstStart = DVAMonotonicMilliseconds();
    delegate.adViewDidStartLoad(adView);
    delegate.adViewDidFinishLoad(adView);
    clock.advance(std::chrono::milliseconds(500));
    delegate.adViewDidStartLoad(adView);
    uint64_t lastFinish = DVAMonotonicMilliseconds();
    delegate.adViewDidFinishLoad(adView);

    EXPECT_EQ(statistics.objectForKeyedSubscript("tlanding_page_load_start"), platform::Value(firstStart));
    EXPECT_EQ(statistics.objectForKeyedSubscript("tlanding_page_load_end"), platform::Value(lastFinish));
    // Confirms that the 500 ms advance lies between the two recorded times.
    EXPECT_GE(lastFinish, firstStart + 500);
}

// Before appearing, the ad view is detached. The first appearance attaches it, fills the bounds,
// shows it and gives it the controller's delegate. releaseAdView then drops both the controller's
// ad view and the slot's.
TEST_F(DVAAdAppViewControllerTest, TheFirstAppearanceMovesTheAdViewInAndGivesItTheControllersDelegate)
{
    auto controller = makeController();
    auto* adView = controller->adView();
    ASSERT_TRUE(adView);
    EXPECT_EQ(adView->superview(), nullptr);

    appear(*controller);
    EXPECT_EQ(adView->superview(), &controller->view());
    EXPECT_EQ(adView->frame(), controller->view().bounds());
    EXPECT_FALSE(adView->isHidden());
    EXPECT_EQ(adView->delegate(), controller->adViewDelegate());

    controller->releaseAdView();
    EXPECT_EQ(controller->adView(), nullptr);
    EXPECT_EQ(m_slot->adView(), nullptr) << "the slot's ad view went with it";
}

// The last call to setUsesTransparentOverlayPresenter decides the presenter. Either way the ad
// reaches a window, but only the modal path becomes the root's presented controller, and pressing
// close takes it away in both.
TEST_F(DVAAdAppViewControllerTest, ATransparentBackgroundShowsTheAdOverTheAppInsteadOfAsAModalScreen)
{
    for (bool transparent : {true, false}) {
        SCOPED_TRACE(transparent ? "transparent" : "modal");
        DVAPresentingWindow window;
        auto controller = makeController();
        // The creative asks first for the other, then changes its mind before the ad is shown.
        controller->setUsesTransparentOverlayPresenter(!transparent);
        controller->setUsesTransparentOverlayPresenter(transparent);
        EXPECT_EQ(dynamic_cast<DVATransparentOverlayPresenter*>(controller->presenter()) != nullptr,
                  transparent);

        // A null completion is passed; window.settle() lets the presentation finish before
        // anything is checked.
        controller->presentFromViewController(&window.root(), nullptr);
        window.settle();
        EXPECT_TRUE(controller->view().window()) << "the ad is on screen either way";
        EXPECT_EQ(window.root().presentedViewController(), transparent ? nullptr : controller.get())
            << "an overlay is no presentation of the app's";

        controller->closeButtonPressed();
        window.settle();
        EXPECT_FALSE(controller->view().window());
        EXPECT_EQ(window.root().presentedViewController(), nullptr);
    }
}

// An ad whose page finished loading stays up after the user returns from an app it opened. It is
// dismissed when nothing was opened, when the page never loaded, or when the creative uses custom
// close.
TEST_F(DVAAdAppViewControllerTest, ALoadedAdStaysWhileTheUserIsAwayInAnAppItOpened)
{
    // Registrations made in this test, such as the opener maker below, last only for the scope of
    // this object.
    DVAScopedRegistrations registrations;
    class RecordingOpenerMaker final : public DVAOpenerMaker {
    public:
        std::unique_ptr<DVAOpener> makeOpener() override
        {
            return std::make_unique<DVARecordingOpener>(opened);
        }
        std::vector<std::string> opened;
    };
    auto maker = std::make_shared<RecordingOpenerMaker>();
    // With this maker registered, the delegate's opener is a DVARecordingOpener, so a test can set
    // and read didOpenAnotherApplication.
    DVARegisterOpenerMaker(maker);
    struct Case {
        const char* name;
        bool loaded;
        bool openedAnotherApplication;
        bool useCustomClose;
        bool dismisses;
    };
    const Case cases[] = {
        {"nothing opened", true, false, false, true},
        {"away in an app the ad opened", true, true, false, false},
        {"the page never loaded", false, true, false, true},
        {"the creative draws its own close control", true, true, true, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto controller = makeController();
        appear(*controller);
        auto* opener = controller->adViewDelegate()->opener();
        ASSERT_TRUE(opener);
        // Only loaded cases report a finished load; for the others, the page never loaded.
        if (testCase.loaded)
            controller->adViewDelegate()->adViewDidFinishLoad(*controller->adView());
        opener->setDidOpenAnotherApplication(testCase.openedAnotherApplication);
        controller->setUseCustomClose(testCase.useCustomClose);
        EXPECT_EQ(controller->shouldDismissOnApplicationEnteringForeground(), testCase.dismisses);

        // Back in the app, the next trip away starts afresh.
        controller->didReturnToApplication();
        EXPECT_FALSE(opener->didOpenAnotherApplication());
        // Releasing the ad view drops the slot's as well, so a fresh slot with the same owner and
        // ad is made for the next case's makeController.
        controller->releaseAdView();
        m_slot = DVASlot::create({0, 0, 320, 480});
        m_slot->setOwner(&m_owner);
        m_slot->finishedLoadingAdResponse(m_ad);
    }
}

} // namespace
} // namespace ads
