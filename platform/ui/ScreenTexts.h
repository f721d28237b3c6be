// The texts a person sees on the screen now: every label of every visible window, in drawing order
// (back to front), with whether the label cuts its text short. The script driver writes them beside
// each snapshot, so a test can read what the picture shows. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"

#include <string>
#include <vector>

namespace platform {

struct ScreenText {
    std::string text;
    // An ellipsis, or lines left out: the person does not see the whole text.
    bool isTruncated { false };
    // Where it shows, in screen points.
    Rect frame;
};

std::vector<ScreenText> visibleScreenTexts();
// One text a line (line breaks in a text become spaces), followed by "\t[cut]" when it is cut short.
std::string describeScreenTexts(const std::vector<ScreenText>&);

}
