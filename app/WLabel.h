#pragma once

#include "app/StyledProperties.h"
#include "platform/ui/Label.h"

namespace app {

// A label with room around its text and an optional pill shape, border and background, styled by the
// storyboard's attributes (every property by key). Each setter applies its effect at once and only
// then: the defaults below are not applied until set. Owned like any view; main thread only.
class WLabel : public platform::Label, public StyledBorder<WLabel> {
public:
    WLabel() { registerProperties(); }
    explicit WLabel(const platform::Rect& frame) : Label(frame) { registerProperties(); }
    std::string_view className() const override { return "WLabel"; }

    double topInset() const { return m_topInset; }
    void setTopInset(double inset) { m_topInset = inset; }
    double bottomInset() const { return m_bottomInset; }
    void setBottomInset(double inset) { m_bottomInset = inset; }
    double leftInset() const { return m_leftInset; }
    void setLeftInset(double inset) { m_leftInset = inset; }
    double rightInset() const { return m_rightInset; }
    void setRightInset(double inset) { m_rightInset = inset; }

    // A pill: the radius is half the height with the insets, taken from the bounds at this moment.
    bool isCornerRound() const { return m_isCornerRound; }
    void setIsCornerRound(bool);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double);

    platform::Size intrinsicContentSize() const override;
    void drawTextInRect(const platform::Rect&, platform::GraphicsContext&) override;

private:
    void registerProperties();

    double m_topInset{10};
    double m_bottomInset{10};
    double m_leftInset{10};
    double m_rightInset{10};
    bool m_isCornerRound{false};
    double m_cornerRadius{0};
};

} // namespace app
