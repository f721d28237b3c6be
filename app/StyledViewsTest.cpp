/*
 * Tests the styled views both through their setters and as the storyboard builds them by key,
 * checking the layer each one leaves behind. Several cases pin down order: a pill radius is taken
 * once from the frame and insets as they stand, a shadow's clipping depends on whether the radius
 * came first, and a corner view's radius reaches its layer only when it draws.
 */
#include "app/CornerImage.h"
#include "app/CornerView.h"
#include "app/ShadowView.h"
#include "app/TButton.h"
#include "app/WLabel.h"

#include "app/AppClasses.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PlatformClasses.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

#include <gtest/gtest.h>

using namespace app;

TEST(WLabelTest, InsetsWidenTheTextsOwnSize)
{
    WLabel label;
    label.setText("Hello");
    platform::Label plain;
    plain.setText("Hello");
    auto own = plain.intrinsicContentSize();
    // The defaults add 20 to each dimension. Below, left 4 gives 14 and bottom 0 gives 10, so each
    // default inset is 10.
    EXPECT_EQ(label.intrinsicContentSize(), (platform::Size{own.width + 20, own.height + 20}));
    label.setLeftInset(4);
    label.setBottomInset(0);
    EXPECT_EQ(label.intrinsicContentSize(), (platform::Size{own.width + 14, own.height + 10}));
}

TEST(WLabelTest, APillTakesItsRadiusFromTheHeightWithInsets)
{
    WLabel label(platform::Rect{0, 0, 100, 40});
    EXPECT_EQ(label.layer().cornerRadius(), 0) << "defaults are not applied until set";
    label.setIsCornerRound(true);
    // The radius is (40 + 10 + 10) / 2 = 30, half the frame's height plus the top and bottom
    // insets, and the label is clipped as a pill.
    EXPECT_EQ(label.layer().cornerRadius(), 30);
    EXPECT_TRUE(label.layer().masksToBounds());
    label.setCornerRadius(5);
    EXPECT_EQ(label.layer().cornerRadius(), 30) << "a pill keeps its radius";
    label.setFrame({0, 0, 100, 80});
    EXPECT_EQ(label.layer().cornerRadius(), 30) << "not recomputed when the label grows";

    WLabel square;
    square.setCornerRadius(5);
    // Without the pill flag the radius is taken as given.
    EXPECT_EQ(square.layer().cornerRadius(), 5);
}

TEST(StyledViewsTest, ColoursAndBordersApplyWhenSet)
{
    auto red = platform::Color::fromRGB255(202, 35, 41);
    WLabel label;
    TButton button;
    label.setButtonBackgroundColor(red);
    label.setBorderColor(red);
    label.setBorderWidth(2);
    button.setButtonBackgroundColor(red);
    button.setBorderColor(red);
    button.setBorderWidth(3);
    button.setCornerRadius(6);
    EXPECT_EQ(label.backgroundColor(), red);
    EXPECT_EQ(label.layer().borderColor(), red);
    EXPECT_EQ(label.layer().borderWidth(), 2);
    EXPECT_EQ(button.backgroundColor(), red);
    EXPECT_EQ(button.layer().borderWidth(), 3);
    EXPECT_EQ(button.layer().cornerRadius(), 6);
    // TButton's setCornerRadius only rounds the layer and leaves clipping off, unlike CornerImage
    // below.
    EXPECT_FALSE(button.layer().masksToBounds());

    CornerImage image;
    image.setCornerRadius(8);
    EXPECT_EQ(image.layer().cornerRadius(), 8);
    EXPECT_TRUE(image.layer().masksToBounds());
}

TEST(ShadowViewTest, TheOrderOfShadowAndRadiusDecidesTheClipping)
{
    ShadowView clippedFirst;
    clippedFirst.setCornerRadius(8);
    clippedFirst.setShadow(true);
    // The radius saw no shadow yet, so clipping was turned on, and the later shadow does not undo
    // it.
    EXPECT_TRUE(clippedFirst.layer().masksToBounds()) << "the shadow set afterwards is clipped away";

    ShadowView shadowFirst;
    shadowFirst.setShadow(true);
    shadowFirst.setCornerRadius(8);
    // With the shadow already there, the radius rounds the layer without clipping.
    EXPECT_FALSE(shadowFirst.layer().masksToBounds());
    EXPECT_TRUE(shadowFirst.shadow());
    EXPECT_EQ(shadowFirst.layer().shadowOpacity(), 0.3f);
    EXPECT_EQ(shadowFirst.layer().shadowOffset(), (platform::Size{0, 2}));
    EXPECT_EQ(shadowFirst.layer().shadowRadius(), 2);
    EXPECT_EQ(shadowFirst.cornerRadius(), 8);

    shadowFirst.setShadow(false);
    EXPECT_TRUE(shadowFirst.shadow()) << "turning it off leaves the shadow";
}

TEST(CornerViewTest, TheRadiusShowsFromTheNextDrawingOn)
{
    CornerView view(platform::Rect{0, 0, 50, 50});
    view.setCornerRadius(12);
    // Setting the radius alone leaves the layer as it was.
    EXPECT_EQ(view.layer().cornerRadius(), 0);
    // The view draws nothing itself, so it needs no surface to draw on.
    platform::GraphicsContext context(nullptr);
    view.drawRect(view.bounds(), context);
    EXPECT_EQ(view.layer().cornerRadius(), 12);
    EXPECT_TRUE(view.layer().masksToBounds());
}

TEST(StyledViewsTest, TheStoryboardSetsEveryPropertyByKey)
{
    // Each subview names a registered class and sets attributes by key. Colours come both as hex
    // text and as a dictionary of 0–255 channels, and flags come as JSON true.
    auto storyboard =
        platform::Storyboard::parse(R"({"scenes": [{"identifier": "Styled", "view": {"subviews": [
        {"id": "label", "class": "WLabel", "frame": [0, 0, 100, 40],
         "userDefinedRuntimeAttributes": {"bottomInset": 6, "isCornerRound": true, "borderColor": "#CA2329", "borderWidth": 1}},
        {"id": "button", "class": "TButton", "userDefinedRuntimeAttributes": {"cornerRadius": 7, "buttonBackgroundColor": {"red": 202, "green": 35, "blue": 41}}},
        {"id": "shadow", "class": "ShadowView", "userDefinedRuntimeAttributes": {"shadow": true}},
        {"id": "image", "class": "CornerImage", "userDefinedRuntimeAttributes": {"cornerRadius": 3}},
        {"id": "corner", "class": "CornerView", "userDefinedRuntimeAttributes": {"cornerRadius": 9}}
    ]}}]})",
                                    "Styled");
    ASSERT_FALSE(storyboard.isError());
    // The storyboard creates views by class name, so the platform's and the app's classes are
    // registered before the controller is instantiated.
    platform::registerPlatformUIClasses();
    registerAppClasses();
    auto controller = (*storyboard)->instantiateViewControllerWithIdentifier("Styled");
    ASSERT_NE(controller, nullptr);
    auto subviews = controller->view().subviews();
    ASSERT_EQ(subviews.size(), 5u);
    // Subviews keep the storyboard's order, so each index is cast to the class named there.
    auto& label = dynamic_cast<WLabel&>(*subviews[0]);
    EXPECT_EQ(label.bottomInset(), 6);
    EXPECT_EQ(label.layer().cornerRadius(), 28)
        << "(40 + 10 + 6) / 2: the bottom inset was set before the pill";
    EXPECT_EQ(label.layer().borderColor(), platform::Color::fromRGB255(202, 35, 41));
    auto& button = dynamic_cast<TButton&>(*subviews[1]);
    EXPECT_EQ(button.layer().cornerRadius(), 7);
    EXPECT_EQ(button.backgroundColor(), platform::Color::fromRGB255(202, 35, 41));
    EXPECT_TRUE(dynamic_cast<ShadowView&>(*subviews[2]).shadow());
    // CornerImage is checked through the plain view's layer, with no cast.
    EXPECT_EQ(subviews[3]->layer().cornerRadius(), 3);
    EXPECT_EQ(dynamic_cast<CornerView&>(*subviews[4]).cornerRadius(), 9);
}

TEST(StyledViewsTest, AValueOfTheWrongShapeIsRefused)
{
    WLabel label;
    // A string given for a number and a number given for a colour are both refused, and the width
    // stays at its unset 0.
    EXPECT_TRUE(label.setValueForKey("borderWidth", "thick").isError());
    EXPECT_TRUE(label.setValueForKey("borderColor", 12).isError());
    EXPECT_EQ(label.layer().borderWidth(), 0);
}
