#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/ui/ScriptDriver.h"

#include <filesystem>
#include <memory>

namespace app {

// The scripted tour of the main road (home grid, a category, playing a phrase, search, the side menu,
// back with an interstitial) for the platform's script driver, a screenshot per step. Writes the
// script into the folder and answers its path. Where an ad server serves ads, the screens with a
// banner wait for its ad before their screenshots, the home banner's landing page and the phrase
// list's MRAID banner, expanded and closed back, are shown, and going back shows an interstitial first.
enum class TourBanners {
    Absent,
    Served,
};
platform::ErrorOr<std::filesystem::path> writeTourScript(const std::filesystem::path& folder,
                                                         TourBanners banners);

// What the tour's script waits for that no view shows: "interstitial ready", the front screen's
// interstitial loaded (out of sight), so that going back shows it however long loading took. Known
// to the script while the answer lives.
std::unique_ptr<platform::ScriptDriver::Condition> makeTourConditions();

// What the players do while the tour runs, one line per event ("play greetings1.mp3 rate 1 volume 1";
// an ad's video by its item's URL, "stop dva-stream://cached-video/1 rate 1 volume 1"), appended to
// audio.log in the folder, while the sound still goes to the audio device (or the silent sink). A
// screenshot cannot show that a tapped phrase was heard, or that an ad's video fell silent as it
// closed; this record can.
void recordTourAudio(const std::filesystem::path& folder);

} // namespace app
