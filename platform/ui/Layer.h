// The drawing attributes of one view: background, corner radius, border, shadow and clipping, and
// the animations running on what the view draws. Every view owns exactly one layer (View::layer());
// the layer tells its view to redraw when a value changes.
//
// The model (the view's centre, bounds, transform and alpha and the layer's background) always holds
// the final values; an animation only changes what presentation() answers, which the renderer draws,
// until its time is up on the run loop's clock. A later change made without animation wins at once.
// Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/AnimationCurve.h"
#include "platform/ui/Color.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Image;
class View;

// The values of a view that animations move.
struct LayerPresentation {
    enum Property : unsigned {
        Center = 1 << 0,
        Bounds = 1 << 1,
        Transform = 1 << 2,
        Alpha = 1 << 3,
        BackgroundColor = 1 << 4,
    };

    Point center;
    Rect bounds;
    AffineTransform transform;
    double alpha{1};
    std::optional<Color> backgroundColor;

    // The properties whose values differ between the two.
    unsigned differences(const LayerPresentation&) const;
};

// One animated change of some of a view's values: from where to where, when and along which curve.
struct LayerAnimation {
    unsigned properties{0}; // LayerPresentation::Property bits
    LayerPresentation from;
    LayerPresentation to;
    int64_t beginMilliseconds{0}; // on the run loop's clock, after any delay
    int64_t durationMilliseconds{0};
    AnimationCurve curve;
    // Grows with every animation made; nested animation blocks use it to tell theirs apart.
    uint64_t sequence{0};

    int64_t endMilliseconds() const { return beginMilliseconds + durationMilliseconds; }
};

// A transition of a view's whole content: the picture the view showed before a change slides out
// through its bottom edge while what it shows now slides in from the top (a push from the top),
// within the view's bounds.
struct LayerTransition {
    std::shared_ptr<const Image> before;
    int64_t beginMilliseconds{0}; // on the run loop's clock
    int64_t durationMilliseconds{0};
    AnimationCurve curve;

    int64_t endMilliseconds() const { return beginMilliseconds + durationMilliseconds; }
};

class Layer {
public:
    explicit Layer(View& owner);
    ~Layer();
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

    // Animations.
    LayerPresentation modelValues() const;
    // What is drawn at the given time on the run loop's clock (milliseconds): the model's values
    // with every running animation's in-between values in place of its properties.
    LayerPresentation presentationAt(int64_t milliseconds) const;
    LayerPresentation presentation() const;
    // The animation takes its properties over from older ones still running.
    void addAnimation(const LayerAnimation&);
    // Replaces a transition still running.
    void addTransition(LayerTransition);
    // The transition running at that time, if any.
    const LayerTransition* transitionAt(int64_t milliseconds) const;
    bool hasAnimations() const { return !m_animations.empty() || m_transition; }
    // The properties that animations from the given sequence number on animate.
    unsigned propertiesAnimatedSince(uint64_t sequence) const;
    void removeAllAnimations();

    // Every layer alive, for the animation blocks to compare values before and after; a serial
    // number tells a layer from a later one made at the same address.
    static void forEachLayer(const std::function<void(Layer&)>&);
    uint64_t serial() const { return m_serial; }
    static bool isAlive(const Layer*, uint64_t serial);
    // Drops the animations whose time is up on every layer; true while any still runs.
    static bool removeFinishedAnimations(int64_t milliseconds);
    static void removeAllAnimationsEverywhere();

private:
    void changed();

    View& m_view;
    uint64_t m_serial;
    std::vector<LayerAnimation> m_animations;
    std::optional<LayerTransition> m_transition;
    std::optional<Color> m_backgroundColor;
    double m_cornerRadius{0};
    double m_borderWidth{0};
    Color m_borderColor{Color::blackColor()};
    Color m_shadowColor{Color::blackColor()};
    Size m_shadowOffset{0, -3};
    float m_shadowOpacity{0};
    double m_shadowRadius{3};
    bool m_masksToBounds{false};
    bool m_opaque{false};
};

} // namespace platform
