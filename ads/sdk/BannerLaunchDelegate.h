#pragma once

// An application delegate whose first screen loads a banner as soon as its view exists, as the app's
// screens do: for tests and benchmarks of what the SDK does while an app launches. Main thread only.

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace ads {

class BannerLaunchDelegate : public platform::ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                  const platform::Dictionary&) override;
};

} // namespace ads
