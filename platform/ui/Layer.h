// The drawing attributes of one view: background, corner radius, border, shadow and clipping.
// Every view owns exactly one layer (View::layer()); the layer tells its view to redraw when a value
// changes. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/Color.h"

#include <optional>

namespace platform {

class View;

class Layer {
public:
    explicit Layer(View& owner);
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    View& view() const { return m_view; }

    // Null draws nothing (the default).
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color>);

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double); // negative or non-finite values read as 0

    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double); // negative or non-finite values read as 0
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color&);

    const Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color&);
    const Size& shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const Size&);
    float shadowOpacity() const { return m_shadowOpacity; } // 0 (no shadow, the default) to 1
    void setShadowOpacity(float);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double);

    // Clip the view's content and its subviews to its bounds (rounded by the corner radius).
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool);

    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool);

    bool hasShadow() const { return m_shadowOpacity > 0.0f; }

private:
    void changed();

    View& m_view;
    std::optional<Color> m_backgroundColor;
    double m_cornerRadius { 0 };
    double m_borderWidth { 0 };
    Color m_borderColor { Color::blackColor() };
    Color m_shadowColor { Color::blackColor() };
    Size m_shadowOffset { 0, -3 };
    float m_shadowOpacity { 0 };
    double m_shadowRadius { 3 };
    bool m_masksToBounds { false };
    bool m_opaque { false };
};

}
