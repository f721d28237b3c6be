#pragma once

// What a presented full-screen ad's controller tells the foundation about the orientation it
// forces. The ad controller, a platform::ViewController of a later ads library, implements it too;
// DVAApplication::topViewControllerOrientation() finds it with a dynamic_cast of the top-most
// presented controller. Main thread only.

#include <cstdint>

namespace ads {

class DVAForcedAdOrientationProvider {
public:
    virtual ~DVAForcedAdOrientationProvider() = default;
    // The platform's interface orientation (1 to 4) the ad forces; 0 when it forces none.
    virtual int64_t forcedAdOrientation() const = 0;
};

} // namespace ads
