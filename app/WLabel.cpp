/*
 * Gives the insets, pill flag and corner radius their storyboard keys, applies pill and radius to
 * the layer, and adds the insets both to the label's asked-for size and around the rect its text
 * is drawn in, so layout and drawing agree.
 */
#include "app/WLabel.h"

#include "app/StyledProperties.h"

namespace app {

// Each key reads its field and writes through the same setter as a direct call.
void WLabel::registerProperties()
{
    registerProperty(
        "topInset", [this] { return platform::Value(m_topInset); },
        numberSetter([this](double inset) { setTopInset(inset); }));
    registerProperty(
        "bottomInset", [this] { return platform::Value(m_bottomInset); },
        numberSetter([this](double inset) { setBottomInset(inset); }));
    registerProperty(
        "leftInset", [this] { return platform::Value(m_leftInset); },
        numberSetter([this](double inset) { setLeftInset(inset); }));
    registerProperty(
        "rightInset", [this] { return platform::Value(m_rightInset); },
        numberSetter([this](double inset) { setRightInset(inset); }));
    registerProperty(
        "isCornerRound", [this] { return platform::Value(m_isCornerRound); },
        flagSetter([this](bool round) { setIsCornerRound(round); }));
    registerProperty(
        "cornerRadius", [this] { return platform::Value(m_cornerRadius); },
        numberSetter([this](double radius) { setCornerRadius(radius); }));
}

void WLabel::setIsCornerRound(bool round)
{
    m_isCornerRound = round;
    if (!round)
        return;
    setClipsToBounds(true);
    // The radius uses the bounds now: a height of 20 with insets 10 and 10 gives (20 + 10 + 10) ×
    // 0.5 = 20.
    layer().setCornerRadius((bounds().size.height + m_topInset + m_bottomInset) * 0.5);
}

void WLabel::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    // A pill keeps the radius its height gave it.
    if (!m_isCornerRound)
        layer().setCornerRadius(radius);
}

platform::Size WLabel::intrinsicContentSize() const
{
    auto size = Label::intrinsicContentSize();
    // With the default insets, text of 50 × 17 asks for 70 × 37.
    return {size.width + m_leftInset + m_rightInset, size.height + m_topInset + m_bottomInset};
}

void WLabel::drawTextInRect(const platform::Rect& rect, platform::GraphicsContext& context)
{
    // The inverse of intrinsicContentSize: a 70 × 37 rect draws its text at (10, 10), 50 × 17.
    platform::Rect inner{rect.origin.x + m_leftInset, rect.origin.y + m_topInset,
                         rect.size.width - (m_leftInset + m_rightInset),
                         rect.size.height - (m_topInset + m_bottomInset)};
    Label::drawTextInRect(inner, context);
}

} // namespace app
