/*
 * Uses the bundled condensed bold face at the given size, falling back to the bold system font.
 */
#include "app/AppFont.h"

namespace app {

platform::Font condensedBoldFont(double pointSize)
{
    if (auto font = platform::Font::named("OpenSans-CondensedBold", pointSize))
        return *font;
    return platform::Font::boldSystemFont(pointSize);
}

} // namespace app
