#include "platform/ui/ReusableCell.h"

namespace platform {

ReusableCell::ReusableCell()
{
    m_contentView = &addSubview(std::make_unique<View>());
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

}
