#pragma once

#include "platform/ui/Font.h"

#include <string>

namespace app {

// The height a label of the given width takes for the text in the font: unlimited lines, word
// wrapping, sized to fit. Measured afresh on every call; main thread only.
double measuredTextHeight(const std::string& text, const platform::Font&, double width);

// The width a single-line label takes for the text in the font (at most the given height).
double measuredTextWidth(const std::string& text, const platform::Font&, double height);

} // namespace app
