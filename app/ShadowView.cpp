/*
 * Registers the "shadow" and "cornerRadius" keys with the shared flag and number setters and
 * applies both on the layer, where each setter reads what the other left there.
 */
#include "app/ShadowView.h"

#include "app/StyledProperties.h"

namespace app {

void ShadowView::registerProperties()
{
    registerProperty(
        "shadow", [this] { return platform::Value(shadow()); },
        flagSetter([this](bool on) { setShadow(on); }));
    registerProperty(
        "cornerRadius", [this] { return platform::Value(cornerRadius()); },
        numberSetter([this](double radius) { setCornerRadius(radius); }));
}

void ShadowView::setShadow(bool shadow)
{
    if (!shadow)
        return;
    layer().setShadowColor(platform::Color::blackColor());
    layer().setShadowOffset({0, 2});
    layer().setShadowOpacity(0.3f);
    layer().setShadowRadius(2);
}

void ShadowView::setCornerRadius(double radius)
{
    layer().setCornerRadius(radius);
    // The shadow test reads the layer's current opacity, so a radius set before setShadow(true)
    // turns clipping on.
    if (!(layer().shadowOpacity() > 0))
        layer().setMasksToBounds(true);
}

} // namespace app
