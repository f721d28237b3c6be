#include "platform/ui/Layer.h"

#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double nonNegative(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

}

Layer::Layer(View& owner)
    : m_view(owner)
{
}

void Layer::changed()
{
    m_view.setNeedsDisplay();
}

void Layer::setBackgroundColor(std::optional<Color> color)
{
    if (m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    changed();
}

void Layer::setCornerRadius(double radius)
{
    radius = nonNegative(radius);
    if (m_cornerRadius == radius)
        return;
    m_cornerRadius = radius;
    changed();
}

void Layer::setBorderWidth(double width)
{
    width = nonNegative(width);
    if (m_borderWidth == width)
        return;
    m_borderWidth = width;
    changed();
}

void Layer::setBorderColor(const Color& color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    changed();
}

void Layer::setShadowColor(const Color& color)
{
    if (m_shadowColor == color)
        return;
    m_shadowColor = color;
    changed();
}

void Layer::setShadowOffset(const Size& offset)
{
    if (!offset.isFinite() || m_shadowOffset == offset)
        return;
    m_shadowOffset = offset;
    changed();
}

void Layer::setShadowOpacity(float opacity)
{
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    if (m_shadowOpacity == opacity)
        return;
    m_shadowOpacity = opacity;
    changed();
}

void Layer::setShadowRadius(double radius)
{
    radius = nonNegative(radius);
    if (m_shadowRadius == radius)
        return;
    m_shadowRadius = radius;
    changed();
}

void Layer::setMasksToBounds(bool masks)
{
    if (m_masksToBounds == masks)
        return;
    m_masksToBounds = masks;
    changed();
}

void Layer::setOpaque(bool opaque)
{
    if (m_opaque == opaque)
        return;
    m_opaque = opaque;
    changed();
}

}
