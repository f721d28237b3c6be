#pragma once

#include "app/StyledProperties.h"
#include "platform/ui/Button.h"

namespace app {

// A button with a corner radius, border and background, styled by the storyboard's attributes (every
// property by key). Each setter applies its effect at once; the defaults below are not applied until
// set. Owned like any view; main thread only.
class TButton : public platform::Button, public StyledBorder<TButton> {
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

private:
    void registerProperties();

    double m_cornerRadius{0};
};

} // namespace app
