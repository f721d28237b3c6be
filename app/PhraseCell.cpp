#include "app/PhraseCell.h"

#include <limits>

namespace app {

namespace {

// The space the prototype leaves between the English text, the Chinese text and the pronunciation.
constexpr double labelGap = 4;

// The label's frame at its wrapped height for its width, starting at `y`.
platform::Rect wrappedFrame(const platform::Label& label, double y)
{
    double width = label.frame().width();
    double height = label.sizeThatFits({width, std::numeric_limits<double>::max()}).height;
    return {label.frame().x(), y, width, height};
}

} // namespace

void PhraseCell::layoutSubviews()
{
    PlayablePhraseCell::layoutSubviews();
    // The card layout has fixed slots; only the default one grows with its texts. Left to
    // autoresizing, the row's extra height would be shared out by the labels' heights, leaving a
    // long pronunciation short of its second line.
    auto* englishLabel = english();
    auto* chineseLabel = chinese();
    auto* pronunciationLabel = pronone();
    if (reuseIdentifier() != "PhraseCell" || !englishLabel || !chineseLabel || !pronunciationLabel)
        return;
    chineseLabel->setFrame(wrappedFrame(*chineseLabel, englishLabel->frame().maxY() + labelGap));
    pronunciationLabel->setFrame(wrappedFrame(*pronunciationLabel, chineseLabel->frame().maxY() + labelGap));
}

bool PhraseCell::setOutlet(std::string_view property, const platform::OutletValue& value)
{
    if (property == "shadow")
        m_shadow = value.view;
    else if (property == "cornerView")
        m_cornerView = value.view;
    else
        return PlayablePhraseCell::setOutlet(property, value);
    return true;
}

} // namespace app
