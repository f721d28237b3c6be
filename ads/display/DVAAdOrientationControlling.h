#pragma once

// What the modal presenter needs of a full-screen ad controller to turn it to the orientations its ad
// asks for. The full-screen ad controller of the formats library implements it; the presenter finds
// it with a dynamic_cast of its presented controller. Main thread only.

#include <cstdint>

namespace ads {

class DVAAdOrientationControlling {
public:
    // The interface orientation mask the ad asks for; 0 when it asks for none.
    virtual unsigned adOrientations() const = 0;
    // The platform's interface orientation (1 to 4) the controller's view is turned to; 0 for none.
    virtual void setForcedAdOrientation(int64_t orientation) = 0;
    virtual double orientationUpdateAnimationDuration() const = 0;

protected:
    ~DVAAdOrientationControlling() = default;
};

} // namespace ads
