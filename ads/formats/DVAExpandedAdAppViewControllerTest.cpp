/*
 * Tests the expanded ad-app controller against a banner that has been laid out in a presenting
 * window. When the controller is presented, it moves the banner's own ad view into its full-screen
 * view and becomes that view's controller and delegate, while a rendered image holds the ad view's
 * place in the banner. Closing the controller must return the ad view to the banner's frame, mask,
 * delegate and root controller. Dropping a controller that was never shown, or that only reached
 * viewWillAppear, must do the same. Creation must refuse a null ad view or one that is in no view
 * tree.
 */
#include "ads/formats/DVAExpandedAdAppViewController.h"

#include "ads/formats/DVAAdAppAdViewDelegate.h"
#include "ads/formats/DVABannerView.h"
#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlot.h"
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// A banner view at (0, 300) in a 320 x 480 window, its slot's ad view bound to the slot by its banner
// delegate, as a loaded banner leaves it.
class DVAExpandedAdAppViewControllerTest : public testing::Test {
protected:
    // The window's frame is set before the banner is added at y 300, so the banner lies inside it.
    // The final layout gives the ad view the 320 x 50 frame that expectAdViewInTheBanner later
    // compares against.
    DVAExpandedAdAppViewControllerTest()
    {
        m_window.root().view().setFrame({0, 0, 320, 480});
        m_banner = &m_window.root().view().addSubview(
            std::make_unique<DVABannerView>(kDVAAdSizeBanner, platform::Point{0, 300}));
        m_banner->setRootViewController(&m_window.root());
        m_slot = m_banner->slot().shared_from_this();
        m_adView = static_cast<DVAAdView*>(m_banner->rootAdView());
        // The banner delegate is installed and then captured before any controller exists, so
        // m_bannerDelegate is the value a returned ad view must answer to again.
        m_adView->useBannerAdViewDelegate(m_slot);
        m_bannerDelegate = m_adView->delegate();
        m_banner->layoutIfNeeded();
    }

    std::shared_ptr<DVAExpandedAdAppViewController> makeController()
    {
        // create can return null (see NeedsAnAdViewInAViewTree), but this ad view sits in the
        // banner's tree, so the result is used unchecked.
        auto controller = DVAExpandedAdAppViewController::create(m_adView.get());
        controller->setSlot(m_slot);
        return controller;
    }
    // The ad view is back where the banner keeps it, answering to the banner again.
    void expectAdViewInTheBanner()
    {
        ASSERT_TRUE(m_adView) << "the banner's ad view is alive";
        EXPECT_EQ(m_adView->superview(), m_banner);
        EXPECT_EQ(m_adView->frame(), platform::Rect(0, 0, 320, 50));
        EXPECT_EQ(m_adView->autoresizingMask(), platform::AutoresizingMask::None);
        EXPECT_EQ(m_adView->delegate(), m_bannerDelegate);
        EXPECT_EQ(m_adView->viewController(), &m_window.root());
    }

    // Declared first so that it is destroyed last, after the window and the recording maker.
    DVAScopedSettings m_settings;
    DVARecordingSlotAdViews m_adViews;
    DVAPresentingWindow m_window;
    DVABannerView* m_banner{nullptr};
    std::shared_ptr<DVASlot> m_slot;
    // Held weakly, so an ad view destroyed by a controller shows up as the failed ASSERT in
    // expectAdViewInTheBanner rather than as a dangling pointer.
    platform::WeakPtr<DVAAdView> m_adView;
    DVAAdViewEventDelegate* m_bannerDelegate{nullptr};
};

TEST_F(DVAExpandedAdAppViewControllerTest, ExpandsTheBannersOwnAdViewAndClosesBackToTheBanner)
{
    auto controller = makeController();
    controller->presentFromViewController(&m_window.root(), nullptr);
    // Finishes the presentation transition, so the controller's view has its final bounds before
    // they are compared.
    m_window.settle();

    EXPECT_EQ(m_window.root().presentedViewController(), controller.get());
    EXPECT_EQ(controller->adView(), m_adView.get()) << "the page goes on in the same view";
    EXPECT_EQ(m_adView->superview(), &controller->view());
    EXPECT_EQ(m_adView->frame(), controller->view().bounds());
    EXPECT_EQ(m_adView->autoresizingMask(),
              platform::AutoresizingMask::FlexibleWidth | platform::AutoresizingMask::FlexibleHeight);
    EXPECT_EQ(m_adView->viewController(), controller.get());
    EXPECT_EQ(m_adView->delegate(), controller->adViewDelegate());
    EXPECT_TRUE(controller->isLoaded());
    auto* placeholder = controller->renderedBanner();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->superview(), m_banner);
    EXPECT_EQ(placeholder->frame(), platform::Rect(0, 0, 320, 50));
    // The banner lays out what is left in it; the ad view away from it keeps its full-screen frame.
    m_banner->setNeedsLayout();
    m_banner->layoutIfNeeded();
    EXPECT_EQ(m_adView->frame(), controller->view().bounds());

    controller->closeButtonPressed();
    m_window.settle();
    expectAdViewInTheBanner();
    EXPECT_EQ(m_window.root().presentedViewController(), nullptr);

    // Taken before the reset: closing leaves the placeholder in the banner, and it goes only once
    // the controller is destroyed and the main loop is drained. After that, the ad view is the
    // banner's single subview.
    platform::WeakPtr<platform::ImageView> weakPlaceholder(placeholder);
    controller.reset();
    platform::drainMainLoop();
    EXPECT_FALSE(weakPlaceholder) << "the image leaves the banner with its controller";
    expectAdViewInTheBanner();
    EXPECT_EQ(m_banner->subviews().size(), 1u);
}

TEST_F(DVAExpandedAdAppViewControllerTest, AControllerThatGoesNeverTakesTheBannersAdViewWithIt)
{
    // Never shown (a presentation that did not start), or shown only as far as its first appearance.
    for (bool appeared : {false, true}) {
        // Labels any failure with the pass it came from.
        SCOPED_TRACE(appeared);
        auto controller = makeController();
        if (appeared) {
            // No presentation lays this view out, so its frame is set by hand; viewWillAppear
            // alone is enough to take the ad view.
            controller->view().setFrame({0, 0, 320, 480});
            controller->viewWillAppear(false);
            ASSERT_EQ(m_adView->superview(), &controller->view());
        }
        controller.reset();
        platform::drainMainLoop();
        expectAdViewInTheBanner();
    }
}

TEST_F(DVAExpandedAdAppViewControllerTest, NeedsAnAdViewInAViewTree)
{
    EXPECT_EQ(DVAExpandedAdAppViewController::create(nullptr), nullptr);
    auto detached = DVAAdView::create({0, 0, 320, 50}, {}, m_adViews.maker->factory.factory());
    EXPECT_EQ(DVAExpandedAdAppViewController::create(detached.get()), nullptr);
}

} // namespace
} // namespace ads
