#include "app/TButton.h"

#include "app/StyledProperties.h"

namespace app {

void TButton::registerProperties()
{
    registerProperty(
        "cornerRadius", [this] { return platform::Value(m_cornerRadius); },
        numberSetter([this](double radius) { setCornerRadius(radius); }));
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

} // namespace app
