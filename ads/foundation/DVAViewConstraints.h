#pragma once

// Pins a view to its superview with layout constraints: centred, of the same size, or both (to
// fill it). Each turns off the view's autoresizing-mask translation and installs equality
// constraints (multiplier 1, constant 0) on the superview; a null view or one without a superview
// is left alone. Main thread only.

namespace platform {
class View;
} // namespace platform

namespace ads {

void DVACenterViewInSuperview(platform::View* view);
void DVAMatchSizeOfSuperview(platform::View* view);
void DVAConstrainViewToFillSuperview(platform::View* view);

} // namespace ads
