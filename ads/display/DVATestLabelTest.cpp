/*
 * Checks the test-ad label on ad views built with a recording web-view factory, and the screen
 * position DVAViewUtilities reports for a view. The first test shows an ad twice on one view and
 * resizes the view in between, then shows an ad with the setting off. The second test places views
 * in an offset container and checks their coordinates and visibility.
 */
#include "ads/display/DVATestLabel.h"

#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVAViewUtilities.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

// An ad with the given HTML that asks for the test label.
std::shared_ptr<const DVAAd> labelledAd(std::string html)
{
    auto ad = std::make_shared<DVAAd>();
    ad->setAdHTML(std::move(html));
    ad->setRenderTestAdLabel(true);
    return ad;
}

TEST(DVATestLabelTest, TheLabelIsMadeOnceAndCentredOnTheCurrentBounds)
{
    DVAScopedSettings settings;
    settings.set("dvas:webviewTestAdLabel:enabled", true);
    DVARecordingWebViewFactory factory;
    auto adView = DVAAdView::create({0, 0, 320, 50}, {}, factory.factory());
    adView->setAd(labelledAd("<p>ad</p>"));
    auto* label = adView->testAdLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Test Ad");
    EXPECT_EQ(label->frame().y(), 0);
    // 160 is half of the view's 320-point width.
    EXPECT_EQ(label->center().x, 160);
    platform::Label plain;
    plain.setText("Test Ad");
    plain.setFont(label->font());
    // The label measures 4 more each way than a plain label with the same text and font,
    // kTextInset on both sides.
    EXPECT_EQ(label->intrinsicContentSize().width, plain.intrinsicContentSize().width + 4);
    EXPECT_EQ(label->intrinsicContentSize().height, plain.intrinsicContentSize().height + 4);

    adView->setFrame({0, 0, 728, 90});
    adView->setAd(labelledAd("<p>second</p>"));
    EXPECT_EQ(adView->testAdLabel(), label);
    // The same label, re-centred on the new width: 728 / 2 = 364.
    EXPECT_EQ(label->center().x, 364);
    std::size_t labels = 0;
    for (const auto& subview : adView->subviews())
        labels += subview->className() == "DVATestLabel";
    EXPECT_EQ(labels, 1u);

    settings.set("dvas:webviewTestAdLabel:enabled", false);
    auto unlabelled = DVAAdView::create({0, 0, 320, 50}, {}, factory.factory());
    unlabelled->setAd(labelledAd("<p>ad</p>"));
    // With the setting off, no label is made even though the ad asks for one.
    EXPECT_EQ(unlabelled->testAdLabel(), nullptr);
}

TEST(DVAViewUtilitiesTest, ThePositionSaysWhereTheViewIsAndWhetherItIsOnScreen)
{
    auto& screen = platform::Screen::main();
    auto application = screen.applicationFrame();
    double width = application.width();
    double height = application.height();
    platform::Window window({0, 0, width, height});
    // The container sits at (10, 20), so each view's expected position is its frame shifted by
    // those amounts.
    auto& container =
        window.addSubview(std::make_unique<platform::View>(platform::Rect{10, 20, width, height}));

    struct Case {
        const char* name;
        platform::Rect frame;
        bool hidden;
        bool expectedVisible;
    };
    // With the shift, "left edge on the right edge" lands at screen x = width and still counts as
    // visible, while one point more does not. "right edge on the left edge" ends at -50 + 50 = 0
    // and "above the top" ends at y 0; both are off screen. "top below the bottom" starts at
    // height + 1.
    const std::vector<Case> cases = {
        {"inside", {0, 0, 50, 50}, false, true},
        {"left edge on the right edge", {width - 10, 0, 50, 50}, false, true},
        {"beyond the right edge", {width - 9, 0, 50, 50}, false, false},
        {"right edge on the left edge", {-60, 0, 50, 50}, false, false},
        {"above the top", {0, -70, 50, 50}, false, false},
        {"top below the bottom", {0, height - 19, 50, 50}, false, false},
        {"hidden", {0, 0, 50, 50}, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto& view = container.addSubview(std::make_unique<platform::View>(testCase.frame));
        view.setHidden(testCase.hidden);
        auto position = DVAViewUtilities::positionOfViewInScreen(view, screen);
        ASSERT_TRUE(position);
        EXPECT_EQ(position->valueForKey("x").doubleValue(), testCase.frame.x() + 10);
        EXPECT_EQ(position->valueForKey("y").doubleValue(), testCase.frame.y() + 20);
        EXPECT_EQ(position->valueForKey("width").doubleValue(), 50);
        EXPECT_EQ(position->valueForKey("visible").boolValue(), testCase.expectedVisible);
        view.removeFromSuperview();
    }
    platform::View loose({0, 0, 10, 10});
    // A view in no window gets no position.
    EXPECT_FALSE(DVAViewUtilities::positionOfViewInScreen(loose, screen));
}

} // namespace
} // namespace ads
