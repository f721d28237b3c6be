#pragma once

// Writes a short test tone through a GStreamer encoder ("lamemp3enc", "wavenc"), so tests play real
// files without shipping any. Each buffer is a tenth of a second. Any thread; blocks until written.
// Test support (platform_media_testsupport).

#include <filesystem>
#include <string>

namespace platform {

void writeTestToneClip(const std::filesystem::path& path, const std::string& encoder, int numberOfBuffers);

} // namespace platform
