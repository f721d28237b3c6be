// Fuzzes the decoder native ad images go through (the bytes an image address answers): whatever the
// bytes, a picture comes out whole and within the pixel cap, or an error does; nothing crashes.

#include "ads/native/DVANativeAdImage.h"
#include "fuzz/FuzzCheck.h"
#include "platform/ui/Image.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A small cap lets the fuzzer reach the refusal with headers of modest size.
    platform::Image::setMaximumPixelCount(1 << 20);
    auto decoded =
        ads::DVADecodeNativeAdImageData(std::string_view(reinterpret_cast<const char*>(data), size), 1);
    if (decoded.isError())
        return 0;
    const platform::Image& image = *decoded.value();
    FUZZ_CHECK(image.pixelWidth() > 0 && image.pixelHeight() > 0);
    FUZZ_CHECK(static_cast<std::uint64_t>(image.pixelWidth()) *
                   static_cast<std::uint64_t>(image.pixelHeight()) <=
               platform::Image::maximumPixelCount());
    return 0;
}
