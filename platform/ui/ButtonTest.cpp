/*
 * Tests how Button resolves per-state values, sizes and lays out its content, and turns touches
 * into control events. Touches are driven by hand through the hit-tested view, and target-action
 * calls are recorded as strings on a weakly referenced target. Later tests check that a dead
 * target's actions are dropped, that an action may destroy its own button, and that a window finds
 * a button by its title or accessibility label.
 */
#include "platform/ui/Button.h"

#include "platform/ui/TestPrinters.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A Weakable, so the button's registrations can notice when it is destroyed; calls records actions
// in the order they ran.
struct Target : Weakable {
    std::vector<std::string> calls;
};

// Presses the button at a point of the root's coordinates and releases it at another.
void press(View& root, Point down, Point up)
{
    View* hit = root.hitTest(down);
    ASSERT_NE(hit, nullptr);
    // The touch begins at time 0, moves to the release point at 0.05 and ends there at 0.1, each
    // phase sent straight to the hit view rather than through a window.
    Touch touch(hit, down, 0);
    std::vector<Touch*> touches{&touch};
    hit->touchesBegan(touches);
    touch.update(TouchPhase::Moved, up, 0.05);
    hit->touchesMoved(touches);
    touch.update(TouchPhase::Ended, up, 0.1);
    hit->touchesEnded(touches);
}

TEST(ButtonTest, TitlesColoursAndImagesFallBackToTheNormalState)
{
    Button button(ButtonType::Custom);
    button.setTitle("Select", ControlState::Normal);
    button.setTitleColor(Color::blackColor(), ControlState::Highlighted);
    EXPECT_EQ(button.titleForState(ControlState::Highlighted), "Select");
    // White comes from the custom default, because only Highlighted has a colour of its own.
    EXPECT_EQ(button.titleColorForState(ControlState::Normal), Color::whiteColor()); // custom default
    EXPECT_EQ(button.titleColorForState(ControlState::Highlighted), Color::blackColor());
    EXPECT_EQ(button.titleLabel().text(), "Select");

    button.setHighlighted(true);
    // Highlighting changes the control state, and the label picks up the Highlighted colour
    // without any explicit refresh.
    EXPECT_EQ(button.titleLabel().textColor(), Color::blackColor());
    button.setHighlighted(false);
    EXPECT_EQ(button.titleLabel().textColor(), Color::whiteColor());

    auto back = Image::createFilled({20, 20}, 0xFF000000);
    button.setImage(back, ControlState::Normal);
    EXPECT_EQ(button.currentImage(), back);
    // Clearing Normal erases the only title, so nothing is left to fall back to.
    button.setTitle(std::nullopt, ControlState::Normal);
    EXPECT_EQ(button.currentTitle(), std::nullopt);

    Button system(ButtonType::System);
    system.setTintColor(Color::redColor());
    EXPECT_EQ(system.titleColorForState(ControlState::Normal), Color::redColor());
}

TEST(ButtonTest, ContentInsetsGrowTheIntrinsicSizeAndPlaceTheContent)
{
    Button button;
    button.setTitle("Cancel", ControlState::Normal);
    Size title = button.titleLabel().sizeThatFits({0, 0});
    button.setContentEdgeInsets({10, 30, 10, 30});
    // Left and right insets of 30 add 60 to the width; top and bottom insets of 10 add 20 to the
    // height.
    EXPECT_EQ(button.intrinsicContentSize(), (Size{title.width + 60, title.height + 20}));

    auto image = Image::createFilled({40, 40}, 0xFFFF0000);
    Button imageButton({0, 0, 40, 40});
    imageButton.setImage(image, ControlState::Normal);
    imageButton.layoutIfNeeded();
    // An image exactly the button's size is not scaled and sits at the origin.
    EXPECT_EQ(imageButton.imageView().frame(), Rect(0, 0, 40, 40));
    EXPECT_EQ(imageButton.intrinsicContentSize(), (Size{40, 40}));
}

TEST(ButtonTest, AnImageLargerThanTheButtonShrinksToFitItKeepingItsShape)
{
    struct Case {
        Size image;
        Rect expected;
    };
    // Traces through layoutSubviews: 30×30 scales by 22/30 to 22×22; 44×22 halves to 22×11 centred
    // at y 11 − 5.5; 11×44 halves to 5.5×22 centred at x 11 − 2.75; 16×16 fits and is centred at
    // 3, 3.
    const Case cases[] = {
        {{30, 30}, {0, 0, 22, 22}},
        {{44, 22}, {0, 5.5, 22, 11}},
        {{11, 44}, {8.25, 0, 5.5, 22}},
        {{16, 16}, {3, 3, 16, 16}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.image));
        Button button({0, 0, 22, 22});
        button.setImage(Image::createFilled(test.image, 0xFF808080), ControlState::Normal);
        button.layoutIfNeeded();
        auto frame = button.imageView().frame();
        // Scaled frames are fractional, so they are compared with a tolerance.
        EXPECT_NEAR(frame.x(), test.expected.x(), 1e-9);
        EXPECT_NEAR(frame.y(), test.expected.y(), 1e-9);
        EXPECT_NEAR(frame.width(), test.expected.width(), 1e-9);
        EXPECT_NEAR(frame.height(), test.expected.height(), 1e-9);
    }
}

TEST(ButtonTest, TouchesSendTargetActionsByEvent)
{
    View root({0, 0, 200, 200});
    Button& button = root.addSubview(std::make_unique<Button>(Rect(50, 50, 100, 40)));
    button.setTitle("Go", ControlState::Normal);
    Target target;
    button.addTarget(
        target, [&](Control&) { target.calls.push_back("up inside"); }, ControlEvents::TouchUpInside);
    button.addTarget(
        target, [&](Control&) { target.calls.push_back("up outside"); }, ControlEvents::TouchUpOutside);
    button.addTarget(
        target, [&](Control&) { target.calls.push_back("down"); }, ControlEvents::TouchDown);

    // The title label does not take the touch from its button.
    EXPECT_EQ(root.hitTest({100, 70}), &button);
    // The button spans x 50–150 and y 50–90, so both points lie inside it: TouchDown fires on the
    // press, TouchUpInside on the release.
    press(root, {100, 70}, {110, 75});
    EXPECT_EQ(target.calls, (std::vector<std::string>{"down", "up inside"}));
    EXPECT_FALSE(button.isHighlighted());

    target.calls.clear();
    // The release at 190, 190 is outside the button, so the release sends TouchUpOutside instead.
    press(root, {100, 70}, {190, 190});
    EXPECT_EQ(target.calls, (std::vector<std::string>{"down", "up outside"}));

    target.calls.clear();
    button.setEnabled(false);
    // A disabled button sends no events, not even TouchDown.
    press(root, {100, 70}, {100, 70});
    EXPECT_TRUE(target.calls.empty());
    button.setEnabled(true);

    // Only the TouchDown registration for this target goes; its other events stay registered.
    button.removeTarget(target, ControlEvents::TouchDown);
    EXPECT_FALSE(button.hasActionsForControlEvents(ControlEvents::TouchDown));
    EXPECT_TRUE(button.hasActionsForControlEvents(ControlEvents::TouchUpInside));
}

TEST(ButtonTest, ActionsOfDeadTargetsDoNotRunAndAnActionMayDestroyTheButton)
{
    View root({0, 0, 200, 200});
    Button& button = root.addSubview(std::make_unique<Button>(Rect(0, 0, 100, 40)));
    int calls = 0;
    {
        Target shortLived;
        button.addTarget(
            shortLived, [&](Control&) { ++calls; }, ControlEvents::TouchUpInside);
    }
    // The target died at the end of the block, so the action does not run and its registration is
    // gone.
    button.sendActionsForControlEvents(ControlEvents::TouchUpInside);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(button.hasActionsForControlEvents(ControlEvents::TouchUpInside));

    // A close button that removes itself (and with it the button) in its own action.
    Target screen;
    button.addTarget(
        screen,
        [&](Control& sender) {
            // Removing the button from its superview destroys it, since the root owned it.
            sender.removeFromSuperview();
            ++calls;
        },
        ControlEvents::TouchUpInside);
    button.addTarget(
        screen, [&](Control&) { ++calls; }, ControlEvents::TouchUpInside);
    WeakPtr<Button> weakButton(button);
    button.sendActionsForControlEvents(ControlEvents::TouchUpInside);
    // The weak pointer confirms the button was destroyed during its own action.
    EXPECT_FALSE(weakButton);
    // Only one increment proves the second action did not run after the button was gone.
    EXPECT_EQ(calls, 1);
}

// Scripts and tests find a button by its title or its accessibility label: the button itself, not the
// label inside it that draws the title.
TEST(ButtonTest, AWindowFindsTheButtonByItsTitleOrAccessibilityLabel)
{
    Window window({0, 0, 320, 100});
    auto& titled = window.addSubview(std::make_unique<Button>(Rect{0, 0, 160, 44}));
    titled.setTitle("Open in Browser", ControlState::Normal);
    auto& named = window.addSubview(std::make_unique<Button>(Rect{160, 0, 160, 44}));
    named.setTitle("↻", ControlState::Normal);
    named.setAccessibilityLabel("Reload");

    EXPECT_EQ(window.viewWithAccessibilityLabel("Open in Browser"), &titled);
    EXPECT_EQ(window.viewWithAccessibilityLabel("Reload"), &named);
    // Once an accessibility label is set, the title no longer finds the button.
    EXPECT_EQ(window.viewWithAccessibilityLabel("↻"), nullptr) << "a label replaces the title";
    named.setHidden(true);
    // A hidden button is not found.
    EXPECT_EQ(window.viewWithAccessibilityLabel("Reload"), nullptr);
}

} // namespace
} // namespace platform
