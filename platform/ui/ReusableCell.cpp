#include "platform/ui/ReusableCell.h"

namespace platform {

ReusableCell::ReusableCell()
{
    m_contentView = &addSubview(std::make_unique<View>());
    // The content view follows the cell's size at once, not only at the next layout pass, so a storyboard
    // prototype's subviews, laid out against the cell's size, keep their frames when the cell is sized.
    m_contentView->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
}

void ReusableCell::setSelected(bool selected, bool)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
}

void ReusableCell::setHighlighted(bool highlighted, bool)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void ReusableCell::layoutSubviews()
{
    m_contentView->setFrame(bounds());
    View::layoutSubviews();
}

} // namespace platform
