/*
 * Implements the view tree. Each view owns its subviews through unique_ptrs and points back to its
 * superview, while the root holds the state shared by the tree: the layout engine, the first
 * responder and the pending-solve and layout flags. Geometry is stored as center, bounds and
 * transform, and the frame is derived from them; changing any of these reports an invalidation to
 * the root, and for views the solver knows, asks for a new solve. layoutIfNeeded solves at the
 * root, then runs layoutSubviews from the top, turning solved rectangles in root coordinates into
 * each subview's center and bounds. Hit testing, coordinate conversion, focus and touch forwarding
 * walk the same superview chain.
 */
#include "platform/ui/View.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/DrawingTime.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Layout passes that keep changing constraints (a layoutSubviews that edits a constant every time)
// stop after this many rounds instead of spinning.
constexpr int MaximumLayoutRounds = 8;

// Every view error carries the "platform.View" domain; this file uses codes 1 to 4.
Error viewError(int64_t code, std::string description)
{
    return Error("platform.View", code, std::move(description));
}

// True when either item's view lies inside the subtree, the subtree's root included; an item whose
// viewForLayout is null does not count.
bool constraintRefersToSubtree(const LayoutConstraint& constraint, const View& subtree)
{
    for (LayoutItem* item : {constraint.firstItem(), constraint.secondItem()}) {
        if (!item)
            continue;
        const View* view = item->viewForLayout();
        if (view && view->isDescendantOfView(subtree))
            return true;
    }
    return false;
}

// Splits a change of the superview's length among the flexible parts of one axis, in proportion to
// their current lengths (evenly when they are all zero), as autoresizing does.
void distribute(double delta, double& leading, double& length, double& trailing, bool flexibleLeading,
                bool flexibleLength, bool flexibleTrailing)
{
    // Example: delta 30, with leading 10 and length 50 flexible and trailing fixed, gives a total
    // of 60, so leading gains 5 and length 25. If both were 0, each would gain 15.
    double* parts[] = {&leading, &length, &trailing};
    bool flexible[] = {flexibleLeading, flexibleLength, flexibleTrailing};
    double total = 0;
    int count = 0;
    for (int index = 0; index < 3; ++index) {
        if (!flexible[index])
            continue;
        // Negative parts count as zero, both in the total and in their own share.
        total += std::max(0.0, *parts[index]);
        ++count;
    }
    if (count == 0)
        return;
    for (int index = 0; index < 3; ++index) {
        if (!flexible[index])
            continue;
        double share = total > 0 ? std::max(0.0, *parts[index]) / total : 1.0 / count;
        *parts[index] += delta * share;
    }
}

} // namespace

View::View() = default;

View::View(const Rect& frame)
{
    setFrame(frame);
}

View::~View()
{
    // Subviews go first (and tell no one), so no subview outlives the view it refers to as superview.
    for (auto& subview : m_subviews)
        subview->m_superview = nullptr;
    m_subviews.clear();
    // Constraints installed here may still be held elsewhere through shared_ptrs; clearing the
    // weak link stops them pointing at this view.
    for (auto& constraint : m_constraints)
        constraint->m_installedView.clear();
}

// Geometry.

Rect View::frame() const
{
    // The bounds size centred on m_center after the transform. Bounds 100×40 with center (60, 30)
    // and no transform give the frame (10, 10, 100, 40).
    Rect centred(-m_bounds.size.width / 2, -m_bounds.size.height / 2, m_bounds.size.width,
                 m_bounds.size.height);
    if (!m_transform.isIdentity())
        centred = m_transform.apply(centred);
    return centred.offsetBy(m_center.x, m_center.y);
}

void View::setFrame(const Rect& frame)
{
    MAIN_THREAD_ONLY();
    // A non-finite frame is ignored without notice.
    if (!frame.isFinite())
        return;
    Size size = frame.size;
    if (!m_transform.isIdentity()) {
        // Only meaningful for scales and quarter turns, where the inverse maps the box exactly.
        Size untransformed = m_transform.inverted().apply(size);
        // The absolute values keep the size positive when the inverse flips an axis.
        size = {std::abs(untransformed.width), std::abs(untransformed.height)};
    }
    // The center goes first, so the bounds change below reports geometry that already has the new
    // position.
    setCenter(frame.center());
    // The frame's own rules, not a subclass's rules for bounds, decide here.
    View::setBounds({m_bounds.origin, size});
}

void View::setBounds(const Rect& bounds)
{
    MAIN_THREAD_ONLY();
    // Bounds that are non-finite or unchanged cause no work and no notifications.
    if (!bounds.isFinite() || bounds == m_bounds)
        return;
    Size oldSize = m_bounds.size;
    Point oldOrigin = m_bounds.origin;
    m_bounds = bounds;
    // A size change first lets autoresizing move the subviews, measured against oldSize, then
    // marks layout. An origin change alone matters only when there are subviews, whose drawn
    // positions it shifts.
    if (oldSize != bounds.size) {
        if (m_autoresizesSubviews)
            resizeSubviewsForBoundsChange(oldSize);
        setNeedsLayout();
    }
    if (oldOrigin != bounds.origin && !m_subviews.empty())
        setNeedsLayout();
    placementDidChange(rootView());
    geometryDidChange();
}

void View::setCenter(const Point& center)
{
    MAIN_THREAD_ONLY();
    if (!center.isFinite() || center == m_center)
        return;
    m_center = center;
    placementDidChange(rootView());
    geometryDidChange();
}

void View::setTransform(const AffineTransform& transform)
{
    MAIN_THREAD_ONLY();
    if (!transform.isFinite() || transform == m_transform)
        return;
    m_transform = transform;
    placementDidChange(rootView());
}

AffineTransform View::transformToSuperview() const
{
    // Moves the bounds centre to the origin, applies the transform, then moves to m_center. Bounds
    // (0, 0, 100, 40), center (60, 30) and identity map (0, 0) to (-50, -20), then to (10, 10).
    Point boundsCenter = m_bounds.center();
    return AffineTransform::translation(-boundsCenter.x, -boundsCenter.y)
        .concatenating(m_transform)
        .concatenating(AffineTransform::translation(m_center.x, m_center.y));
}

void View::resizeSubviewsForBoundsChange(const Size& oldSize)
{
    // Margins are measured against the old size, then grown or shrunk by the change. Subviews
    // without a mask keep their frames.
    double deltaWidth = m_bounds.size.width - oldSize.width;
    double deltaHeight = m_bounds.size.height - oldSize.height;
    for (auto& subview : m_subviews) {
        AutoresizingMask mask = subview->m_autoresizingMask;
        if (mask == AutoresizingMask::None)
            continue;
        Rect frame = subview->frame();
        double left = frame.x();
        double width = frame.width();
        double right = oldSize.width - frame.x() - frame.width();
        distribute(deltaWidth, left, width, right, hasFlag(mask, AutoresizingMask::FlexibleLeftMargin),
                   hasFlag(mask, AutoresizingMask::FlexibleWidth),
                   hasFlag(mask, AutoresizingMask::FlexibleRightMargin));
        double top = frame.y();
        double height = frame.height();
        double bottom = oldSize.height - frame.y() - frame.height();
        distribute(deltaHeight, top, height, bottom, hasFlag(mask, AutoresizingMask::FlexibleTopMargin),
                   hasFlag(mask, AutoresizingMask::FlexibleHeight),
                   hasFlag(mask, AutoresizingMask::FlexibleBottomMargin));
        // Width and height are clamped at 0, so a large shrink cannot produce a negative size.
        subview->setFrame({left, top, std::max(0.0, width), std::max(0.0, height)});
    }
}

// Tree.

std::vector<View*> View::subviews() const
{
    std::vector<View*> result;
    result.reserve(m_subviews.size());
    for (auto& subview : m_subviews)
        result.push_back(subview.get());
    return result;
}

void View::insertSubviewAt(std::unique_ptr<View> view, size_t index)
{
    MAIN_THREAD_ONLY();
    if (!view)
        return;
    if (view->m_superview) {
        // A unique_ptr to a view that already is a subview means two owners (a programming
        // error): the tree keeps the view and this pointer lets go, so it is never freed twice.
        (void)view.release();
        return;
    }
    View& added = *view;
    // The old window is read before the move, so didMoveToWindow goes out only when the window
    // actually changes; a move between two views of the same window sends none.
    View* oldWindow = added.window();
    added.willMoveToSuperview(this);
    added.m_superview = this;
    // Only a root keeps a layout engine; the new root rebuilds with this subtree in it.
    added.m_layoutEngine.reset();
    // An index past the end appends, putting the view in front.
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_subviews.size())),
                      std::move(view));
    added.didMoveToSuperview();
    didAddSubview(added);
    if (added.window() != oldWindow)
        added.notifyDidMoveToWindow();
    // Both the new subview and this view are marked for layout, and the root is marked for a new
    // solve, since the subtree may bring constraints.
    added.setNeedsLayout();
    setNeedsLayout();
    setNeedsConstraintUpdate();
    added.placementDidChange(rootView());
}

// Re-parents a view already in a tree by taking its unique_ptr from the old superview. Error 1
// stops a cycle: if this view were a descendant of `existing`, the tree would loop.
ErrorOr<void> View::addSubview(View& existing)
{
    MAIN_THREAD_ONLY();
    if (&existing == this || isDescendantOfView(existing))
        return viewError(1, "a view cannot become a subview of itself or of its own descendant");
    if (existing.m_superview == this) {
        bringSubviewToFront(existing);
        return {};
    }
    if (!existing.m_superview)
        return viewError(2, "a view in no tree has no owner to take it from; add it with its unique_ptr");
    // removeFromSuperview does the full removal (stale constraints, focus, window notifications)
    // before the view is appended here.
    insertSubviewAt(existing.removeFromSuperview(), m_subviews.size());
    return {};
}

void View::bringSubviewToFront(View& subview)
{
    MAIN_THREAD_ONLY();
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(),
                              [&](auto& child) { return child.get() == &subview; });
    if (found == m_subviews.end())
        return;
    // Moves the subview to the end, where it is drawn last and found first by hitTest's reverse
    // walk.
    std::rotate(found, found + 1, m_subviews.end());
    subview.placementDidChange(rootView());
}

void View::sendSubviewToBack(View& subview)
{
    MAIN_THREAD_ONLY();
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(),
                              [&](auto& child) { return child.get() == &subview; });
    if (found == m_subviews.end())
        return;
    // Moves the subview to the start, behind its siblings.
    std::rotate(m_subviews.begin(), found, found + 1);
    subview.placementDidChange(rootView());
}

std::unique_ptr<View> View::removeFromSuperview()
{
    MAIN_THREAD_ONLY();
    View* superview = m_superview;
    // A view with no superview returns null, and nothing changes.
    if (!superview)
        return nullptr;
    View* oldWindow = window();

    // Constraints held above this view that name something inside it can no longer be satisfied
    // once the subtree leaves: they go, as the platform removes them.
    for (View* ancestor = superview; ancestor; ancestor = ancestor->m_superview) {
        std::vector<std::shared_ptr<LayoutConstraint>> stale;
        for (auto& constraint : ancestor->m_constraints) {
            if (constraintRefersToSubtree(*constraint, *this))
                stale.push_back(constraint);
        }
        // Removal is done after the scan because removeConstraints erases from the very list being
        // scanned.
        ancestor->removeConstraints(stale);
    }

    // Focus cannot stay behind in a tree the view has left; it is not asked.
    if (View* focused = superview->currentFirstResponder(); focused && focused->isDescendantOfView(*this)) {
        // Focus is cleared directly, skipping canResignFirstResponder, and the focused view is
        // told afterwards.
        superview->rootView().m_firstResponder.clear();
        focused->didResignFirstResponder();
    }
    superview->willRemoveSubview(*this);
    willMoveToSuperview(nullptr);
    // insertSubviewAt keeps every view with a superview inside that superview's list, so `found`
    // points at this view.
    auto found = std::find_if(superview->m_subviews.begin(), superview->m_subviews.end(),
                              [&](auto& child) { return child.get() == this; });
    std::unique_ptr<View> owned = std::move(*found);
    superview->m_subviews.erase(found);
    m_superview = nullptr;
    didMoveToSuperview();
    if (oldWindow)
        notifyDidMoveToWindow();
    superview->setNeedsLayout();
    superview->setNeedsConstraintUpdate();
    placementDidChange(superview->rootView());
    // The detached view is left needing layout for whenever it is laid out again.
    m_needsLayout = true;
    return owned;
}

bool View::isDescendantOfView(const View& view) const
{
    // A view counts as its own descendant.
    for (const View* current = this; current; current = current->m_superview) {
        if (current == &view)
            return true;
    }
    return false;
}

View* View::viewWithTag(int tag)
{
    // Depth-first, this view first, then subviews in order; the first match wins.
    if (m_tag == tag)
        return this;
    for (auto& subview : m_subviews) {
        if (View* found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

View& View::rootView()
{
    View* current = this;
    while (current->m_superview)
        current = current->m_superview;
    return *current;
}

View* View::window()
{
    View& root = rootView();
    return root.isWindow() ? &root : nullptr;
}

View* View::nearestCommonAncestor(View& other)
{
    // Returns the first view on other's chain (other included) that also contains this view; null
    // when the two are in different trees.
    for (View* candidate = &other; candidate; candidate = candidate->m_superview) {
        if (isDescendantOfView(*candidate))
            return candidate;
    }
    return nullptr;
}

void View::notifyDidMoveToWindow()
{
    didMoveToWindow();
    for (View* subview : subviews())
        subview->notifyDidMoveToWindow();
}

// Appearance.

void View::setAlpha(double alpha)
{
    MAIN_THREAD_ONLY();
    // A non-finite alpha becomes 1, and others are clamped: 1.5 becomes 1 and -0.2 becomes 0.
    alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    if (m_alpha == alpha)
        return;
    m_alpha = alpha;
    placementDidChange(rootView());
}

void View::setHidden(bool hidden)
{
    MAIN_THREAD_ONLY();
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    placementDidChange(rootView());
    didChangeHidden();
}

void View::setNativeContentHidden(bool hidden)
{
    MAIN_THREAD_ONLY();
    if (m_nativeContentHidden == hidden)
        return;
    m_nativeContentHidden = hidden;
    rootView().didInvalidateTree(Invalidation::Placement);
}

Color View::tintColor() const
{
    // The nearest view on the chain with its own tint decides; system blue applies when none has
    // one.
    for (const View* view = this; view; view = view->m_superview) {
        if (view->m_tintColor)
            return *view->m_tintColor;
    }
    return Color::systemBlueColor();
}

void View::setTintColor(std::optional<Color> color)
{
    MAIN_THREAD_ONLY();
    if (m_tintColor == color)
        return;
    m_tintColor = color;
    // Every view that inherits its tint from here hears of the change.
    auto notify = [](auto& self, View& view) -> void {
        view.tintColorDidChange();
        view.setNeedsDisplay();
        for (auto& subview : view.m_subviews) {
            // Subviews with their own tint stop the walk, since neither they nor their descendants
            // inherit from here.
            if (!subview->m_tintColor)
                self(self, *subview);
        }
    };
    notify(notify, *this);
}

void View::setContentMode(ContentMode mode)
{
    if (m_contentMode == mode)
        return;
    m_contentMode = mode;
    setNeedsDisplay();
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates)
{
    MAIN_THREAD_ONLY();
    if (m_translatesAutoresizingMask == translates)
        return;
    m_translatesAutoresizingMask = translates;
    setNeedsConstraintUpdate();
}

// Intrinsic size.

Size View::intrinsicContentSize() const
{
    return {ViewNoIntrinsicMetric, ViewNoIntrinsicMetric};
}

void View::invalidateIntrinsicContentSize()
{
    geometryDidChange();
}

Size View::sizeThatFits(const Size&) const
{
    // The default ignores the proposed size and answers the current bounds size.
    return m_bounds.size;
}

void View::sizeToFit()
{
    MAIN_THREAD_ONLY();
    // The frame's origin is kept, and only the size changes.
    Size size = sizeThatFits(m_bounds.size);
    Rect current = frame();
    setFrame({current.origin, size});
}

LayoutPriority View::contentHuggingPriority(LayoutAxis axis) const
{
    // Index 0 holds the horizontal axis and index 1 the vertical.
    return m_huggingPriority[axis == LayoutAxis::Vertical];
}

void View::setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis)
{
    if (!std::isfinite(priority))
        return;
    // Non-finite priorities are ignored; others are clamped to the range from 1 to required.
    m_huggingPriority[axis == LayoutAxis::Vertical] = std::clamp(priority, 1.0f, LayoutPriorityRequired);
    setNeedsConstraintUpdate();
}

LayoutPriority View::contentCompressionResistancePriority(LayoutAxis axis) const
{
    return m_compressionPriority[axis == LayoutAxis::Vertical];
}

void View::setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis)
{
    if (!std::isfinite(priority))
        return;
    m_compressionPriority[axis == LayoutAxis::Vertical] = std::clamp(priority, 1.0f, LayoutPriorityRequired);
    setNeedsConstraintUpdate();
}

void View::setLayoutMargins(const EdgeInsets& margins)
{
    if (!margins.isFinite() || m_layoutMargins == margins)
        return;
    m_layoutMargins = margins;
    setNeedsConstraintUpdate();
    setNeedsLayout();
}

// Constraints.

ErrorOr<void> View::addConstraint(std::shared_ptr<LayoutConstraint> constraint)
{
    MAIN_THREAD_ONLY();
    if (!constraint)
        return viewError(3, "no constraint to add");
    // Each named item must be a view inside this view's subtree; an item whose viewForLayout is
    // null also fails with error 4.
    for (LayoutItem* item : {constraint->firstItem(), constraint->secondItem()}) {
        if (!item)
            continue;
        View* itemView = item->viewForLayout();
        if (!itemView || !itemView->isDescendantOfView(*this))
            return viewError(4, "the constraint names an item outside the view it is added to: " +
                                    constraint->description());
    }
    // A constraint installed elsewhere is moved here; adding it again to the same view changes
    // nothing.
    if (View* previous = constraint->installedView()) {
        if (previous == this)
            return {};
        previous->removeConstraint(*constraint);
    }
    constraint->m_installedView = WeakPtr<View>(this);
    m_constraints.push_back(std::move(constraint));
    setNeedsConstraintUpdate();
    return {};
}

ErrorOr<void> View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    // TRY stops at the first failure, and the constraints added before it stay installed.
    for (auto& constraint : constraints)
        TRY(addConstraint(constraint));
    return {};
}

void View::removeConstraint(LayoutConstraint& constraint)
{
    MAIN_THREAD_ONLY();
    auto found = std::find_if(m_constraints.begin(), m_constraints.end(),
                              [&](auto& held) { return held.get() == &constraint; });
    if (found == m_constraints.end())
        return;
    // Keep the constraint alive until its state is updated; the view may have been its only owner.
    std::shared_ptr<LayoutConstraint> keep = *found;
    m_constraints.erase(found);
    keep->m_installedView.clear();
    setNeedsConstraintUpdate();
}

void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints) {
        if (constraint)
            removeConstraint(*constraint);
    }
}

LayoutGuide& View::addLayoutGuide(std::unique_ptr<LayoutGuide> guide)
{
    MAIN_THREAD_ONLY();
    LayoutGuide& added = *guide;
    // The guide records this view as owner, and the view keeps the guide alive until
    // removeLayoutGuide.
    added.m_owningView = this;
    m_layoutGuides.push_back(std::move(guide));
    return added;
}

LayoutGuide& View::safeAreaLayoutGuide()
{
    MAIN_THREAD_ONLY();
    // Created on first request, pinned by constraints to this view's top, left, width and height.
    if (m_safeAreaLayoutGuide)
        return *m_safeAreaLayoutGuide;
    LayoutGuide& guide = addLayoutGuide(std::make_unique<LayoutGuide>("safeAreaLayoutGuide"));
    m_safeAreaLayoutGuide = &guide;
    for (LayoutAttribute attribute :
         {LayoutAttribute::Top, LayoutAttribute::Left, LayoutAttribute::Width, LayoutAttribute::Height}) {
        // Both items are known to be valid here, so creating and adding cannot fail.
        MUST(addConstraint(
            MUST(LayoutConstraint::create(guide, attribute, LayoutRelation::Equal, this, attribute))));
    }
    return guide;
}

void View::removeLayoutGuide(LayoutGuide& guide)
{
    MAIN_THREAD_ONLY();
    // The safe-area pointer is cleared before the lookup, even when the guide is not held here.
    if (&guide == m_safeAreaLayoutGuide)
        m_safeAreaLayoutGuide = nullptr;
    auto found = std::find_if(m_layoutGuides.begin(), m_layoutGuides.end(),
                              [&](auto& held) { return held.get() == &guide; });
    if (found == m_layoutGuides.end())
        return;
    std::vector<std::shared_ptr<LayoutConstraint>> stale;
    // A constraint naming the guide can sit on this view or on any ancestor, so the whole chain is
    // searched.
    for (View* ancestor = this; ancestor; ancestor = ancestor->m_superview) {
        stale.clear();
        for (auto& constraint : ancestor->m_constraints) {
            if (constraint->firstItem() == &guide || constraint->secondItem() == &guide)
                stale.push_back(constraint);
        }
        ancestor->removeConstraints(stale);
    }
    // The guide is freed only after every constraint naming it is gone.
    m_layoutGuides.erase(found);
    setNeedsConstraintUpdate();
}

std::vector<LayoutGuide*> View::layoutGuides() const
{
    std::vector<LayoutGuide*> result;
    for (auto& guide : m_layoutGuides)
        result.push_back(guide.get());
    return result;
}

// Layout pass.

void View::setNeedsConstraintUpdate()
{
    View& root = rootView();
    // While the engine applies its results, the frames it sets would otherwise ask for the solve
    // that produced them.
    if (root.m_layoutEngine && root.m_layoutEngine->isApplying())
        return;
    root.m_constraintsNeedUpdate = true;
    root.m_needsLayout = true;
    root.didInvalidateTree(Invalidation::Placement);
}

// A frame the solver uses as a fixed input (or as an ancestor's offset) changed: solve again. Frames
// of views the solver does not know cost nothing.
void View::geometryDidChange()
{
    View& root = rootView();
    // Nothing happens without an engine, during applying, or for a view the engine does not hold.
    if (!root.m_layoutEngine || root.m_layoutEngine->isApplying() || !root.m_layoutEngine->contains(*this))
        return;
    root.m_constraintsNeedUpdate = true;
    root.m_needsLayout = true;
    root.didInvalidateTree(Invalidation::Placement);
}

void View::setNeedsLayout()
{
    MAIN_THREAD_ONLY();
    m_needsLayout = true;
    // A layout that moves what draws asks for its redraw; only content laid out in place needs one here.
    rootView().didInvalidateTree(drawsOwnContent() ? Invalidation::Redraw : Invalidation::Placement);
}

void View::layoutIfNeeded()
{
    MAIN_THREAD_ONLY();
    View& root = rootView();
    // At most 8 rounds: solve if asked, lay out, and stop once a round leaves no solve pending.
    // After the eighth round it returns with the flag still set.
    for (int round = 0; round < MaximumLayoutRounds; ++round) {
        if (root.m_constraintsNeedUpdate) {
            root.m_constraintsNeedUpdate = false;
            root.layoutEngine().solve();
        }
        // Start from the topmost ancestor that needs layout, so a superview places this view
        // before this view places its own subviews.
        View* start = this;
        for (View* ancestor = m_superview; ancestor; ancestor = ancestor->m_superview) {
            if (ancestor->m_needsLayout)
                start = ancestor;
        }
        start->layoutSubtreeIfNeeded();
        if (!root.m_constraintsNeedUpdate)
            return;
    }
}

void View::layoutSubtreeIfNeeded()
{
    // The flag is cleared before layoutSubviews, so a request made during it stays pending rather
    // than being lost.
    if (m_needsLayout) {
        m_needsLayout = false;
        layoutSubviews();
    }
    // subviews() returns a copy, so views added or removed during layout do not disturb this loop.
    for (View* subview : subviews())
        subview->layoutSubtreeIfNeeded();
}

void View::layoutSubviews()
{
    View& root = rootView();
    LayoutEngine* engine = root.m_layoutEngine.get();
    // Without an engine at the root nothing has been solved, and the subviews keep their frames.
    if (!engine)
        return;
    auto origin = engine->solvedRect(*this);
    // Uses the solved origin when the engine has one for this view; otherwise it converts the
    // bounds origin to root coordinates, and a root uses its own bounds origin.
    Point absolute = origin ? origin->origin : convertPointToView(m_bounds.origin, &root);
    if (&root == this)
        absolute = m_bounds.origin;
    // The solved frames are in the root's coordinates; this view's bounds start at `absolute`.
    engine->setApplying(true);
    for (auto& subview : m_subviews) {
        // Subviews placed by their autoresizing mask keep the frames autoresizing gave them.
        if (subview->m_translatesAutoresizingMask)
            continue;
        auto solved = engine->solvedRect(*subview);
        if (!solved)
            continue;
        // A subview solved at (30, 50) in root coordinates, under bounds that start at (20, 40)
        // with bounds origin (0, 0), gets the top-left (10, 10).
        double x = solved->x() - absolute.x + m_bounds.origin.x;
        double y = solved->y() - absolute.y + m_bounds.origin.y;
        subview->setCenter({x + solved->width() / 2, y + solved->height() / 2});
        subview->setBounds({subview->m_bounds.origin, solved->size});
    }
    for (auto& guide : m_layoutGuides) {
        if (auto solved = engine->solvedRect(*guide))
            guide->m_layoutFrame =
                solved->offsetBy(m_bounds.origin.x - absolute.x, m_bounds.origin.y - absolute.y);
    }
    engine->setApplying(false);
}

LayoutEngine& View::layoutEngine()
{
    if (!m_layoutEngine)
        m_layoutEngine = std::make_unique<LayoutEngine>(*this);
    return *m_layoutEngine;
}

Size View::systemLayoutSizeFittingSize(const Size& target)
{
    MAIN_THREAD_ONLY();
    // Measure on a separate engine rooted here, so the tree this view sits in is not disturbed.
    LayoutEngine engine(*this);
    engine.solve(target);
    auto solved = engine.solvedRect(*this);
    // Falls back to the current size when the solve gives this view no rectangle.
    return solved ? solved->size : m_bounds.size;
}

// Drawing.

void View::setNeedsDisplay()
{
    rootView().didInvalidateTree(Invalidation::Redraw);
}

void View::placementDidChange(View& root)
{
    // A view that draws nothing only needs its placement updated; any other view needs a redraw.
    root.didInvalidateTree(drawsNothing() ? Invalidation::Placement : Invalidation::Redraw);
}

bool View::drawsNothing() const
{
    const auto& background = m_layer.backgroundColor();
    // Own content, a visible background, a border, a shadow or a running animation all count as
    // drawing.
    if (drawsOwnContent() || (background && !background->isClear()) || m_layer.borderWidth() > 0 ||
        m_layer.hasShadow() || m_layer.hasAnimations())
        return false;
    // Hidden subviews count as drawing nothing; the others are checked recursively.
    return std::ranges::all_of(
        m_subviews, [](const auto& subview) { return subview->m_hidden || subview->drawsNothing(); });
}

void View::drawRect(const Rect&, GraphicsContext&) {}

// Hit testing and conversion.

View* View::hitTest(const Point& point)
{
    // A hidden, non-interactive or nearly transparent view hides itself and all its subviews from
    // hits.
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01)
        return nullptr;
    if (!pointInside(point))
        return nullptr;
    // Walks from the last subview, so the frontmost one that takes the point wins.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View& subview = **it;
        // The point is moved into the subview's bounds coordinates through the inverse of its
        // to-superview transform.
        Point local = subview.transformToSuperview().inverted().apply(point);
        if (View* hit = subview.hitTest(local))
            return hit;
    }
    return this;
}

bool View::pointInside(const Point& point) const
{
    return m_bounds.contains(point);
}

namespace {

// The final values (the model's), or those running animations draw now.
enum class Values { Final, Drawn };

AffineTransform transformToRoot(const View* view, Values values = Values::Final)
{
    // Drawn values use each animating layer's presentation at the current drawing time instead of
    // the model values.
    int64_t now = values == Values::Drawn ? drawingTimeMilliseconds() : 0;
    AffineTransform result;
    // Composes each view's to-superview transform up to, but not including, the root; a null view
    // or the root gives the identity.
    for (; view && view->superview(); view = view->superview()) {
        Point center = view->center();
        Rect bounds = view->bounds();
        AffineTransform transform = view->transform();
        if (values == Values::Drawn && view->layer().hasAnimations()) {
            LayerPresentation presented = view->layer().presentationAt(now);
            center = presented.center;
            bounds = presented.bounds;
            transform = presented.transform;
        }
        Point boundsCenter = bounds.center();
        AffineTransform toSuperview = AffineTransform::translation(-boundsCenter.x, -boundsCenter.y)
                                          .concatenating(transform)
                                          .concatenating(AffineTransform::translation(center.x, center.y));
        // Inner views' transforms are applied first, then their ancestors'.
        result = result.concatenating(toSuperview);
    }
    return result;
}

} // namespace

Point View::convertPointToView(const Point& point, const View* destination) const
{
    // Goes through root coordinates; a null destination stands for the root itself.
    Point inRoot = transformToRoot(this).apply(point);
    return transformToRoot(destination).inverted().apply(inRoot);
}

Point View::convertPointFromView(const Point& point, const View* source) const
{
    Point inRoot = transformToRoot(source).apply(point);
    return transformToRoot(this).inverted().apply(inRoot);
}

Rect View::convertRectToView(const Rect& rect, const View* destination) const
{
    // Composes this view's path to the root with the inverse of the destination's, so the
    // rectangle goes through one transform.
    AffineTransform transform = transformToRoot(this).concatenating(transformToRoot(destination).inverted());
    return transform.apply(rect);
}

Rect View::convertRectToViewAsDrawn(const Rect& rect, const View* destination) const
{
    AffineTransform transform = transformToRoot(this, Values::Drawn)
                                    .concatenating(transformToRoot(destination, Values::Drawn).inverted());
    return transform.apply(rect);
}

Rect View::convertRectFromView(const Rect& rect, const View* source) const
{
    AffineTransform transform = transformToRoot(source).concatenating(transformToRoot(this).inverted());
    return transform.apply(rect);
}

// Keyboard focus.

View* View::currentFirstResponder()
{
    return rootView().m_firstResponder.get();
}

bool View::isFirstResponder() const
{
    return const_cast<View*>(this)->currentFirstResponder() == this;
}

bool View::becomeFirstResponder()
{
    MAIN_THREAD_ONLY();
    // Asking again while already first responder succeeds without notifications.
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || m_hidden)
        return false;
    // The current holder must resign first; if it refuses, focus stays where it was.
    if (View* current = currentFirstResponder(); current && !current->resignFirstResponder())
        return false;
    // Focus is stored weakly at the root, so a destroyed responder leaves no dangling pointer.
    rootView().m_firstResponder = WeakPtr<View>(this);
    didBecomeFirstResponder();
    return true;
}

bool View::resignFirstResponder()
{
    MAIN_THREAD_ONLY();
    // Resigning while not first responder succeeds without doing anything.
    if (!isFirstResponder())
        return true;
    if (!canResignFirstResponder())
        return false;
    rootView().m_firstResponder.clear();
    didResignFirstResponder();
    return true;
}

// Touches.

void View::touchesBegan(const std::vector<Touch*>& touches)
{
    // Unhandled touches are passed up the superview chain; at the root they stop.
    if (m_superview)
        m_superview->touchesBegan(touches);
}

void View::touchesMoved(const std::vector<Touch*>& touches)
{
    if (m_superview)
        m_superview->touchesMoved(touches);
}

void View::touchesEnded(const std::vector<Touch*>& touches)
{
    if (m_superview)
        m_superview->touchesEnded(touches);
}

void View::touchesCancelled(const std::vector<Touch*>& touches)
{
    if (m_superview)
        m_superview->touchesCancelled(touches);
}

} // namespace platform
