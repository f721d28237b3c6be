#pragma once

// Registers with the libraries below everything the video library implements for them: the native
// video every ad view made from now on owns, and the process's audio-video manager (kept when one is
// there already, since players and the publisher hold on to it). Called once by the SDK's start-up, on the
// main thread. Tests that call it hold a DVAScopedVideoRegistration, which must name every interface
// registered here.

namespace ads {

void registerVideo();

} // namespace ads
