/*
 * Implements the group constraint. create makes the group each child's delegate, and after that
 * every chain call walks a snapshot of the children and repeats itself on each. A further
 * attribute is made by the group's own delegate and adopted as a new last child. A child asking to
 * be replaced is swapped in its slot, so order and indexed keys hold. Groups must come from
 * create, since delegate wiring needs shared ownership.
 */
#include "toolkit/layout/LYTCompositeConstraint.h"

#include "platform/runloop/MainThread.h"

#include <algorithm>

namespace toolkit {

LYTCompositeConstraint::LYTCompositeConstraint(std::vector<std::shared_ptr<LYTConstraint>> children)
    : m_childConstraints(std::move(children))
{
}

std::shared_ptr<LYTCompositeConstraint>
LYTCompositeConstraint::create(std::vector<std::shared_ptr<LYTConstraint>> children)
{
    MAIN_THREAD_ONLY();
    // new rather than make_shared, because the constructor is private.
    std::shared_ptr<LYTCompositeConstraint> group(new LYTCompositeConstraint(std::move(children)));
    // Runs only once the shared_ptr owns the group: weakSelf relies on shared_from_this, which
    // fails on an object not yet owned that way.
    for (auto& child : group->m_childConstraints)
        child->setDelegate(group->weakSelf());
    return group;
}

std::weak_ptr<LYTConstraintDelegate> LYTCompositeConstraint::weakSelf()
{
    // shared_from_this answers the LYTConstraint base, so it is cast down to the group before
    // converting to the delegate base.
    return std::static_pointer_cast<LYTCompositeConstraint>(shared_from_this());
}

void LYTCompositeConstraint::constraintShouldBeReplacedWithConstraint(
    LYTConstraint& oldConstraint, std::shared_ptr<LYTConstraint> newConstraint)
{
    MAIN_THREAD_ONLY();
    // Matched by address; an unknown constraint leaves the list unchanged, and a match keeps its
    // position.
    auto found = std::find_if(m_childConstraints.begin(), m_childConstraints.end(),
                              [&](auto& child) { return child.get() == &oldConstraint; });
    if (found != m_childConstraints.end())
        *found = std::move(newConstraint);
}

// The caller argument is ignored and the group passes itself upward; with no live delegate or no
// result, nothing is added and null is returned.
std::shared_ptr<LYTConstraint>
LYTCompositeConstraint::constraintAddConstraintWithLayoutAttribute(LYTConstraint*,
                                                                   platform::LayoutAttribute attribute)
{
    MAIN_THREAD_ONLY();
    auto owner = delegate();
    if (!owner)
        return nullptr;
    auto added = owner->constraintAddConstraintWithLayoutAttribute(this, attribute);
    if (!added)
        return nullptr;
    // Adopted like the first children, so its own later requests come back to this group.
    added->setDelegate(weakSelf());
    m_childConstraints.push_back(added);
    return added;
}

LYTConstraint& LYTCompositeConstraint::multipliedBy(double multiplier)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.multipliedBy(multiplier); });
    return *this;
}

LYTConstraint& LYTCompositeConstraint::dividedBy(double divider)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.dividedBy(divider); });
    return *this;
}

LYTConstraint& LYTCompositeConstraint::priority(platform::LayoutPriority priority)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.priority(priority); });
    return *this;
}

LYTConstraint& LYTCompositeConstraint::equalToWithRelation(const LYTValue& value,
                                                           platform::LayoutRelation relation)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.equalToWithRelation(value, relation); });
    return *this;
}

LYTConstraint& LYTCompositeConstraint::addConstraintWithLayoutAttribute(platform::LayoutAttribute attribute)
{
    MAIN_THREAD_ONLY();
    // The new child, or null, is dropped; the chain continues with the group, which now also
    // covers the extra attribute.
    constraintAddConstraintWithLayoutAttribute(this, attribute);
    return *this;
}

LYTConstraint& LYTCompositeConstraint::key(const std::string& key)
{
    MAIN_THREAD_ONLY();
    m_key = key;
    // The index follows the current slot: key "edges" on two children gives "edges[0]" and
    // "edges[1]"; children added later get no key from this call.
    for (std::size_t index = 0; index < m_childConstraints.size(); ++index)
        m_childConstraints[index]->key(key + "[" + std::to_string(index) + "]");
    return *this;
}

void LYTCompositeConstraint::setInsets(const platform::EdgeInsets& insets)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.setInsets(insets); });
}

void LYTCompositeConstraint::setInset(double inset)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.setInset(inset); });
}

void LYTCompositeConstraint::setOffset(double offset)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.setOffset(offset); });
}

void LYTCompositeConstraint::setSizeOffset(const platform::Size& size)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.setSizeOffset(size); });
}

void LYTCompositeConstraint::setCenterOffset(const platform::Point& point)
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) { child.setCenterOffset(point); });
}

void LYTCompositeConstraint::activate()
{
    MAIN_THREAD_ONLY();
    forEachChild([](LYTConstraint& child) { child.activate(); });
}

void LYTCompositeConstraint::deactivate()
{
    MAIN_THREAD_ONLY();
    forEachChild([](LYTConstraint& child) { child.deactivate(); });
}

void LYTCompositeConstraint::install()
{
    MAIN_THREAD_ONLY();
    forEachChild([&](LYTConstraint& child) {
        // The group's update flag is copied to each child first, so an update requested on the
        // group reaches each child's install.
        child.setUpdateExisting(updateExisting());
        child.install();
    });
}

void LYTCompositeConstraint::uninstall()
{
    MAIN_THREAD_ONLY();
    forEachChild([](LYTConstraint& child) { child.uninstall(); });
}

} // namespace toolkit
