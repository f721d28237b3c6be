/*
 * Builds colours from components, white levels or 0–255 values, and names a fixed set of them.
 * Every factory and withAlphaComponent go through the constructor, which clamps each component, so
 * a stored component is always finite and within 0…1, and description can rely on that range.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

namespace {

double clampComponent(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

Color::Color(double red, double green, double blue, double alpha)
    : m_red(clampComponent(red)), m_green(clampComponent(green)), m_blue(clampComponent(blue)),
      m_alpha(clampComponent(alpha))
{
}

Color Color::fromRGB255(double red, double green, double blue, double alpha)
{
    // Only red, green and blue are scaled. Alpha is already 0…1, so fromRGB255(0, 122, 255) gives
    // blue 1.0, green about 0.478 and alpha 1.
    return Color(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

Color Color::fromWhite(double white, double alpha)
{
    return Color(white, white, white, alpha);
}

Color Color::blackColor()
{
    return Color(0, 0, 0);
}
Color Color::whiteColor()
{
    return Color(1, 1, 1);
}
Color Color::clearColor()
{
    return Color(0, 0, 0, 0);
}
Color Color::redColor()
{
    return Color(1, 0, 0);
}
Color Color::greenColor()
{
    return Color(0, 1, 0);
}
Color Color::blueColor()
{
    return Color(0, 0, 1);
}
Color Color::grayColor()
{
    return fromWhite(0.5);
}
Color Color::darkGrayColor()
{
    return fromWhite(1.0 / 3.0);
}
Color Color::lightGrayColor()
{
    return fromWhite(2.0 / 3.0);
}
Color Color::yellowColor()
{
    return Color(1, 1, 0);
}
Color Color::orangeColor()
{
    return Color(1, 0.5, 0);
}
Color Color::systemBlueColor()
{
    return fromRGB255(0, 122, 255);
}

Color Color::withAlphaComponent(double alpha) const
{
    return Color(m_red, m_green, m_blue, alpha);
}

std::string Color::description() const
{
    // Clamped components make each byte 0…255, so each fits two hex digits. For example, 0.5 × 255
    // = 127.5 rounds to 128 and prints "80".
    auto byte = [](double component) { return static_cast<int>(std::lround(component * 255.0)); };
    // One '#', eight hex digits and the terminator fill exactly 10 chars.
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", byte(m_red), byte(m_green), byte(m_blue),
                  byte(m_alpha));
    return text;
}

} // namespace platform
