#pragma once

// Device motion, as the phone OS's motion manager offers it. A desktop has no motion sensors: device
// motion is never available, updates never start and there is no attitude. Views that follow the
// device's turning follow drags instead (platform/ui/GLView reports them). Main thread only.

#include <array>
#include <optional>

namespace platform {

class MotionManager {
public:
    bool isDeviceMotionAvailable() const { return false; }
    bool isDeviceMotionActive() const { return false; }
    // Nothing to start or stop without sensors.
    void startDeviceMotionUpdates() {}
    void stopDeviceMotionUpdates() {}
    // The device's attitude as a rotation matrix, row by row; none without motion.
    std::optional<std::array<double, 9>> attitudeRotationMatrix() const { return std::nullopt; }
};

} // namespace platform
