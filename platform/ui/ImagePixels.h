// Reads an image's pixels back as bytes, for code that inspects what was drawn (whether a view
// shows anything, tests of drawing code). Images are immutable, so this only reads; main thread,
// as images are drawn there.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class Image;

// Row by row from the top, four bytes a pixel in the order red, green, blue, alpha, the colour
// premultiplied by alpha (a bitmap context's "premultiplied last, big-endian" layout). Empty for an
// image without pixels.
std::vector<uint8_t> premultipliedRGBAPixels(const Image&);

} // namespace platform
