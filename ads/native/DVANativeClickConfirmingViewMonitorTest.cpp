/*
 * Tests the click-confirming monitor through the ad's registration calls. A view confirms a
 * waiting custom 1.5-click once; a second view replaces the first; the ad that claims a view last
 * keeps it; and an asset view confirms through the policy's click path without gaining a
 * recogniser. The fixture lays out a window holding an ad view with a headline, plus a confirm
 * button and another view below it. Confirmations are counted as recorded "sendMessageToNativeJs"
 * calls, and a tap is a touch that begins and ends at the view's centre, 0.05 apart.
 */
#include "ads/native/DVANativeClickConfirmingViewMonitor.h"

#include "ads/foundation/DVANeighbourRegistration.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlotTestSupport.h"
#include "ads/native/DVANativeAdViewPolicy.h"
#include "ads/native/DVANativeTestSupport.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace ads;
using platform::Rect;
using platform::View;

namespace {

// A window with a native ad view (its headline an asset view) and a confirm button of the publisher's
// below it.
class DVANativeClickConfirmingViewMonitorTest : public testing::Test {
protected:
    DVANativeClickConfirmingViewMonitorTest()
    {
        // Registers the recording maker so that slots get recording ad views, which
        // confirmations() can cast to and inspect.
        DVARegisterSlotDisplayMaker(m_adViews);
        m_adView = &m_window.addSubview(std::make_unique<View>(Rect(0, 0, 320, 250)));
        m_headline = &m_adView->addSubview(std::make_unique<platform::Label>(Rect(10, 10, 300, 30)));
        // The confirm button (y 300 to 350) and the other view (y 400 to 450) lie outside the ad
        // view, so neither is an asset view.
        m_confirmButton = &m_window.addSubview(std::make_unique<View>(Rect(0, 300, 320, 50)));
        m_otherView = &m_window.addSubview(std::make_unique<View>(Rect(0, 400, 320, 50)));
        m_window.setVisible(true);
    }
    // Runs pending main-loop work before the fixture's members are torn down.
    ~DVANativeClickConfirmingViewMonitorTest() override { platform::drainMainLoop(); }

    std::shared_ptr<DVATestNativeAd> makeWaitingAd(const char* clickID)
    {
        auto ad = std::make_shared<DVATestNativeAd>(
            platform::Dictionary{{"custom_one_point_five_click_enabled", true}});
        ad->setSlot(DVASlot::create());
        // Leaves the ad with an unconfirmed click on asset "1001" under the given click id.
        ad->slotDidReceiveUnconfirmedClickWithClickInfo(*ad->slot(), {{"asset_id", "1001"}, {"id", clickID}});
        return ad;
    }
    static std::size_t confirmations(const std::shared_ptr<DVATestNativeAd>& ad)
    {
        return dynamic_cast<DVARecordingSlotAdView&>(ad->slot()->adView()->view())
            .callsNamed("sendMessageToNativeJs")
            .size();
    }
    void tap(View& view)
    {
        // sendTouch takes window points, so the centre is converted; for example, the confirm
        // button's centre (160, 25) becomes (160, 325).
        auto center = view.convertPointToView(view.bounds().center(), &m_window);
        m_window.sendTouch(platform::TouchPhase::Began, center, 0);
        m_window.sendTouch(platform::TouchPhase::Ended, center, 0.05);
    }

    DVAScopedNeighbourRegistration<DVASlotDisplayMaker> m_adViewMakerRegistration;
    DVAScopedSettings m_settings;
    std::shared_ptr<DVARecordingSlotDisplayMaker> m_adViews{std::make_shared<DVARecordingSlotDisplayMaker>()};
    platform::Window m_window{Rect(0, 0, 320, 480)};
    View* m_adView;
    View* m_headline;
    View* m_confirmButton;
    View* m_otherView;
};

TEST_F(DVANativeClickConfirmingViewMonitorTest, ATapOnTheConfirmingViewConfirmsTheWaitingClickOnce)
{
    auto ad = makeWaitingAd("c-1");
    ad->registerClickConfirmingView(*m_confirmButton);
    // Registers the same view a second time, which must add nothing.
    ad->registerClickConfirmingView(*m_confirmButton);
    EXPECT_EQ(platform::gestureRecognizers(*m_confirmButton).size(), 1u)
        << "one recogniser, however often registered";
    EXPECT_TRUE(m_confirmButton->isUserInteractionEnabled());

    tap(*m_confirmButton);
    EXPECT_EQ(confirmations(ad), 1u);
    EXPECT_FALSE(ad->clickNeedsConfirming());
    // After confirming, the monitor no longer holds the view and the recogniser is gone.
    EXPECT_EQ(ad->clickConfirmingViewMonitor().clickConfirmingView(), nullptr)
        << "the confirmation lets go of it";
    EXPECT_TRUE(platform::gestureRecognizers(*m_confirmButton).empty());

    auto idle = makeWaitingAd("c-2");
    // Confirming first leaves no click waiting; that call itself records one message, so the count
    // stays at 1 after the tap.
    idle->confirmClick();
    idle->registerClickConfirmingView(*m_confirmButton);
    tap(*m_confirmButton);
    EXPECT_EQ(confirmations(idle), 1u) << "with no click waiting a tap confirms nothing";
}

TEST_F(DVANativeClickConfirmingViewMonitorTest, ASecondViewTakesThePlaceOfTheFirst)
{
    auto ad = makeWaitingAd("c-1");
    ad->registerClickConfirmingView(*m_confirmButton);
    // Registering another view moves the recogniser from the first view to this one.
    ad->registerClickConfirmingView(*m_otherView);
    EXPECT_TRUE(platform::gestureRecognizers(*m_confirmButton).empty());
    EXPECT_EQ(platform::gestureRecognizers(*m_otherView).size(), 1u);
    // The first view no longer confirms; only the second does.
    tap(*m_confirmButton);
    EXPECT_EQ(confirmations(ad), 0u);
    tap(*m_otherView);
    EXPECT_EQ(confirmations(ad), 1u);
}

TEST_F(DVANativeClickConfirmingViewMonitorTest, TheAdThatClaimsAViewLastKeepsIt)
{
    auto first = makeWaitingAd("c-1");
    auto second = makeWaitingAd("c-2");
    first->registerClickConfirmingView(*m_confirmButton);
    // The second ad's claim reaches the first monitor's observer, which lets go of the button.
    second->registerClickConfirmingView(*m_confirmButton);
    EXPECT_EQ(first->clickConfirmingViewMonitor().clickConfirmingView(), nullptr);
    EXPECT_EQ(second->clickConfirmingViewMonitor().clickConfirmingView(), m_confirmButton);
    tap(*m_confirmButton);
    EXPECT_EQ(confirmations(first), 0u);
    EXPECT_EQ(confirmations(second), 1u);
}

TEST_F(DVANativeClickConfirmingViewMonitorTest, AnAssetViewConfirmsThroughTheClickPath)
{
    auto ad = makeWaitingAd("c-1");
    auto policy = DVANativeAdViewPolicy::initWithAdView(m_adView, "1010", "1007", "1008", "1099", false);
    // Making the headline the clickable asset "1001" means the policy tracks it, so the monitor
    // adds no recogniser.
    policy->setClickableAssetViewsNonclickableAssetViews({{"1001", m_headline}}, {});
    ad->setNativeAdViewPolicy(policy);
    policy->setNativeAd(ad);
    ad->registerClickConfirmingView(*m_headline);
    EXPECT_TRUE(platform::gestureRecognizers(*m_headline).empty())
        << "its taps reach the ad view's recogniser";

    tap(*m_headline);
    EXPECT_EQ(confirmations(ad), 1u);
    auto& page = dynamic_cast<DVARecordingSlotAdView&>(ad->slot()->adView()->view());
    // The first tap only confirms the waiting click. The second tap, with nothing waiting, is
    // recorded as a click on "1001".
    EXPECT_TRUE(DVAClickedAssets(page).empty()) << "the confirming tap is no new click";
    tap(*m_headline);
    EXPECT_EQ(DVAClickedAssets(page), std::vector<std::string>{"1001"});
}

} // namespace
