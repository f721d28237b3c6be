/*
 * Sets up the shared behaviour of every screen. When the view loads it makes the interstitial ad
 * and starts loading it, styles the navigation bar, and adds a back button for screens that set
 * it. Pressing that button shows the interstitial if it has loaded; otherwise the screen is
 * popped. Storyboard actions reach the plain pop through performAction. New screens come from the
 * storyboard this screen was loaded from, with "Main" as the fallback.
 */
#include "app/BaseVC.h"

#include "app/AppFont.h"
#include "app/Configuration.h"
#include "app/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

namespace app {

platform::Color BaseVC::appRed()
{
    // The byte values 202, 35 and 41 are divided by 255 to give the 0–1 components the colour
    // takes; alpha is fully opaque.
    return platform::Color(202.0f / 255.0f, 35.0f / 255.0f, 41.0f / 255.0f, 1.0);
}

void BaseVC::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Made here, not in the constructor, so every screen asks for its ad once its view loads; by
    // the time the back button is pressed the ad may be ready.
    m_interstitial = std::make_unique<ads::DVAInterstitial>(interstitialAdUnitID());
    m_interstitial->loadRequest(ads::DVARequest());

    // The title font is 26 points on a pad and 20 elsewhere.
    auto titleFont = condensedBoldFont(DeviceType::isPad() ? 26 : 20);
    if (auto* navigation = navigationController()) {
        navigation->navigationBar().setTitleTextAttributes(
            {titleFont, platform::Color::whiteColor(), std::nullopt});
        navigation->navigationBar().setBarTintColor(appRed());
    }
    // The flag is read only here, so setIsBackBtn has to be called before the view loads for the
    // button to appear.
    if (m_isBackBtn)
        navigationItem().setLeftBarButtonItem(makeBarButtonItem("back", [this] { leftBarBtnPressed(); }));
    // Shown again in case an earlier screen in the stack hid the bar.
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false);
}

void BaseVC::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Runs on every appearance, so the status bar comes back even if another screen hid it.
    platform::Application::shared().setStatusBarHidden(false);
}

void BaseVC::leftBarBtnPressed()
{
    // When the ad is shown the screen stays where it is. Only a missing or unloaded ad leads on to
    // the pop below.
    if (m_interstitial && m_interstitial->isReady()) {
        m_interstitial->presentFromRootViewController(*this);
        return;
    }
    printLine("not ready");
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void BaseVC::navBackBtnPressed()
{
    if (auto* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

bool BaseVC::performAction(std::string_view selector, platform::View*)
{
    // Any other selector returns false, telling the caller the action is not handled here.
    if (selector != "navBackBtnPressed:")
        return false;
    navBackBtnPressed();
    return true;
}

std::unique_ptr<platform::BarButtonItem> BaseVC::makeBarButtonItem(const std::string& imageName,
                                                                   std::function<void()> action)
{
    // A fixed 40 × 40 frame at the origin; the bar item places it.
    auto button = std::make_unique<platform::Button>(platform::Rect{0, 0, 40, 40});
    button->setImage(platform::Image::named(imageName), platform::ControlState::Normal);
    // The image name doubles as the accessibility label.
    button->setAccessibilityLabel(imageName);
    // The button holds this screen weakly as its target, so the action never outlives it.
    button->addTarget(
        *this, [action = std::move(action)](platform::Control&) { action(); },
        platform::ControlEvents::TouchUpInside);
    return std::make_unique<platform::BarButtonItem>(std::move(button));
}

} // namespace app

namespace app {

std::unique_ptr<platform::ViewController> BaseVC::instantiateController(std::string_view identifier)
{
    // The storyboard this screen came from is preferred; "Main" is tried only when there is none.
    if (auto* own = storyboard())
        return own->instantiateViewControllerWithIdentifier(identifier);
    auto main = platform::Storyboard::named("Main");
    // A storyboard that cannot be loaded gives null, as a missing scene does.
    if (main.isError())
        return nullptr;
    return (*main)->instantiateViewControllerWithIdentifier(identifier);
}

} // namespace app
