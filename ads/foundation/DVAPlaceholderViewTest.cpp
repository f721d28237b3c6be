#include "ads/foundation/DVAPlaceholderView.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

class DVAPlaceholderViewTest : public testing::Test {
protected:
    DVAPlaceholderViewTest() { platform::Application::shared().resetForTesting(); }
    ~DVAPlaceholderViewTest() override
    {
        DVAApplication::resetPlaceholderViewForTesting();
        platform::drainMainLoop();
        platform::Application::shared().resetForTesting();
    }

    // A shown window holding one ordinary view, so index 0 means "behind the app's views".
    static std::unique_ptr<platform::Window> makeWindow()
    {
        auto window = std::make_unique<platform::Window>(platform::Rect(0, 0, 320, 480));
        window->addSubview(std::make_unique<platform::View>());
        return window;
    }

    static bool isAtTheBackOf(const platform::View& view, platform::Window& window)
    {
        return view.superview() == &window && window.subviews().front() == &view;
    }

    DVAScopedSettings m_settings;
};

TEST_F(DVAPlaceholderViewTest, FollowsTheMainWindowAndStaysAtItsBack)
{
    auto& placeholder = DVAPlaceholderView::create(platform::Rect(-1, -1, 1, 1));
    platform::WeakPtr<platform::View> weakPlaceholder(placeholder);
    placeholder.moveToMainWindow();
    EXPECT_EQ(placeholder.superview(), nullptr) << "no main window yet: the process keeps it";

    auto first = makeWindow();
    first->makeKeyAndVisible();
    EXPECT_TRUE(isAtTheBackOf(placeholder, *first));

    auto second = makeWindow();
    second->makeKeyAndVisible();
    EXPECT_TRUE(isAtTheBackOf(placeholder, *second));
    EXPECT_EQ(first->subviewCount(), 1u);

    // Moved into a tree that is in no window, it goes back to the main window on its own.
    platform::View container;
    container.addSubview(std::make_unique<platform::View>());
    ASSERT_FALSE(container.subviews().front()->addSubview(placeholder).isError());
    platform::drainMainLoop();
    ASSERT_TRUE(weakPlaceholder);
    EXPECT_TRUE(isAtTheBackOf(placeholder, *second));

    // Pushed forward by someone, it goes to the back of whichever window is main when it moves.
    second->bringSubviewToFront(placeholder);
    first->makeKeyWindow();
    EXPECT_TRUE(isAtTheBackOf(placeholder, *first));
    first->bringSubviewToFront(placeholder);
    placeholder.moveToMainWindow();
    EXPECT_TRUE(isAtTheBackOf(placeholder, *first));

    EXPECT_EQ(placeholder.hitTest(platform::Point{0, 0}), nullptr);
}

TEST_F(DVAPlaceholderViewTest, ApplicationPlaceholderIsMadeOnceAndAgainWhenItsWindowIsGone)
{
    auto window = makeWindow();
    window->makeKeyAndVisible();
    auto& placeholder = DVAApplication::placeholderView();
    EXPECT_EQ(placeholder.className(), "DVAPlaceholderView");
    EXPECT_TRUE(isAtTheBackOf(placeholder, *window));
    EXPECT_EQ(placeholder.frame(), platform::Rect(-1, -1, 1, 1));
    EXPECT_DOUBLE_EQ(placeholder.alpha(), 0.01);
    EXPECT_TRUE(placeholder.clipsToBounds());
    EXPECT_EQ(&DVAApplication::placeholderView(), &placeholder);

    // Its window took it down: the next caller gets a new one in the new main window, never a
    // dangling one.
    platform::WeakPtr<platform::View> old(placeholder);
    window.reset();
    EXPECT_FALSE(old);
    auto replacement = makeWindow();
    replacement->makeKeyAndVisible();
    auto& remade = DVAApplication::placeholderView();
    EXPECT_TRUE(isAtTheBackOf(remade, *replacement));

    // With the hidden-window setting, a window of its own that is never shown.
    replacement.reset();
    DVAUserDefaults().setBoolForKey(true, DVASettingsKey("dvas:hidden_placeholder_window:enabled"));
    auto& hidden = DVAApplication::placeholderView();
    EXPECT_TRUE(hidden.isWindow());
    EXPECT_FALSE(static_cast<platform::Window&>(hidden).isKeyWindow());
    EXPECT_EQ(&DVAApplication::placeholderView(), &hidden);
}

} // namespace
} // namespace ads
