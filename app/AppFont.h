#pragma once

#include "platform/ui/Font.h"

namespace app {

// The app's one typeface, "OpenSans-CondensedBold" from the bundle's fonts; where it cannot be loaded
// the bold system font of the same size stands in, so text still shows.
platform::Font condensedBoldFont(double pointSize);

} // namespace app
