#include "app/CornerView.h"

#include "app/StyledProperties.h"

namespace app {

void CornerView::registerProperties()
{
    registerProperty(
        "cornerRadius", [this] { return platform::Value(m_cornerRadius); },
        numberSetter([this](double radius) { setCornerRadius(radius); }));
}

void CornerView::drawRect(const platform::Rect&, platform::GraphicsContext&)
{
    // Only on a change: a layer change asks for another drawing.
    if (layer().cornerRadius() != m_cornerRadius)
        layer().setCornerRadius(m_cornerRadius);
    if (!layer().masksToBounds())
        layer().setMasksToBounds(true);
}

} // namespace app
