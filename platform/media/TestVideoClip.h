#pragma once

// Writes a short video clip, as ad servers send them (H.264 video and AAC sound in an MP4 whose index
// comes first, so it plays while it downloads), from GStreamer's test sources, so tests play real
// video without shipping any. Any thread; blocks until written; answers whether it was.
// Test support (platform_media_testsupport).

#include <filesystem>
#include <string>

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

// A file name of this process's own in the temporary folder ("name-<pid>.extension"), so test processes
// running side by side never read each other's half-written files.
std::filesystem::path temporaryTestFilePath(const std::string& name, const std::string& extension);

} // namespace platform
