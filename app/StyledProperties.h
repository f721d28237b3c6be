#pragma once

#include "platform/foundation/KeyValueObserving.h"
#include "platform/ui/Color.h"

#include <functional>

namespace app {

// Setters for the styled views' properties as the storyboard hands them over by key: a number, a
// flag or a colour (in the storyboard's colour notation). A value of another shape is refused.
platform::KeyValueObservable::Setter numberSetter(std::function<void(double)>);
platform::KeyValueObservable::Setter flagSetter(std::function<void(bool)>);
platform::KeyValueObservable::Setter colorSetter(std::function<void(const platform::Color&)>);

// A colour read back by key, in "#RRGGBBAA" notation.
platform::Value colorValue(const platform::Color&);

// The background and border that the styled views (TButton, WLabel) take from the storyboard's
// attributes, each also by key: "buttonBackgroundColor", "borderColor" and "borderWidth". `StyledView`
// is the view deriving from it. Each setter applies its effect at once; the defaults are not applied
// until set. Main thread only, as its view.
template<typename StyledView> class StyledBorder : public platform::KeyValueObservable {
public:
    const platform::Color& buttonBackgroundColor() const { return m_buttonBackgroundColor; }
    void setButtonBackgroundColor(const platform::Color& color)
    {
        m_buttonBackgroundColor = color;
        view().setBackgroundColor(color);
    }
    const platform::Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const platform::Color& color)
    {
        m_borderColor = color;
        view().layer().setBorderColor(color);
    }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width)
    {
        m_borderWidth = width;
        view().layer().setBorderWidth(width);
    }

protected:
    StyledBorder()
    {
        // The setters reach the view only when called, by which time it is whole.
        registerProperty(
            "buttonBackgroundColor", [this] { return colorValue(m_buttonBackgroundColor); },
            colorSetter([this](const platform::Color& color) { setButtonBackgroundColor(color); }));
        registerProperty(
            "borderColor", [this] { return colorValue(m_borderColor); },
            colorSetter([this](const platform::Color& color) { setBorderColor(color); }));
        registerProperty(
            "borderWidth", [this] { return platform::Value(m_borderWidth); },
            numberSetter([this](double width) { setBorderWidth(width); }));
    }

private:
    StyledView& view() { return static_cast<StyledView&>(*this); }

    platform::Color m_buttonBackgroundColor{platform::Color::whiteColor()};
    platform::Color m_borderColor{platform::Color::whiteColor()};
    double m_borderWidth{0};
};

} // namespace app
