#pragma once

// The clip the video creatives play: made by the build with GStreamer's test sources (no clip is
// shipped or downloaded) and served like a route file, with byte ranges. Eight seconds of colour bars
// at 640×360 with a tone, H.264 and AAC in an MP4 whose index comes first, as ad servers send video.
// Main thread only.

#include "platform/foundation/ErrorOr.h"

namespace adserver {

class AdServer;

inline constexpr const char* kGeneratedVideoClipPath = "/media/interstitial-clip.mp4";

platform::ErrorOr<void> addGeneratedVideoClip(AdServer&);

} // namespace adserver
