/*
 * Tests the MRAID handler through a fixture that wires a recording opener to a recording slot, ad
 * view and full-screen controller, with settings held per test. Outcomes are read from the call
 * logs of the slot, the controller and the ad view, and from the opener's list of opened items.
 */
#include "ads/core/DVAMRAIDDMSGHandler.h"

#include "ads/core/DVARecordingDMSGTargets.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVAMRAIDDMSGHandlerTest : public testing::Test {
protected:
    // The fixture's ad view is the slot's own, so any second ad view stands in for an expanded
    // copy.
    DVAMRAIDDMSGHandlerTest()
    {
        m_opener.slot = &m_slot;
        m_opener.adView = &m_adView;
        m_opener.controller = &m_controller;
        m_slot.ownAdView = &m_adView;
    }
    bool send(const std::string& url, DVADMSGAdView* adView = nullptr)
    {
        // Messages come from the slot's own ad view unless another one is given.
        return m_handler.handleRequest(platform::URL::parse(url).value(), adView ? adView : &m_adView);
    }

    // Members are built in declaration order: m_opened comes before the opener that records into
    // it, and the opener before the handler made from it.
    DVAScopedSettings m_settings;
    std::vector<std::string> m_opened;
    DVARecordingDMSGSlot<> m_slot;
    DVARecordingDMSGAdView m_adView;
    DVARecordingAdAppViewController m_controller;
    DVARecordingDMSGOpener m_opener{m_opened};
    DVAMRAIDDMSGHandler m_handler{m_opener};
};

TEST_F(DVAMRAIDDMSGHandlerTest, OnlyTheSlotsOwnAdViewReportsTheCreativesLoad)
{
    DVARecordingDMSGAdView expandedCopy;
    // The copy's message is taken, but the slot hears nothing.
    EXPECT_TRUE(send("dmsg://mraid/mraidLoaded", &expandedCopy));
    EXPECT_TRUE(m_slot.calls.empty());
    EXPECT_TRUE(send("dmsg://mraid/mraidLoaded"));
    EXPECT_EQ(m_slot.calls, std::vector<std::string>{"MRAIDAdDidLoad"});
}

TEST_F(DVAMRAIDDMSGHandlerTest, AResizeGoesToTheOpenerOnlyWithValidProperties)
{
    const std::string valid = "dmsg://mraid/mraid?a=resize&width=320&height=250&offsetX=-10&offsetY=0"
                              "&customClosePosition=top-left&allowOffscreen=false";
    EXPECT_TRUE(send(valid));
    // The opener records the size as width x height and the offset as offsetX,offsetY.
    EXPECT_EQ(m_opened, std::vector<std::string>{"resize 320x250 at -10,0"});
    // Negative, infinite, NaN, overflowing and missing sizes are each refused.
    for (const char* invalid : {"width=-320&height=250", "width=inf&height=250", "width=320&height=nan",
                                "width=1e999&height=250", "width=320"}) {
        SCOPED_TRACE(invalid);
        m_slot.calls.clear();
        EXPECT_TRUE(
            send(std::string("dmsg://mraid/mraid?a=resize&offsetX=0&offsetY=0&customClosePosition=center"
                             "&allowOffscreen=true&") +
                 invalid));
        EXPECT_EQ(m_slot.calls, std::vector<std::string>{"error resize: Invalid resize properties."});
    }
    // Only the one valid resize ever reached the opener.
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(DVAMRAIDDMSGHandlerTest, PicturesAndCalendarEventsAreRefusedWithTheirErrors)
{
    EXPECT_TRUE(send("dmsg://mraid/mraid?a=storePicture&u=https%3A%2F%2Fexample.test%2Fp.png"));
    EXPECT_TRUE(send("dmsg://mraid/mraid?a=createCalendarEvent&description=x"));
    // Each refusal reaches the slot as an error carrying its action and the opener's message.
    EXPECT_EQ(m_slot.calls,
              (std::vector<std::string>{
                  std::string("error storePicture: ") + DVADMSGOpener::kStorePictureRefusalMessage,
                  std::string("error createCalendarEvent: ") + DVADMSGOpener::kCalendarRefusalMessage}));
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(DVAMRAIDDMSGHandlerTest, WithoutASlotTheRefusalGoesStraightToThePage)
{
    // Without a slot, the error is posted to the page as "onError", with the action and the
    // message as JSON.
    m_opener.slot = nullptr;
    send("dmsg://mraid/mraid?a=storePicture");
    EXPECT_EQ(m_adView.calls,
              std::vector<std::string>{std::string(R"(post onError {"action":"storePicture","message":")") +
                                       DVADMSGOpener::kStorePictureRefusalMessage + "\"}"});
}

TEST_F(DVAMRAIDDMSGHandlerTest, OrientationPropertiesBecomeTheControllersOrientations)
{
    auto& application = platform::Application::shared();
    auto before = application.statusBarOrientation();
    // Landscape right is the orientation that the "none" cases fall back to; it is restored
    // afterwards because the application object is shared.
    application.setStatusBarOrientation(platform::InterfaceOrientation::LandscapeRight);
    struct Case {
        const char* query;
        unsigned current;
        std::vector<std::string> calls;
    };
    // Each case gives the controller's current mask and the calls expected: allowing change gives
    // 30, forced portrait gives 6, "none" keeps 6 but turns 30 or 0 into 8, and an unknown word
    // gives 0. The duration is 0 unless given.
    const Case cases[] = {
        {"allowOrientationChange=true&forceOrientation=portrait",
         6,
         {"overrides 1", "orientations 30", "duration 0"}},
        {"allowOrientationChange=false&forceOrientation=portrait&animationDuration=0.5",
         30,
         {"overrides 1", "orientations 6", "duration 0.5"}},
        {"allowOrientationChange=false&forceOrientation=landscape",
         0,
         {"overrides 1", "orientations 24", "duration 0"}},
        {"allowOrientationChange=false&forceOrientation=none",
         6,
         {"overrides 1", "orientations 6", "duration 0"}},
        {"allowOrientationChange=false&forceOrientation=none",
         30,
         {"overrides 1", "orientations 8", "duration 0"}},
        {"allowOrientationChange=false&forceOrientation=none",
         0,
         {"overrides 1", "orientations 8", "duration 0"}},
        {"allowOrientationChange=false&forceOrientation=sideways",
         30,
         {"overrides 1", "orientations 0", "duration 0"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.query) + " from " + std::to_string(test.current));
        m_controller.calls.clear();
        m_controller.orientations = test.current;
        EXPECT_TRUE(send(std::string("dmsg://mraid/mraid?a=setOrientationProperties&") + test.query));
        EXPECT_EQ(m_controller.calls, test.calls);
    }
    application.setStatusBarOrientation(before);

    m_controller.calls.clear();
    // Without forceOrientation, the controller is untouched and the slot gets the error.
    send("dmsg://mraid/mraid?a=setOrientationProperties&allowOrientationChange=true");
    EXPECT_TRUE(m_controller.calls.empty());
    EXPECT_EQ(m_slot.calls,
              std::vector<std::string>{std::string("error setOrientationProperties: ") +
                                       DVAMRAIDDMSGHandler::kInvalidOrientationPropertiesMessage});
}

TEST_F(DVAMRAIDDMSGHandlerTest, UnloadHappensOnlyWhileItsSettingIsOn)
{
    // The setting is off by default, so the action is taken but nothing unloads.
    EXPECT_TRUE(send("dmsg://mraid/mraid?a=unload"));
    EXPECT_TRUE(m_slot.calls.empty());
    // With the setting on, the slot unloads the sending ad view.
    m_settings.set("dvas:mraid:unload", platform::Value(true));
    EXPECT_TRUE(send("dmsg://mraid/mraid?a=unload"));
    EXPECT_EQ(m_slot.calls, std::vector<std::string>{"unloadAdView"});
}

TEST_F(DVAMRAIDDMSGHandlerTest, UnknownActionsAreTakenAndDoNothing)
{
    // An unknown action and a missing "a" are both taken; a name outside the top-level table is
    // not.
    EXPECT_TRUE(send("dmsg://mraid/mraid?a=explode"));
    EXPECT_TRUE(send("dmsg://mraid/mraid"));
    EXPECT_FALSE(send("dmsg://mraid/open?a=expand"));
    EXPECT_TRUE(m_slot.calls.empty());
    EXPECT_TRUE(m_opened.empty());
}

} // namespace
} // namespace ads
