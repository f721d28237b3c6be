#pragma once

#include <string>

namespace ads {

// FIXME: the banner and interstitial here are stand-ins until the SDK's loading road exists. They never
// fill on their own; tests (and the app's scripted tour) choose what every later load answers.
enum class DVAStandInFill {
    Never,
    Fill,
    Fail,
};

DVAStandInFill DVAStandInFillOutcome();
void DVASetStandInFillOutcome(DVAStandInFill);

// What every slot load tells the SDK foundation: the early activities run, the ad unit becomes the
// last one requested, and stale server-side settings are refreshed. A screen loads its ads while it
// is made, which may be inside launching, so this waits for the next frame, as the SDK's own start
// does. Main thread.
void DVAStandInSlotWillLoad(const std::string& adUnitID);

} // namespace ads
