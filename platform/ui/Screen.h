// The screen the window shows on: its size in points, its scale and the interface orientation that
// arranges its bounds (landscape swaps width and height). One process-wide main screen, set by tests
// and by the command line (`--size 375x667`, `--scale 2`). Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/Device.h"

namespace platform {

class Screen {
public:
    static Screen& main();

    // The bounds in the current interface orientation, origin zero.
    Rect bounds() const;
    // The bounds less the status bar's strip at the top while it shows, in the current orientation.
    Rect applicationFrame() const;
    // The bounds in portrait form: width is the short side.
    Rect portraitBounds() const { return {0, 0, m_portraitSize.width, m_portraitSize.height}; }
    // Pixels of the portrait bounds.
    Rect nativeBounds() const;
    double scale() const { return m_scale; }

    // The size in portrait points; a size that is not finite and positive is refused (answers false).
    bool setPortraitSize(Size);
    bool setScale(double);

    InterfaceOrientation interfaceOrientation() const { return m_orientation; }
    // Application sets this with the status bar's orientation; views read it through bounds().
    void setInterfaceOrientation(InterfaceOrientation orientation) { m_orientation = orientation; }

    void resetForTesting();

private:
    Screen();

    Size m_portraitSize;
    double m_scale{2};
    InterfaceOrientation m_orientation{InterfaceOrientation::Portrait};
};

} // namespace platform
