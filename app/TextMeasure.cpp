/*
 * Measures text by laying it out in a throwaway label that wraps words over unlimited lines and is
 * sized to fit. One dimension is bounded and the other left unlimited.
 */
#include "app/TextMeasure.h"

#include "platform/ui/Label.h"

#include <limits>

namespace app {

namespace {

platform::Size fittedSize(const std::string& text, const platform::Font& font, platform::Size available)
{
    platform::Label label(platform::Rect{{0, 0}, available});
    label.setNumberOfLines(0);
    label.setLineBreakMode(platform::LineBreakMode::ByWordWrapping);
    label.setFont(font);
    label.setText(text);
    label.sizeToFit();
    return label.frame().size;
}

} // namespace

double measuredTextHeight(const std::string& text, const platform::Font& font, double width)
{
    return fittedSize(text, font, {width, std::numeric_limits<double>::max()}).height;
}

double measuredTextWidth(const std::string& text, const platform::Font& font, double height)
{
    // With the width unbounded, word wrapping never needs to break a line.
    return fittedSize(text, font, {std::numeric_limits<double>::max(), height}).width;
}

} // namespace app
