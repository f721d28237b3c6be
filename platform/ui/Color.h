// An RGBA colour with components from 0 to 1, as views, layers and text use it. A plain value:
// copy it freely, on any thread.
#pragma once

#include <string>

namespace platform {

class Color {
public:
    constexpr Color() = default;
    // Components are clamped to 0…1; a non-finite component reads as 0.
    Color(double red, double green, double blue, double alpha = 1.0);

    // Components from 0 to 255, as colours are usually written down.
    static Color fromRGB255(double red, double green, double blue, double alpha = 1.0);
    static Color fromWhite(double white, double alpha = 1.0);

    static Color blackColor();
    static Color whiteColor();
    static Color clearColor();
    static Color redColor();
    static Color greenColor();
    static Color blueColor();
    static Color grayColor();
    static Color darkGrayColor();
    static Color lightGrayColor();
    static Color yellowColor();
    static Color orangeColor();
    // The default tint of controls.
    static Color systemBlueColor();

    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }
    double alpha() const { return m_alpha; }

    Color withAlphaComponent(double alpha) const;
    bool isClear() const { return m_alpha <= 0.0; }

    // "#RRGGBBAA", for logs and test failures.
    std::string description() const;

    bool operator==(const Color&) const = default;

private:
    double m_red{0};
    double m_green{0};
    double m_blue{0};
    double m_alpha{0};
};

} // namespace platform
