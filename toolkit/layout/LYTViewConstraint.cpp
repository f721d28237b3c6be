/*
 * Builds one platform layout constraint from a first view attribute plus a relation, optional
 * partner, multiplier, constant, priority and key, and keeps that constraint in step with this
 * object. The fluent setters only store values and return this object, except that a list partner
 * or a further attribute asks the delegate to replace or extend this constraint in its list.
 * install() resolves the partner (a position with none relates to the superview), creates the
 * LYTLayoutConstraint, picks the view to hold it, then either retargets a matching existing
 * constraint's constant or adds the new one. On success it records this object in the first view's
 * installed set. The platform constraint is only held weakly, so the view holding it decides its
 * lifetime, and uninstall() deactivates it and drops the record.
 */
#include "toolkit/layout/LYTViewConstraint.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"
#include "toolkit/layout/LYTCompositeConstraint.h"
#include "toolkit/layout/LYTConstraintDelegate.h"
#include "toolkit/layout/LYTLayoutConstraint.h"
#include "toolkit/layout/LYTViewState.h"

#include <iostream>

namespace toolkit {

using platform::LayoutAttribute;

// The other fields keep the header defaults: Equal relation, multiplier 1, constant 0 and required
// priority.
LYTViewConstraint::LYTViewConstraint(const LYTViewAttribute& firstViewAttribute)
    : m_firstViewAttribute(firstViewAttribute)
{
    MAIN_THREAD_ONLY();
}

std::shared_ptr<LYTViewConstraint> LYTViewConstraint::copy() const
{
    MAIN_THREAD_ONLY();
    auto copied = std::make_shared<LYTViewConstraint>(m_firstViewAttribute);
    copied->m_layoutConstant = m_layoutConstant;
    copied->m_layoutRelation = m_layoutRelation;
    copied->m_layoutPriority = m_layoutPriority;
    copied->m_layoutMultiplier = m_layoutMultiplier;
    // Carrying the delegate lets each copy made for a list partner ask the same owner for later
    // list or attribute changes.
    if (auto owner = delegate())
        copied->setDelegate(owner);
    return copied;
}

std::vector<std::shared_ptr<LYTViewConstraint>>
LYTViewConstraint::installedConstraintsForView(platform::View& view)
{
    MAIN_THREAD_ONLY();
    // Returns the vector by value, so the caller gets a snapshot that later installs or uninstalls
    // do not change.
    return lyt_installedConstraints(view).members();
}

void LYTViewConstraint::setSecondViewAttribute(const LYTValue& value)
{
    MAIN_THREAD_ONLY();
    // A boxed value is checked first, so it only moves the constant. A bare view takes the same
    // attribute as the first, so left().equalTo(other) relates to other's Left.
    if (value.isBoxedValue())
        setLayoutConstantWithValue(value);
    else if (platform::View* view = value.view())
        m_secondViewAttribute = LYTViewAttribute(*view, m_firstViewAttribute.layoutAttribute());
    else if (const LYTViewAttribute* attribute = value.viewAttribute())
        m_secondViewAttribute = *attribute;
}

void LYTViewConstraint::setLayoutConstant(double constant)
{
    MAIN_THREAD_ONLY();
    m_layoutConstant = constant;
    // Before installing there is no live constraint, so the value is only stored and used by
    // install(). A refused change is logged, and the stored constant keeps the new value anyway.
    if (auto live = layoutConstraint()) {
        if (auto result = live->setConstant(constant); result.isError())
            std::cerr << "LYTViewConstraint: the constant " << constant
                      << " is refused: " << result.error().localizedDescription() << std::endl;
    }
}

bool LYTViewConstraint::isActive() const
{
    MAIN_THREAD_ONLY();
    auto live = layoutConstraint();
    // With no live constraint this answers true, so a constraint that was never installed, or
    // whose platform constraint was released, counts as active. That is why hasBeenInstalled()
    // also requires a live constraint.
    return !live || live->isActive();
}

bool LYTViewConstraint::hasBeenInstalled() const
{
    MAIN_THREAD_ONLY();
    // After a deactivation while something still holds the platform constraint, the constraint is
    // live but inactive, so this is false. Once it is released there is nothing live, so this is
    // also false.
    return layoutConstraint() && isActive();
}

LYTConstraint& LYTViewConstraint::multipliedBy(double multiplier)
{
    MAIN_THREAD_ONLY();
    m_layoutMultiplier = multiplier;
    return *this;
}

LYTConstraint& LYTViewConstraint::dividedBy(double divider)
{
    MAIN_THREAD_ONLY();
    // A divider of 0 gives an infinite multiplier, which installing refuses with a log line.
    m_layoutMultiplier = 1.0 / divider;
    return *this;
}

LYTConstraint& LYTViewConstraint::priority(platform::LayoutPriority priority)
{
    MAIN_THREAD_ONLY();
    m_layoutPriority = priority;
    return *this;
}

LYTConstraint& LYTViewConstraint::equalToWithRelation(const LYTValue& value,
                                                      platform::LayoutRelation relation)
{
    MAIN_THREAD_ONLY();
    // For a single partner the relation is stored even when the value is boxed and only changes
    // the constant.
    if (!value.isList()) {
        m_layoutRelation = relation;
        setSecondViewAttribute(value);
        return *this;
    }
    // The group takes this constraint's place in its owner's list; without an owner nobody would
    // keep the group, so the list is refused.
    auto owner = delegate();
    if (!owner) {
        std::cerr << "LYTViewConstraint: a relation to a list needs a constraint made by a maker; ignored"
                  << std::endl;
        return *this;
    }
    // Replacing this constraint in the owner's list may drop its last owner, so it is kept alive
    // until this method returns.
    auto keepAlive = shared_from_this();
    std::vector<std::shared_ptr<LYTConstraint>> children;
    // Each element gets its own copy with the same first attribute. For example,
    // left().equalTo({a, b}) yields Left-to-a.Left and Left-to-b.Left, grouped together.
    for (const LYTValue& element : value.list()) {
        auto child = copy();
        child->m_layoutRelation = relation;
        child->setSecondViewAttribute(element);
        children.push_back(std::move(child));
    }
    auto group = LYTCompositeConstraint::create(std::move(children));
    group->setDelegate(owner);
    // From here the owner keeps the group in place of this constraint, and the caller chains
    // further calls on the group.
    owner->constraintShouldBeReplacedWithConstraint(*this, group);
    return *group;
}

LYTConstraint& LYTViewConstraint::addConstraintWithLayoutAttribute(LayoutAttribute attribute)
{
    MAIN_THREAD_ONLY();
    auto owner = delegate();
    if (!owner) {
        std::cerr << "LYTViewConstraint: a further attribute needs a constraint made by a maker; ignored"
                  << std::endl;
        return *this;
    }
    // The owner may replace this constraint in its list, which could release it before the
    // reference below is taken.
    auto keepAlive = shared_from_this();
    auto added = owner->constraintAddConstraintWithLayoutAttribute(this, attribute);
    // If the owner makes nothing, chaining continues on this constraint.
    return added ? *added : *this;
}

LYTConstraint& LYTViewConstraint::key(const std::string& key)
{
    MAIN_THREAD_ONLY();
    m_key = key;
    return *this;
}

void LYTViewConstraint::setInsets(const platform::EdgeInsets& insets)
{
    MAIN_THREAD_ONLY();
    // The right and bottom constants are negated so a positive inset pulls those edges inward. For
    // insets {1, 2, 3, 4} (top, left, bottom, right), left gets 2, right -4, top 1 and bottom -3.
    // Sizes, centres and margin attributes are left unchanged.
    switch (m_firstViewAttribute.layoutAttribute()) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading:
        setLayoutConstant(insets.left);
        break;
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
        setLayoutConstant(-insets.right);
        break;
    case LayoutAttribute::Top:
        setLayoutConstant(insets.top);
        break;
    case LayoutAttribute::Bottom:
        setLayoutConstant(-insets.bottom);
        break;
    default:
        break;
    }
}

void LYTViewConstraint::setInset(double inset)
{
    MAIN_THREAD_ONLY();
    // All four sides are equal, so whichever edge the first attribute names gets the inset,
    // negated for right and bottom.
    setInsets({inset, inset, inset, inset});
}

void LYTViewConstraint::setOffset(double offset)
{
    MAIN_THREAD_ONLY();
    setLayoutConstant(offset);
}

void LYTViewConstraint::setSizeOffset(const platform::Size& size)
{
    MAIN_THREAD_ONLY();
    // Only width and height take a part of the size; any other attribute ignores it.
    if (m_firstViewAttribute.layoutAttribute() == LayoutAttribute::Width)
        setLayoutConstant(size.width);
    else if (m_firstViewAttribute.layoutAttribute() == LayoutAttribute::Height)
        setLayoutConstant(size.height);
}

void LYTViewConstraint::setCenterOffset(const platform::Point& point)
{
    MAIN_THREAD_ONLY();
    // Only the two centre attributes take a coordinate; any other attribute ignores it.
    if (m_firstViewAttribute.layoutAttribute() == LayoutAttribute::CenterX)
        setLayoutConstant(point.x);
    else if (m_firstViewAttribute.layoutAttribute() == LayoutAttribute::CenterY)
        setLayoutConstant(point.y);
}

// A refusal only logs. Neither the installed set nor the weak platform constraint is touched, so
// the constraint stays uninstalled.
void LYTViewConstraint::refuseInstall(const std::string& reason) const
{
    std::cerr << "LYTViewConstraint: not installed: " << reason << std::endl;
}

void LYTViewConstraint::install()
{
    MAIN_THREAD_ONLY();
    // Activating an already live, active constraint does nothing, so repeated calls never add
    // duplicates.
    if (hasBeenInstalled())
        return;
    platform::View* firstView = m_firstViewAttribute.view();
    platform::LayoutItem* firstItem = m_firstViewAttribute.item();
    // When the first attribute no longer resolves to a view and item, nothing is made.
    if (!firstView || !firstItem)
        return refuseInstall("its view is gone");

    // The installed set stores the derived type, while shared_from_this yields the base one.
    auto self = std::static_pointer_cast<LYTViewConstraint>(shared_from_this());
    // The earlier platform constraint keeps its first item, partner and view, so only activation
    // and the record are restored.
    if (auto earlier = layoutConstraint()) {
        // Deactivated, but something still holds it: the same platform constraint comes back.
        if (auto result = earlier->setActive(true); result.isError())
            return refuseInstall(result.error().localizedDescription());
        m_installedView = platform::WeakPtr<platform::View>(earlier->installedView());
        lyt_installedConstraints(*firstView).insert(self);
        return;
    }

    LayoutAttribute firstAttribute = m_firstViewAttribute.layoutAttribute();
    platform::LayoutItem* secondItem = nullptr;
    LayoutAttribute secondAttribute = LayoutAttribute::NotAnAttribute;
    platform::View* secondView = nullptr;
    // An explicit partner must still resolve both to a layout item and to a view, which is used to
    // find the common superview.
    if (m_secondViewAttribute) {
        secondItem = m_secondViewAttribute->item();
        secondAttribute = m_secondViewAttribute->layoutAttribute();
        secondView = m_secondViewAttribute->view();
        if (!secondItem || !secondView)
            return refuseInstall("the view it relates to is gone");
    }
    // A position with no partner is relative to the same edge of the superview; a size with none
    // stays a constant.
    if (!m_firstViewAttribute.isSizeAttribute() && !m_secondViewAttribute) {
        // For example, make.top() on a subview of root relates to root's Top.
        secondItem = firstView->superview();
        secondAttribute = firstAttribute;
        if (!secondItem)
            return refuseInstall("a " + std::string(platform::layoutAttributeName(firstAttribute)) +
                                 " without a partner needs a superview");
    }

    // Creation can fail, for instance on a non-finite multiplier from dividedBy(0) or NaN. In that
    // case the refusal text comes from the platform error.
    auto made = platform::LayoutConstraint::create<LYTLayoutConstraint>(
        *firstItem, firstAttribute, m_layoutRelation, secondItem, secondAttribute, m_layoutMultiplier,
        m_layoutConstant);
    if (made.isError())
        return refuseInstall(made.error().localizedDescription());
    std::shared_ptr<LYTLayoutConstraint> constraint = made.value();
    // The priority is set after creation but before the constraint is added to any view.
    if (auto result = constraint->setPriority(m_layoutPriority); result.isError())
        return refuseInstall(result.error().localizedDescription());
    // The key is copied onto the platform constraint so its description can name it.
    constraint->lyt_setKey(m_key);

    // With a partner, the constraint goes on the nearest common ancestor (view and other give
    // root). A size without a partner goes on the view itself, and a position without one goes on
    // the superview.
    platform::View* target = nullptr;
    if (secondView)
        target = lyt_closestCommonSuperview(*firstView, secondView);
    else if (m_firstViewAttribute.isSizeAttribute())
        target = firstView;
    else
        target = firstView->superview();
    if (!target)
        return refuseInstall("its views share no superview: " + constraint->description());
    // This is recorded before the update search, because layoutConstraintSimilarTo() looks only on
    // this view.
    m_installedView = platform::WeakPtr<platform::View>(target);

    // On an update, a match that differs only in constant gets the new constant and becomes this
    // object's live constraint. The freshly made one is dropped, and this object is not added to
    // the installed set.
    if (updateExisting()) {
        if (auto existing = layoutConstraintSimilarTo(*constraint)) {
            if (auto result = existing->setConstant(constraint->constant()); result.isError())
                return refuseInstall(result.error().localizedDescription());
            m_layoutConstraint = existing;
            return;
        }
    }
    // If adding fails, nothing is recorded and the weak pointer stays empty.
    if (auto result = target->addConstraint(constraint); result.isError())
        return refuseInstall(result.error().localizedDescription());
    m_layoutConstraint = constraint;
    // The installed set keeps this object alive, while the view's constraint list keeps the
    // platform constraint alive.
    lyt_installedConstraints(*firstView).insert(self);
}

std::shared_ptr<LYTLayoutConstraint>
LYTViewConstraint::layoutConstraintSimilarTo(const LYTLayoutConstraint& model) const
{
    MAIN_THREAD_ONLY();
    // Without an installed view there is nothing to match.
    platform::View* view = m_installedView.get();
    if (!view)
        return nullptr;
    auto& installed = view->constraints();
    // Walking backwards means the most recently added match wins when several compare equal.
    for (auto it = installed.rbegin(); it != installed.rend(); ++it) {
        // Platform constraints not made by the language fail this cast and are never adopted by an
        // update.
        auto candidate = std::dynamic_pointer_cast<LYTLayoutConstraint>(*it);
        if (!candidate)
            continue;
        // Items are compared by identity and the constant is left out, so an update can only
        // change the constant.
        if (candidate->firstItem() == model.firstItem() && candidate->secondItem() == model.secondItem() &&
            candidate->firstAttribute() == model.firstAttribute() &&
            candidate->secondAttribute() == model.secondAttribute() &&
            candidate->relation() == model.relation() && candidate->multiplier() == model.multiplier() &&
            candidate->priority() == model.priority())
            return candidate;
    }
    return nullptr;
}

void LYTViewConstraint::uninstall()
{
    MAIN_THREAD_ONLY();
    // The installed set may be the last owner.
    auto keepAlive = shared_from_this();
    // The constraint is deactivated rather than discarded, so whoever still holds it lets
    // install() reuse it.
    if (auto live = layoutConstraint())
        MUST(live->setActive(false));
    // The record is removed by identity. If the first view is gone, its attached set went with it.
    if (platform::View* firstView = m_firstViewAttribute.view())
        lyt_installedConstraints(*firstView).remove(*this);
}

} // namespace toolkit
