/*
 * At launch, builds a key window over the main screen and gives it a root screen. Once that
 * screen's view loads, it creates a smart portrait banner, requests an ad and adds the banner to
 * its view.
 */
#include "ads/sdk/BannerLaunchDelegate.h"

#include "ads/formats/DVABannerView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ads {

namespace {

class BannerScreen : public platform::ViewController {
public:
    void viewDidLoad() override
    {
        auto banner = std::make_unique<DVABannerView>(kDVAAdSizeSmartBannerPortrait);
        banner->setRootViewController(this);
        banner->setAdUnitID("launch-banner");
        // The request goes out before the banner is added, so loading starts within viewDidLoad.
        banner->loadRequest(DVARequest());
        view().addSubview(std::move(banner));
    }
};

} // namespace

bool BannerLaunchDelegate::applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                                    const platform::Dictionary&)
{
    auto window = std::make_unique<platform::Window>(platform::Screen::main().bounds());
    window->setRootViewController(std::make_unique<BannerScreen>());
    window->makeKeyAndVisible();
    setWindow(std::move(window));
    return true;
}

} // namespace ads
