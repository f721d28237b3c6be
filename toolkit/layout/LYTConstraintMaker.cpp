/*
 * Gathers the constraints that one view's block describes and installs them on request. Top-level
 * getters enter the delegate method with no asking constraint and append a single-attribute
 * constraint to m_constraints. A further getter chained on that constraint calls back with it, and
 * a group of the two takes its slot, so one chain stays one entry. install() copies the update
 * flag to each entry, installs it and empties the list.
 */
#include "toolkit/layout/LYTConstraintMaker.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"
#include "toolkit/layout/LYTCompositeConstraint.h"
#include "toolkit/layout/LYTViewConstraint.h"
#include "toolkit/layout/LYTViewState.h"

#include <algorithm>

namespace toolkit {

using platform::LayoutAttribute;

LYTConstraintMaker::LYTConstraintMaker(platform::View& view) : m_view(&view) {}

std::shared_ptr<LYTConstraintMaker> LYTConstraintMaker::create(platform::View& view)
{
    MAIN_THREAD_ONLY();
    // Plain new is used because the constructor is private. A shared owner is needed because each
    // delegate set here is weak_from_this().
    return std::shared_ptr<LYTConstraintMaker>(new LYTConstraintMaker(view));
}

LYTConstraint& LYTConstraintMaker::addConstraintWithLayoutAttribute(LayoutAttribute attribute)
{
    MAIN_THREAD_ONLY();
    return *constraintAddConstraintWithLayoutAttribute(nullptr, attribute);
}

std::shared_ptr<LYTConstraint>
LYTConstraintMaker::constraintAddConstraintWithLayoutAttribute(LYTConstraint* constraint,
                                                               LayoutAttribute attribute)
{
    MAIN_THREAD_ONLY();
    // The view is held weakly; once it has gone, no constraint is made and null is answered.
    platform::View* view = m_view.get();
    if (!view)
        return nullptr;
    auto added = std::make_shared<LYTViewConstraint>(LYTViewAttribute(*view, attribute));
    // A null asker fails this cast. For left().right(), right() arrives here with the left
    // constraint, so a group of left and right takes its slot and the chain carries on through the
    // group.
    if (dynamic_cast<LYTViewConstraint*>(constraint)) {
        // A chain of single attributes (left then right) becomes a group in the first one's place.
        auto group = LYTCompositeConstraint::create({constraint->shared_from_this(), added});
        group->setDelegate(weak_from_this());
        constraintShouldBeReplacedWithConstraint(*constraint, group);
        return group;
    }
    // Only a call with no asking constraint joins the list and gets the maker as its delegate.
    if (!constraint) {
        added->setDelegate(weak_from_this());
        m_constraints.push_back(added);
    }
    // A group appends the new constraint to its own children.
    return added;
}

void LYTConstraintMaker::constraintShouldBeReplacedWithConstraint(
    LYTConstraint& oldConstraint, std::shared_ptr<LYTConstraint> newConstraint)
{
    MAIN_THREAD_ONLY();
    // The match is by address, so the replacement keeps the old entry's position. An old
    // constraint not in the list, such as a group from group(), leaves the list unchanged.
    auto found = std::find_if(m_constraints.begin(), m_constraints.end(),
                              [&](auto& held) { return held.get() == &oldConstraint; });
    if (found != m_constraints.end())
        *found = std::move(newConstraint);
}

LYTConstraint& LYTConstraintMaker::addConstraintWithAttributes(LYTAttributeMask mask)
{
    MAIN_THREAD_ONLY();
    // The fixed order of the getters; bit 11 stands for baseline and again for last baseline.
    static constexpr LayoutAttribute order[] = {
        LayoutAttribute::Left,
        LayoutAttribute::Right,
        LayoutAttribute::Top,
        LayoutAttribute::Bottom,
        LayoutAttribute::Leading,
        LayoutAttribute::Trailing,
        LayoutAttribute::Width,
        LayoutAttribute::Height,
        LayoutAttribute::CenterX,
        LayoutAttribute::CenterY,
        LayoutAttribute::Baseline,
        LayoutAttribute::FirstBaseline,
        LayoutAttribute::LastBaseline,
        LayoutAttribute::LeftMargin,
        LayoutAttribute::RightMargin,
        LayoutAttribute::TopMargin,
        LayoutAttribute::BottomMargin,
        LayoutAttribute::LeadingMargin,
        LayoutAttribute::TrailingMargin,
        LayoutAttribute::CenterXWithinMargins,
        LayoutAttribute::CenterYWithinMargins,
    };
    std::vector<std::shared_ptr<LYTConstraint>> children;
    if (platform::View* view = m_view.get()) {
        for (LayoutAttribute attribute : order) {
            // Bit n tests attribute value n. For example, the edges mask 30 sets bits 1 to 4 and
            // yields left, right, top, bottom in that order; a view that has gone yields an empty
            // group.
            if (mask & (LYTAttributeMask(1) << static_cast<int>(attribute)))
                children.push_back(std::make_shared<LYTViewConstraint>(LYTViewAttribute(*view, attribute)));
        }
    }
    auto group = LYTCompositeConstraint::create(std::move(children));
    group->setDelegate(weak_from_this());
    m_constraints.push_back(group);
    return *group;
}

std::shared_ptr<LYTConstraint> LYTConstraintMaker::group(const std::function<void()>& block)
{
    MAIN_THREAD_ONLY();
    // Constraints the block appends land after this index, which is how they are told apart from
    // earlier ones.
    std::size_t before = m_constraints.size();
    if (block)
        block();
    std::vector<std::shared_ptr<LYTConstraint>> made(
        m_constraints.begin() + static_cast<std::ptrdiff_t>(std::min(before, m_constraints.size())),
        m_constraints.end());
    auto grouped = LYTCompositeConstraint::create(std::move(made));
    grouped->setDelegate(weak_from_this());
    return grouped;
}

std::vector<std::shared_ptr<LYTConstraint>> LYTConstraintMaker::install()
{
    MAIN_THREAD_ONLY();
    // Removal runs before anything installs, so a remake does not meet the view's old constraints.
    if (m_removeExisting) {
        if (platform::View* view = m_view.get()) {
            for (auto& installed : LYTViewConstraint::installedConstraintsForView(*view))
                installed->uninstall();
        }
    }
    // Iterating a copy keeps the loop independent of changes to m_constraints while constraints
    // install, and the copy is what the caller gets back.
    auto snapshot = m_constraints;
    for (auto& constraint : snapshot) {
        constraint->setUpdateExisting(m_updateExisting);
        constraint->install();
    }
    m_constraints.clear();
    return snapshot;
}

} // namespace toolkit
