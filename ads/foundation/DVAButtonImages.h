#pragma once

// The SDK's own button pictures, drawn in code so they need no files in the host app's bundle: the
// in-app browser's back and forward arrows (27 x 27 points), the close button of full-screen ads
// and of the debug options screen (25 x 25 points), all at scale 2, and a transparent 10 x 10 image
// that keeps a close button tappable while it is meant to be invisible. Each is drawn once and
// shared. Main thread only (drawing runs there).

#include <memory>

namespace platform {
class Image;
} // namespace platform

namespace ads {

std::shared_ptr<const platform::Image> DVABrowserBackButtonImage();
std::shared_ptr<const platform::Image> DVABrowserForwardButtonImage();
std::shared_ptr<const platform::Image> DVACloseButtonImage();
std::shared_ptr<const platform::Image> DVATransparentImage();

} // namespace ads
