#pragma once

// Colours as servers and scripts write them: 0xRRGGBB numbers, hexadecimal text such as "#ca2329",
// and the 32-bit RGBA number reported for a view's background. Stateless; any thread.

#include "platform/ui/Color.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ads {

// Each of the three low bytes divided by 255; opaque.
platform::Color DVAColorFromRGBValue(uint32_t rgb);
// Skips leading white space, line ends and "#", then reads a hexadecimal number (with or without
// "0x"); its low 24 bits give an opaque colour. Nothing when no hexadecimal digit follows. A number
// too large for 64 bits reads as the largest one, as the platform's scanner does.
std::optional<platform::Color> DVAColorFromHexString(std::string_view text);
// red << 24 | green << 16 | blue << 8 | alpha, each component times 255 and truncated; 0 for no
// colour.
uint32_t DVARGBAValueFromColor(const std::optional<platform::Color>& color);

} // namespace ads
