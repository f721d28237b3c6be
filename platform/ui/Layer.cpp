/*
 * Keeps the drawing attributes of a view's layer and works out what an animated layer shows at a
 * given time. A registry never destroyed tracks every live layer and the ones with animations or a
 * transition. The run loop prunes finished animations through the registry, and animation blocks
 * walk it. Each setter drops non-finite or out-of-range values and asks the view to redraw only
 * when the value changes. presentationAt overlays each running animation's in-between values on
 * the model values read from the view. The mix helpers interpolate points, rects, transforms (by
 * decomposing them) and optional colours.
 */
#include "platform/ui/Layer.h"

#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>

namespace platform {

namespace {

double nonNegative(double value)
{
    // NaN, infinities, negatives and zero all become 0.
    return std::isfinite(value) && value > 0 ? value : 0.0;
}

struct LayerRegistry {
    // alive holds every constructed layer; animating holds only those with animations or a
    // transition, so the run loop prunes just those.
    std::unordered_set<Layer*> alive;
    std::unordered_set<Layer*> animating;
    // Serials start at 1 and grow with each layer, so no two layers ever share one.
    uint64_t nextSerial{1};
};

// Never destroyed: views kept in statics die after any registry would.
LayerRegistry& registry()
{
    static auto* layers = new LayerRegistry;
    return *layers;
}

double mix(double from, double to, double progress)
{
    // Linear in progress: mix(10, 20, 0.25) gives 12.5; a curve that overshoots gives values past
    // either end.
    return from + (to - from) * progress;
}

Point mix(const Point& from, const Point& to, double progress)
{
    return {mix(from.x, to.x, progress), mix(from.y, to.y, progress)};
}

Rect mix(const Rect& from, const Rect& to, double progress)
{
    // Sizes are clamped at zero so an overshooting curve never makes a negative width or height.
    return Rect(mix(from.x(), to.x(), progress), mix(from.y(), to.y(), progress),
                std::max(0.0, mix(from.width(), to.width(), progress)),
                std::max(0.0, mix(from.height(), to.height(), progress)));
}

// A transform as a rotation after scales and a shear, so a turn animates as a turn (and a scale as
// a scale) rather than its matrix entries sliding through a squashed shape.
struct DecomposedTransform {
    double angle, scaleX, scaleY, shear, tx, ty;
};

DecomposedTransform decompose(const AffineTransform& transform)
{
    // The first column (a, b) gives the x scale as its length and the rotation as its direction.
    double scaleX = std::hypot(transform.a, transform.b);
    double angle = std::atan2(transform.b, transform.a);
    double cosine = std::cos(angle);
    double sine = std::sin(angle);
    // The second column (c, d) rotated back by the angle gives y scale and shear. A quarter turn
    // (a 0, b 1, c -1, d 0) gives angle π/2, both scales 1 and shear 0. A flip gives a negative y
    // scale.
    return {angle,
            scaleX,
            -transform.c * sine + transform.d * cosine,
            transform.c * cosine + transform.d * sine,
            transform.tx,
            transform.ty};
}

AffineTransform mix(const AffineTransform& from, const AffineTransform& to, double progress)
{
    DecomposedTransform start = decompose(from);
    DecomposedTransform end = decompose(to);
    // The shorter way round.
    double turn = std::remainder(end.angle - start.angle, 2 * std::numbers::pi);
    double angle = start.angle + turn * progress;
    double scaleX = mix(start.scaleX, end.scaleX, progress);
    double scaleY = mix(start.scaleY, end.scaleY, progress);
    double shear = mix(start.shear, end.shear, progress);
    double cosine = std::cos(angle);
    double sine = std::sin(angle);
    // Rebuilds rotation times [scaleX shear; 0 scaleY], which gives back each end's matrix at
    // progress 0 and 1.
    return {scaleX * cosine,
            scaleX * sine,
            shear * cosine - scaleY * sine,
            shear * sine + scaleY * cosine,
            mix(start.tx, end.tx, progress),
            mix(start.ty, end.ty, progress)};
}

// No colour and clear fade to and from the other colour's own hue, not through black.
std::optional<Color> mix(const std::optional<Color>& from, const std::optional<Color>& to, double progress)
{
    // Both ends empty stay empty, which presentationAt stores as no background.
    if (!from && !to)
        return std::nullopt;
    // Only the side that is there is read: value_or would evaluate its argument either way.
    Color start = from ? *from : to->withAlphaComponent(0);
    Color end = to ? *to : from->withAlphaComponent(0);
    // A clear end takes the other end's colour at zero alpha, so the fade keeps that hue; if both
    // are clear the result stays clear.
    if (start.isClear())
        start = end.withAlphaComponent(0);
    if (end.isClear())
        end = start.withAlphaComponent(0);
    return Color(mix(start.red(), end.red(), progress), mix(start.green(), end.green(), progress),
                 mix(start.blue(), end.blue(), progress), mix(start.alpha(), end.alpha(), progress));
}

} // namespace

unsigned LayerPresentation::differences(const LayerPresentation& other) const
{
    // A bit set for each property whose values are not exactly equal.
    unsigned changed = 0;
    if (center != other.center)
        changed |= Center;
    if (bounds != other.bounds)
        changed |= Bounds;
    if (transform != other.transform)
        changed |= Transform;
    if (alpha != other.alpha)
        changed |= Alpha;
    if (backgroundColor != other.backgroundColor)
        changed |= BackgroundColor;
    return changed;
}

Layer::Layer(View& owner) : m_view(owner), m_serial(registry().nextSerial++)
{
    // Registered at once, so forEachLayer and isAlive see the layer for its whole life.
    registry().alive.insert(this);
}

Layer::~Layer()
{
    // Leaving both sets means no walk over the registry ever reaches a destroyed layer.
    registry().alive.erase(this);
    registry().animating.erase(this);
}

void Layer::changed()
{
    // Every setter calls this only after a real change, so setting the same value again never
    // requests a redraw.
    m_view.setNeedsDisplay();
}

void Layer::setBackgroundColor(std::optional<Color> color)
{
    if (m_backgroundColor == color)
        return;
    m_backgroundColor = color;
    changed();
}

void Layer::setCornerRadius(double radius)
{
    radius = nonNegative(radius);
    if (m_cornerRadius == radius)
        return;
    m_cornerRadius = radius;
    changed();
}

void Layer::setBorderWidth(double width)
{
    width = nonNegative(width);
    if (m_borderWidth == width)
        return;
    m_borderWidth = width;
    changed();
}

void Layer::setBorderColor(const Color& color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    changed();
}

void Layer::setShadowColor(const Color& color)
{
    if (m_shadowColor == color)
        return;
    m_shadowColor = color;
    changed();
}

void Layer::setShadowOffset(const Size& offset)
{
    // A non-finite offset is ignored and the old one kept, unlike radii, which become 0.
    if (!offset.isFinite() || m_shadowOffset == offset)
        return;
    m_shadowOffset = offset;
    changed();
}

void Layer::setShadowOpacity(float opacity)
{
    // NaN becomes 0, and values are clamped, so 1.5 becomes 1.
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    if (m_shadowOpacity == opacity)
        return;
    m_shadowOpacity = opacity;
    changed();
}

void Layer::setShadowRadius(double radius)
{
    radius = nonNegative(radius);
    if (m_shadowRadius == radius)
        return;
    m_shadowRadius = radius;
    changed();
}

void Layer::setMasksToBounds(bool masks)
{
    if (m_masksToBounds == masks)
        return;
    m_masksToBounds = masks;
    changed();
}

void Layer::setOpaque(bool opaque)
{
    if (m_opaque == opaque)
        return;
    m_opaque = opaque;
    changed();
}

LayerPresentation Layer::modelValues() const
{
    // Read from the view each time, so the model always reflects the view's current values.
    return {m_view.center(), m_view.bounds(), m_view.transform(), m_view.alpha(), m_backgroundColor};
}

LayerPresentation Layer::presentationAt(int64_t milliseconds) const
{
    LayerPresentation model = modelValues();
    LayerPresentation presented = model;
    for (const LayerAnimation& animation : m_animations) {
        // A property set again without animation since has left the animation behind.
        unsigned live = animation.properties & ~animation.to.differences(model);
        if (!live || milliseconds >= animation.endMilliseconds())
            continue;
        // Begin 1000 and duration 400 at time 1100 give 0.25; before the begin time the fraction
        // is negative and goes to the curve as it is.
        double fraction = animation.durationMilliseconds > 0
                              ? static_cast<double>(milliseconds - animation.beginMilliseconds) /
                                    static_cast<double>(animation.durationMilliseconds)
                              : 1.0;
        double progress = animation.curve.valueAt(fraction);
        if (live & LayerPresentation::Center)
            presented.center = mix(animation.from.center, animation.to.center, progress);
        if (live & LayerPresentation::Bounds)
            presented.bounds = mix(animation.from.bounds, animation.to.bounds, progress);
        if (live & LayerPresentation::Transform)
            presented.transform = mix(animation.from.transform, animation.to.transform, progress);
        if (live & LayerPresentation::Alpha)
            presented.alpha = std::clamp(mix(animation.from.alpha, animation.to.alpha, progress), 0.0, 1.0);
        if (live & LayerPresentation::BackgroundColor)
            presented.backgroundColor =
                mix(animation.from.backgroundColor, animation.to.backgroundColor, progress);
    }
    return presented;
}

LayerPresentation Layer::presentation() const
{
    return presentationAt(Clock::current().monotonicMilliseconds());
}

void Layer::addAnimation(const LayerAnimation& animation)
{
    MAIN_THREAD_ONLY();
    // An animation of no properties or of no duration is dropped, so every stored animation has a
    // positive duration.
    if (!animation.properties || animation.durationMilliseconds <= 0)
        return;
    for (LayerAnimation& older : m_animations)
        older.properties &= ~animation.properties;
    // Older animations left with no properties are dropped outright.
    std::erase_if(m_animations, [](const LayerAnimation& older) { return older.properties == 0; });
    m_animations.push_back(animation);
    // Registering the layer as animating lets removeFinishedAnimations prune it later.
    registry().animating.insert(this);
    m_view.setNeedsDisplay();
}

void Layer::addTransition(LayerTransition transition)
{
    MAIN_THREAD_ONLY();
    // A transition with no before image or no duration is ignored; a valid one replaces any
    // current one.
    if (!transition.before || transition.durationMilliseconds <= 0)
        return;
    m_transition = std::move(transition);
    registry().animating.insert(this);
    m_view.setNeedsDisplay();
}

const LayerTransition* Layer::transitionAt(int64_t milliseconds) const
{
    // Null from its end time on, even though it stays stored until removeFinishedAnimations resets
    // it.
    if (!m_transition || milliseconds >= m_transition->endMilliseconds())
        return nullptr;
    return &*m_transition;
}

unsigned Layer::propertiesAnimatedSince(uint64_t sequence) const
{
    unsigned properties = 0;
    for (const LayerAnimation& animation : m_animations) {
        // Animations with this sequence number or a later one count.
        if (animation.sequence >= sequence)
            properties |= animation.properties;
    }
    return properties;
}

void Layer::removeAllAnimations()
{
    // Returning early avoids a redraw when nothing was running.
    if (!hasAnimations())
        return;
    m_animations.clear();
    m_transition.reset();
    registry().animating.erase(this);
    m_view.setNeedsDisplay();
}

void Layer::forEachLayer(const std::function<void(Layer&)>& visit)
{
    MAIN_THREAD_ONLY();
    // The order is that of an unordered set, and the visitor must not create or destroy layers
    // while the walk runs.
    for (Layer* layer : registry().alive)
        visit(*layer);
}

bool Layer::isAlive(const Layer* layer, uint64_t serial)
{
    auto& alive = registry().alive;
    auto found = alive.find(const_cast<Layer*>(layer));
    // The address alone could belong to a later layer made in the same place; the serial tells
    // them apart.
    return found != alive.end() && (*found)->m_serial == serial;
}

bool Layer::removeFinishedAnimations(int64_t milliseconds)
{
    MAIN_THREAD_ONLY();
    auto& animating = registry().animating;
    for (auto it = animating.begin(); it != animating.end();) {
        Layer& layer = **it;
        // Animations are dropped once the time reaches their end, the same test presentationAt
        // uses to skip them.
        std::erase_if(layer.m_animations, [milliseconds](const LayerAnimation& animation) {
            return milliseconds >= animation.endMilliseconds();
        });
        if (!layer.transitionAt(milliseconds))
            layer.m_transition.reset();
        // Erasing through the returned iterator keeps the walk valid while layers leave the set.
        if (!layer.hasAnimations())
            it = animating.erase(it);
        else
            ++it;
    }
    // True while any layer still has an animation or a transition.
    return !animating.empty();
}

void Layer::removeAllAnimationsEverywhere()
{
    MAIN_THREAD_ONLY();
    // removeAllAnimations takes the layer out of the set being walked.
    std::vector<Layer*> animating(registry().animating.begin(), registry().animating.end());
    for (Layer* layer : animating)
        layer->removeAllAnimations();
}

} // namespace platform
