// An on/off control: a rounded track with a knob. A tap flips it and sends ValueChanged; setting
// the value in code sends nothing. Owned like any view; main thread only.
#pragma once

#include "platform/ui/Control.h"

namespace platform {

class Switch : public Control {
public:
    Switch();
    explicit Switch(const Rect& frame);

    std::string_view className() const override { return "Switch"; }

    bool isOn() const { return m_on; }
    void setOn(bool);
    // Null uses the platform's green.
    const std::optional<Color>& onTintColor() const { return m_onTintColor; }
    void setOnTintColor(std::optional<Color>);

    Size intrinsicContentSize() const override { return {51, 31}; }
    Size sizeThatFits(const Size&) const override { return intrinsicContentSize(); }
    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }
    void touchesEnded(const std::vector<Touch*>&) override;

private:
    bool m_on{false};
    std::optional<Color> m_onTintColor;
};

} // namespace platform
