/*
 * Paints a selected or highlighted cell's whole bounds light grey, unless its selection style is
 * None.
 */
#include "platform/ui/TableViewCell.h"

#include "platform/ui/GraphicsContext.h"

namespace platform {

void TableViewCell::drawRect(const Rect&, GraphicsContext& context)
{
    if (m_selectionStyle == TableViewCellSelectionStyle::None || !(isSelected() || isHighlighted()))
        return;
    context.fillRect(bounds(), Color::fromWhite(0.85));
}

} // namespace platform
