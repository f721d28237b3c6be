// tpc-make-video-clip OUTPUT: writes the clip the loopback ad server's video creatives play, made with
// GStreamer's test sources; the build runs it, so no clip is shipped or downloaded. `--help` prints the
// usage; any other argument that begins with "-" is refused with it, so no option becomes a file name.

#include "platform/media/TestVideoClip.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: tpc-make-video-clip OUTPUT\n"
                               "Writes an eight-second test clip (colour bars and a tone, H.264 and AAC in\n"
                               "MP4, 640x360) to the file OUTPUT.\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && argv[1][0] == '-') {
        std::fprintf(stderr, "tpc-make-video-clip: unknown option %s\n%s", argv[1], kUsage);
        return 2;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Eight seconds of colour bars at 640×360 with a tone, H.264 and AAC, its index first.
    if (!platform::writeTestVideoClip(argv[1], {.width = 640, .height = 360, .numberOfFrames = 240})) {
        std::fprintf(stderr, "tpc-make-video-clip: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
