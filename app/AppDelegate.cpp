/*
 * Runs the launch: it sets the status bar, resets the stored click count, sets the slide-menu
 * options, then builds the root container from the "Main" storyboard. Any failure while building
 * the root is printed and leaves the window as it was, yet the launch still reports true.
 */
#include "app/AppDelegate.h"

#include "app/Configuration.h"
#include "app/Console.h"
#include "app/LeftMenuVC.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/SlideMenuController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace app {

bool AppDelegate::applicationDidFinishLaunchingWithOptions(platform::Application& application,
                                                           const platform::Dictionary&)
{
    application.setStatusBarStyle(platform::StatusBarStyle::LightContent);
    // Overwrites any stored count on every launch, so a saved 42 reads back as 1.
    defaults().setIntegerForKey(1, "clicks");
    // The container reads these once, when it is made below.
    platform::SlideMenuOptions::contentViewScale = 1.0;
    platform::SlideMenuOptions::hideStatusBar = false;
    platform::SlideMenuOptions::leftViewWidth = 250.0;
    // On a pad this replaces the 250-point width set just above.
    if (DeviceType::isPad())
        platform::SlideMenuOptions::leftViewWidth = 330.0;
    platform::SlideMenuOptions::simultaneousGestureRecognizers = false;
    setupRootController();
    return true;
}

void AppDelegate::setupRootController()
{
    auto storyboard = platform::Storyboard::named("Main");
    if (storyboard.isError()) {
        printLine("The storyboard \"Main\" could not be loaded: " +
                  storyboard.error().localizedDescription());
        return;
    }
    // A missing scene yields null, which is checked below rather than here.
    auto home = (*storyboard)->instantiateViewControllerWithIdentifier("HomeVC");
    auto menu = (*storyboard)->instantiateViewControllerWithIdentifier("LeftMenuVC");
    // A storyboard without these scenes leaves the window empty rather than crashing the launch.
    if (!home || !dynamic_cast<LeftMenuVC*>(menu.get())) {
        printLine("The storyboard \"Main\" lacks the scenes \"HomeVC\" and \"LeftMenuVC\".");
        return;
    }
    // The container takes ownership of both controllers.
    auto container = std::make_unique<platform::SlideMenuController>(std::move(home), std::move(menu));
    // Without a window the container is dropped and nothing is shown.
    if (auto* window = this->window()) {
        window->setRootViewController(std::move(container));
        if (auto* shown = this->window())
            shown->makeKeyAndVisible();
    }
}

} // namespace app
