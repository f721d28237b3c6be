#pragma once

// Writes a short video clip, as ad servers send them (H.264 video and AAC sound in an MP4 whose index
// comes first, so it plays while it downloads), from GStreamer's test sources, so tests play real
// video without shipping any. Any thread; blocks until written; answers whether it was.
// Test support (platform_media_testsupport).

#include <filesystem>

namespace platform {

struct TestVideoClip {
    int width{320};
    int height{240};
    int framesPerSecond{30};
    int numberOfFrames{15};
    bool withSound{true};
    // A videotestsrc pattern ("smpte", "ball", "red", ...).
    const char* pattern{"smpte"};
};

bool writeTestVideoClip(const std::filesystem::path& path, const TestVideoClip& clip = {});

} // namespace platform
