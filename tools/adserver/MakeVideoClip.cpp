// tpc-make-video-clip OUTPUT: writes the clip the loopback ad server's video creatives play, made with
// GStreamer's test sources; the build runs it, so no clip is shipped or downloaded.

#include "platform/media/TestVideoClip.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: tpc-make-video-clip OUTPUT\n", stderr);
        return 2;
    }
    // Eight seconds of colour bars at 640×360 with a tone, H.264 and AAC, its index first.
    if (!platform::writeTestVideoClip(argv[1], {.width = 640, .height = 360, .numberOfFrames = 240})) {
        std::fprintf(stderr, "tpc-make-video-clip: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
