#pragma once

#include "platform/ui/Application.h"

namespace app {

// The application's delegate: at launch it sets the status bar and the slide-menu options, then puts
// the home screen (in its navigation controller) and the side menu into the slide-menu container as
// the window's root. The window comes from the platform's launch. Owned by the application; main
// thread only.
class AppDelegate : public platform::ApplicationDelegate {
public:
    static constexpr const char* className = "AppDelegate";

    bool applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                  const platform::Dictionary& launchOptions) override;
    void setupRootController();
};

} // namespace app
