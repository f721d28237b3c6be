// A rectangle on screen: the node of the view tree everything visible is built from.
// A view owns its subviews (std::unique_ptr), drawn back to front in order; superview() is a plain
// pointer. Geometry follows the phone OS: frame (in the superview's coordinates) is derived from
// center, bounds and transform; bounds.origin scrolls the content. Layout runs in passes
// (setNeedsLayout / layoutIfNeeded / layoutSubviews) and solves the constraints of the whole tree
// with our own Cassowary solver. Other objects refer to a view weakly with WeakPtr<View>.
// Main thread only.
#pragma once

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/Geometry.h"
#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Color.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/LayoutItem.h"

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class GraphicsContext;
class LayoutEngine;
class Touch;

enum class AutoresizingMask : uint32_t {
    None = 0,
    FlexibleLeftMargin = 1 << 0,
    FlexibleWidth = 1 << 1,
    FlexibleRightMargin = 1 << 2,
    FlexibleTopMargin = 1 << 3,
    FlexibleHeight = 1 << 4,
    FlexibleBottomMargin = 1 << 5,
};
constexpr AutoresizingMask operator|(AutoresizingMask a, AutoresizingMask b)
{
    return AutoresizingMask(uint32_t(a) | uint32_t(b));
}
constexpr bool hasFlag(AutoresizingMask mask, AutoresizingMask flag)
{
    return (uint32_t(mask) & uint32_t(flag)) != 0;
}

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

enum class LayoutAxis {
    Horizontal,
    Vertical,
};

// What a change to a tree asks of the window that shows it.
enum class Invalidation {
    // Draw the window's picture again (its tree laid out first).
    Redraw,
    // Lay the tree out and place its native widgets (web views) again. The picture stands: the change
    // was to views that draw nothing in it, and a layout that moves a view that draws asks for a redraw.
    Placement,
};

// intrinsicContentSize() answers this for a dimension the view has no natural size in.
inline constexpr double ViewNoIntrinsicMetric = -1.0;

// Where a view's baseline sits: top + heightFraction × height + offset.
struct BaselinePosition {
    double heightFraction{1.0};
    double offset{0.0};
};

class View : public LayoutItem {
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;

    std::string_view className() const override { return "View"; }
    View* viewForLayout() override { return this; }

    // Geometry.
    // The three setters below are virtual so that a view whose geometry follows rules of its own (an
    // ad banner keeps its frame in step with its ad size) keeps them whoever sets it: the layout
    // engine, autoresizing and animations call them through View.
    Rect frame() const; // the bounding box of the transformed bounds, in the superview's coordinates
    virtual void setFrame(const Rect&); // non-finite values are ignored
    const Rect& bounds() const { return m_bounds; }
    virtual void setBounds(const Rect&);
    const Point& center() const { return m_center; }
    void setCenter(const Point&);
    const AffineTransform& transform() const { return m_transform; }
    void setTransform(const AffineTransform&);

    // Tree.
    View* superview() const { return m_superview; }
    std::vector<View*> subviews() const; // back to front
    size_t subviewCount() const { return m_subviews.size(); }
    // Appends on top. Returns the added view, typed as given.
    template<typename T> T& addSubview(std::unique_ptr<T> view)
    {
        T& added = *view;
        insertSubviewAt(std::unique_ptr<View>(std::move(view)), m_subviews.size());
        return added;
    }
    // Adding a view that is already in a tree moves it (with its ownership) here, on top; adding a
    // subview again brings it to the front. A view in no tree has no owner to take it from: refused.
    ErrorOr<void> addSubview(View& existing);
    void insertSubviewAt(std::unique_ptr<View>, size_t index);
    void bringSubviewToFront(View&);
    void sendSubviewToBack(View&);
    // Detaches the view and hands it back; dropping the result destroys it.
    std::unique_ptr<View> removeFromSuperview();
    bool isDescendantOfView(const View&) const; // true for the view itself
    View* viewWithTag(int tag);                 // this view or the first match depth first
    // The top of this view's tree (the view itself when it has no superview).
    View& rootView();
    // The window this view is in: the root when it is a window, otherwise null.
    View* window();
    virtual bool isWindow() const { return false; }
    View* nearestCommonAncestor(View& other);

    // Tree hooks.
    virtual void willMoveToSuperview(View* /*newSuperview*/) {}
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View&) {}
    virtual void willRemoveSubview(View&) {}

    // Appearance.
    double alpha() const { return m_alpha; }
    virtual void setAlpha(double); // clamped to 0…1
    bool isHidden() const { return m_hidden; }
    void setHidden(bool);
    // After this view's own hidden flag changed.
    virtual void didChangeHidden() {}
    // In a window, web views are native widgets laid over the drawing of the views; a view drawn
    // above native content (a close button over a full-screen ad) is drawn over them instead.
    bool drawsAboveNativeContent() const { return m_drawsAboveNativeContent; }
    void setDrawsAboveNativeContent(bool above) { m_drawsAboveNativeContent = above; }
    // While set, the native widgets of this view and the views under it (web views) are out of sight,
    // though every view draws as before: a full-screen presentation is drawn over this view, below the
    // native widgets, which would otherwise show through it.
    bool isNativeContentHidden() const { return m_nativeContentHidden; }
    void setNativeContentHidden(bool);
    bool clipsToBounds() const { return m_layer.masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer.setMasksToBounds(clips); }
    const std::optional<Color>& backgroundColor() const { return m_layer.backgroundColor(); }
    void setBackgroundColor(std::optional<Color> color) { m_layer.setBackgroundColor(color); }
    // Inherited from the superview while unset; the system blue at the root.
    Color tintColor() const;
    void setTintColor(std::optional<Color>);
    virtual void tintColorDidChange() {}
    bool isOpaque() const { return m_layer.isOpaque(); }
    void setOpaque(bool opaque) { m_layer.setOpaque(opaque); }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode);
    Layer& layer() { return m_layer; }
    const Layer& layer() const { return m_layer; }

    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& accessibilityLabel() const { return m_accessibilityLabel; }
    void setAccessibilityLabel(std::string label) { m_accessibilityLabel = std::move(label); }

    // Autoresizing: how this view follows its superview's size changes.
    AutoresizingMask autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(AutoresizingMask mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool value) { m_autoresizesSubviews = value; }
    // True (the default): the frame is fixed for the constraint solver. False: constraints place it.
    bool translatesAutoresizingMaskIntoConstraints() const { return m_translatesAutoresizingMask; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool);

    // Natural size for the solver; ViewNoIntrinsicMetric in a dimension without one.
    virtual Size intrinsicContentSize() const;
    void invalidateIntrinsicContentSize();
    // The size the view would like within the given one; the default keeps the current size.
    virtual Size sizeThatFits(const Size&) const;
    void sizeToFit();
    LayoutPriority contentHuggingPriority(LayoutAxis) const;
    void setContentHuggingPriority(LayoutPriority, LayoutAxis);
    LayoutPriority contentCompressionResistancePriority(LayoutAxis) const;
    void setContentCompressionResistancePriority(LayoutPriority, LayoutAxis);
    virtual BaselinePosition firstBaseline() const { return {}; }
    virtual BaselinePosition lastBaseline() const { return {}; }
    // Insets used by the margin attributes of constraints (8 points on every side by default).
    const EdgeInsets& layoutMargins() const { return m_layoutMargins; }
    void setLayoutMargins(const EdgeInsets&);

    // Constraints installed on this view (those whose nearest common ancestor it is).
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return m_constraints; }
    // The same as activating the constraint, but insists on this view: it must be an ancestor of
    // (or one of) the constraint's items' views.
    ErrorOr<void> addConstraint(std::shared_ptr<LayoutConstraint>);
    ErrorOr<void> addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>&);
    void removeConstraint(LayoutConstraint&);
    void removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>&);

    LayoutGuide& addLayoutGuide(std::unique_ptr<LayoutGuide>);
    // The area not covered by system bars or rounded screen corners. Our screens have none, so the
    // guide (made on first use) follows the view's bounds.
    LayoutGuide& safeAreaLayoutGuide();
    void removeLayoutGuide(LayoutGuide&);
    std::vector<LayoutGuide*> layoutGuides() const;

    // Layout pass.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Solves the tree's constraints when they changed, then lays out every view of this subtree
    // that needs it, top down.
    void layoutIfNeeded();
    // Places the subviews; the default applies the solver's frames to constrained subviews and
    // guides. Overrides call it first.
    virtual void layoutSubviews();
    // The smallest (or largest, with a huge target) size the view's constraints allow, solved on
    // its own subtree with the target size at fitting-size priority.
    Size systemLayoutSizeFittingSize(const Size& target);

    // Drawing.
    // Asks for a redraw: the root hears didInvalidateTree(Invalidation::Redraw).
    void setNeedsDisplay();
    // Draws the view's own content in its bounds coordinates, above the layer's background and
    // below its subviews. The default draws nothing; a view that overrides it to draw answers true
    // from drawsOwnContent().
    virtual void drawRect(const Rect& dirty, GraphicsContext&);
    // Whether drawRect draws: moving, showing or hiding views that draw nothing (those that only hold
    // web views) leaves the window's picture as it is.
    virtual bool drawsOwnContent() const { return false; }
    // Responder hooks: a view may refuse to give up focus (to keep editing invalid input).
    virtual bool canResignFirstResponder() const { return true; }
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Called on the root when anything in its tree needs layout or display, so a window can
    // schedule a frame.
    virtual void didInvalidateTree(Invalidation) {}

    // Hit testing, in this view's bounds coordinates. Hidden, transparent (alpha < 0.01) and
    // non-interactive views and their subtrees are skipped; subviews are tried front to back.
    virtual View* hitTest(const Point&);
    virtual bool pointInside(const Point&) const;

    // Conversion between this view's bounds coordinates and another view's (null: the root's
    // coordinates, that is the window's), honouring transforms and bounds origins along the way.
    Point convertPointToView(const Point&, const View* destination) const;
    Point convertPointFromView(const Point&, const View* source) const;
    Rect convertRectToView(const Rect&, const View* destination) const;
    Rect convertRectFromView(const Rect&, const View* source) const;
    // Where the rectangle is drawn now: through the values running animations draw along the way
    // (Layer::presentation()) rather than the final ones, for what must move with the drawing (a page's
    // widget laid over it).
    Rect convertRectToViewAsDrawn(const Rect&, const View* destination) const;

    // Keyboard focus: one view per tree (the window's) receives typed text. A view that can take
    // it says so; becoming first responder takes it from the current one, which must resign.
    virtual bool canBecomeFirstResponder() const { return false; }
    // Views that delegate focus to a part of themselves (a search bar's field) override these.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The first responder of this view's tree, if any.
    View* currentFirstResponder();
    // Typed text, routed by the window host to the first responder.
    virtual void insertText(const std::string&) {}
    virtual void deleteBackward() {}
    virtual void insertNewline() {}

    // Touches that hit this view. The default passes them on to the superview.
    virtual void touchesBegan(const std::vector<Touch*>&);
    virtual void touchesMoved(const std::vector<Touch*>&);
    virtual void touchesEnded(const std::vector<Touch*>&);
    virtual void touchesCancelled(const std::vector<Touch*>&);

    // Objects attached under a key and kept alive by the view (what a category would keep with
    // associated objects). Reading with another type than was stored answers null.
    template<typename T> std::shared_ptr<T> attachedObject(const std::string& key) const
    {
        auto found = m_attachedObjects.find(key);
        if (found == m_attachedObjects.end())
            return nullptr;
        if (auto* object = std::any_cast<std::shared_ptr<T>>(&found->second))
            return *object;
        return nullptr;
    }
    template<typename T> void setAttachedObject(const std::string& key, std::shared_ptr<T> object)
    {
        if (!object) {
            m_attachedObjects.erase(key);
            return;
        }
        m_attachedObjects[key] = std::move(object);
    }

private:
    friend class Layer;
    friend class LayoutConstraint;
    friend class LayoutEngine;

    void setNeedsConstraintUpdate();
    void geometryDidChange();
    // This view moved, resized, showed, hid, faded or joined the tree under the root: a redraw when it
    // or a shown subview draws anything, else only a new placement of native widgets.
    void placementDidChange(View& root);
    // Whether this view and its shown subviews leave the window's picture untouched, whatever this
    // view's own hidden flag: no own content, background, border or shadow, nothing animating.
    bool drawsNothing() const;
    void resizeSubviewsForBoundsChange(const Size& oldSize);
    void notifyDidMoveToWindow();
    void layoutSubtreeIfNeeded();
    LayoutEngine& layoutEngine();
    AffineTransform transformToSuperview() const;

    View* m_superview{nullptr};
    std::vector<std::unique_ptr<View>> m_subviews;
    std::vector<std::unique_ptr<LayoutGuide>> m_layoutGuides;
    std::vector<std::shared_ptr<LayoutConstraint>> m_constraints;

    Rect m_bounds;
    Point m_center;
    AffineTransform m_transform;
    Layer m_layer{*this};
    double m_alpha{1.0};
    bool m_hidden{false};
    bool m_drawsAboveNativeContent{false};
    bool m_nativeContentHidden{false};
    bool m_userInteractionEnabled{true};
    bool m_autoresizesSubviews{true};
    bool m_translatesAutoresizingMask{true};
    bool m_needsLayout{true};
    bool m_constraintsNeedUpdate{true}; // on the root only
    std::optional<Color> m_tintColor;
    ContentMode m_contentMode{ContentMode::ScaleToFill};
    AutoresizingMask m_autoresizingMask{AutoresizingMask::None};
    LayoutPriority m_huggingPriority[2]{LayoutPriorityDefaultLow, LayoutPriorityDefaultLow};
    LayoutPriority m_compressionPriority[2]{LayoutPriorityDefaultHigh, LayoutPriorityDefaultHigh};
    EdgeInsets m_layoutMargins{8, 8, 8, 8};
    int m_tag{0};
    std::string m_accessibilityLabel;
    std::map<std::string, std::any, std::less<>> m_attachedObjects;
    LayoutGuide* m_safeAreaLayoutGuide{nullptr};
    // On the root only: the view with keyboard focus.
    WeakPtr<View> m_firstResponder;
    // Only the root of a tree with constraints has one.
    std::unique_ptr<LayoutEngine> m_layoutEngine;
};

} // namespace platform
