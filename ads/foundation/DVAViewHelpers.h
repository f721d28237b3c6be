#pragma once

// What the ad formats ask of a view they show: a snapshot of it, whether a picture of it shows
// anything beyond its background, and which part of it the user can see; and the screen rectangle in
// interface coordinates. Stateless free functions; each answers an empty value for a null view.
// Main thread only, as they read views and the application.

#include "platform/foundation/Geometry.h"

#include <memory>

namespace platform {
class Image;
class View;
} // namespace platform

namespace ads {

// The view drawn at its bounds size on a transparent image at the screen's scale; null for a null
// view or one without a drawable size.
std::shared_ptr<const platform::Image> DVASnapshotImageOfView(platform::View* view);

// Whether a picture of the view shows more than the view's background (clear when it has none): true
// once more than a tenth of its pixels, read in order, differ from the background as drawn. Lets
// script ads tell a blank ad from a drawn one. False for no picture or an empty one.
bool DVAPictureHasRenderedContent(const platform::Image* picture, const platform::View& view);

// The part of the view the user can see, in its window's coordinates: the window's bounds cut by
// the view's own bounds and those of every ancestor that clips. The zero rectangle while the
// application is not active, when the view is in no window or the window is not shown, when the
// view or an ancestor is hidden, or when nothing is left.
platform::Rect DVAVisibleRectOfViewInWindow(platform::View* view);
// The same in the view's own coordinates; the zero rectangle stays zero.
platform::Rect DVAVisibleRectOfView(platform::View* view);

// The rectangle in the application's current interface orientation within the main screen, on
// systems older than 8.0 whose screen measures in portrait; unchanged on newer ones.
platform::Rect DVAInterfaceOrientedScreenRect(const platform::Rect& rect);

} // namespace ads
