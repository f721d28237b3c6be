#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/ui/Button.h"

namespace app {

// A button with a corner radius, border and background, styled by the storyboard's attributes (every
// property by key). Each
// setter applies its effect at once; the defaults below are not applied until set. Owned like any
// view; main thread only.
class TButton : public platform::Button, public platform::KeyValueObservable {
public:
    explicit TButton(platform::ButtonType type = platform::ButtonType::Custom) : Button(type)
    {
        registerProperties();
    }
    explicit TButton(const platform::Rect& frame, platform::ButtonType type = platform::ButtonType::Custom)
        : Button(frame, type)
    {
        registerProperties();
    }
    std::string_view className() const override { return "TButton"; }

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius)
    {
        m_cornerRadius = radius;
        layer().setCornerRadius(radius);
    }
    const platform::Color& buttonBackgroundColor() const { return m_buttonBackgroundColor; }
    void setButtonBackgroundColor(const platform::Color& color)
    {
        m_buttonBackgroundColor = color;
        setBackgroundColor(color);
    }
    const platform::Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const platform::Color& color)
    {
        m_borderColor = color;
        layer().setBorderColor(color);
    }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width)
    {
        m_borderWidth = width;
        layer().setBorderWidth(width);
    }

private:
    void registerProperties();

    double m_cornerRadius{0};
    platform::Color m_buttonBackgroundColor{platform::Color::whiteColor()};
    platform::Color m_borderColor{platform::Color::whiteColor()};
    double m_borderWidth{0};
};

} // namespace app
