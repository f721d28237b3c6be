#pragma once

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

} // namespace ads
