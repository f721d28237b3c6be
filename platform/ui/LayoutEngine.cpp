/*
 * Turns the layout constraints found in a view tree into linear solver constraints and solves them
 * for every item's frame. Each solve() stamps a new pass, collects the constraints whose items lie
 * under the root, and builds their solver form; building them registers each item, ancestors
 * first, in m_itemOrder. It then adds per-item implicit constraints: root origin, autoresizing
 * frames, fitting size, intrinsic size and weak stays. Instead of rebuilding the solver, update()
 * diffs both sets against what earlier passes installed (m_installed, each item's implicit list)
 * and applies removals, constant edits and additions. Solved rects land in m_solved and the views
 * that place them are marked for layout.
 */
#include "platform/ui/LayoutEngine.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace platform {

namespace {

// Below every priority a constraint can have (1…1000): only decides what nothing else decides.
constexpr double StayStrength = 0.1;

// Maps priorities at or above required to the solver's required strength; any lower priority
// becomes its own number, so 750 gives strength 750.0.
double strengthFor(LayoutPriority priority)
{
    return priority >= LayoutPriorityRequired ? Strength::Required : static_cast<double>(priority);
}

SolverRelation solverRelation(LayoutRelation relation)
{
    // Equal leaves the switch and takes the final return.
    switch (relation) {
    case LayoutRelation::LessThanOrEqual:
        return SolverRelation::LessOrEqual;
    case LayoutRelation::GreaterThanOrEqual:
        return SolverRelation::GreaterOrEqual;
    case LayoutRelation::Equal:
        break;
    }
    return SolverRelation::Equal;
}

// Whether the installed constraint differs from the wanted one at most in its constant, so it can
// become the wanted one in place. A broken constraint keeps its relaxed strength.
bool sameShape(const SolverConstraint& installed, const SolverConstraint& wanted, bool broken)
{
    // Shapes must share their relation, strength, and the same variables with the same
    // coefficients in the same order; the constant alone may differ, e.g. left == 10 and left ==
    // 20.
    if (installed.relation() != wanted.relation())
        return false;
    // An installed constraint that was broken is held at 999, so a required wanted constraint
    // still counts as the same shape and the relaxation survives.
    if (installed.strength() != wanted.strength() && !(broken && wanted.isRequired()))
        return false;
    auto& firstTerms = installed.expression().terms();
    auto& secondTerms = wanted.expression().terms();
    return std::equal(firstTerms.begin(), firstTerms.end(), secondTerms.begin(), secondTerms.end(),
                      [](const SolverTerm& one, const SolverTerm& other) {
                          return one.variable == other.variable && one.coefficient == other.coefficient;
                      });
}

void logBroken(const LayoutConstraint& constraint)
{
    std::fprintf(stderr, "Unable to satisfy constraints; breaking %s\n", constraint.description().c_str());
}

// The untransformed frame origin in the superview's bounds coordinates.
Point untransformedOrigin(const View& view)
{
    // For a center of (100, 50) and bounds of 40 by 20, this gives (80, 40); bounds size is used,
    // not a transformed frame.
    return {view.center().x - view.bounds().width() / 2, view.center().y - view.bounds().height() / 2};
}

} // namespace

// The root is held by reference, so it must outlive the engine.
LayoutEngine::LayoutEngine(View& root) : m_root(root), m_solver(std::make_unique<SimplexSolver>()) {}

bool LayoutEngine::contains(const LayoutItem& item) const
{
    return m_items.contains(&item);
}

// Only items reached by the latest solve() have an entry, since solve() clears m_solved first.
std::optional<Rect> LayoutEngine::solvedRect(const LayoutItem& item) const
{
    auto found = m_solved.find(&item);
    if (found == m_solved.end())
        return std::nullopt;
    return found->second;
}

// Registers the item in m_itemOrder at most once per pass; the pass stamp tells whether it was
// already reached.
LayoutEngine::ItemVariables& LayoutEngine::variablesFor(LayoutItem& item)
{
    auto found = m_items.find(&item);
    if (found != m_items.end() && found->second.pass == m_pass)
        return found->second.variables;
    // Ancestors first, so the implicit constraints can always refer to the superview's variables.
    View* view = item.viewForLayout();
    // A guide pulls in its owning view; a non-root view pulls in its superview, so by recursion
    // every ancestor up to the root precedes the item in m_itemOrder.
    if (view && view != &item)
        variablesFor(*view);
    else if (view && view != &m_root && view->superview())
        variablesFor(*view->superview());
    m_itemOrder.push_back(&item);
    // An item known from an earlier pass keeps its variables, so its constraints keep their shape.
    ItemState& state = m_items[&item];
    state.pass = m_pass;
    return state.variables;
}

SolverExpression LayoutEngine::expressionFor(LayoutItem& item, int attribute)
{
    ItemVariables& variables = variablesFor(item);
    // Only a view itself supplies margins and baselines; a guide gets zero margins and a default
    // baseline.
    View* view = item.viewForLayout() == &item ? static_cast<View*>(&item) : nullptr;
    EdgeInsets margins = view ? view->layoutMargins() : EdgeInsets{};
    SolverExpression expression;
    switch (static_cast<LayoutAttribute>(attribute)) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading:
        return SolverExpression(variables.left);
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
        return SolverExpression(variables.left).add(variables.width, 1.0);
    case LayoutAttribute::Top:
        return SolverExpression(variables.top);
    case LayoutAttribute::Bottom:
        return SolverExpression(variables.top).add(variables.height, 1.0);
    case LayoutAttribute::Width:
        return SolverExpression(variables.width);
    case LayoutAttribute::Height:
        return SolverExpression(variables.height);
    case LayoutAttribute::CenterX:
        // With left 20 and width 100, CenterX is 20 + 50 = 70.
        return SolverExpression(variables.left).add(variables.width, 0.5);
    case LayoutAttribute::CenterY:
        return SolverExpression(variables.top).add(variables.height, 0.5);
    case LayoutAttribute::LastBaseline:
    case LayoutAttribute::FirstBaseline: {
        BaselinePosition baseline;
        if (view)
            baseline = static_cast<LayoutAttribute>(attribute) == LayoutAttribute::FirstBaseline
                           ? view->firstBaseline()
                           : view->lastBaseline();
        // A baseline sits at a fraction of the height below top, plus a fixed offset.
        return SolverExpression(variables.top)
            .add(variables.height, baseline.heightFraction)
            .addConstant(baseline.offset);
    }
    case LayoutAttribute::LeftMargin:
    case LayoutAttribute::LeadingMargin:
        return SolverExpression(variables.left).addConstant(margins.left);
    case LayoutAttribute::RightMargin:
    case LayoutAttribute::TrailingMargin:
        return SolverExpression(variables.left).add(variables.width, 1.0).addConstant(-margins.right);
    case LayoutAttribute::TopMargin:
        return SolverExpression(variables.top).addConstant(margins.top);
    case LayoutAttribute::BottomMargin:
        return SolverExpression(variables.top).add(variables.height, 1.0).addConstant(-margins.bottom);
    // Margins of 10 on the left and 30 on the right shift the center by (10 − 30) / 2 = −10.
    case LayoutAttribute::CenterXWithinMargins:
        return SolverExpression(variables.left)
            .add(variables.width, 0.5)
            .addConstant((margins.left - margins.right) / 2);
    case LayoutAttribute::CenterYWithinMargins:
        return SolverExpression(variables.top)
            .add(variables.height, 0.5)
            .addConstant((margins.top - margins.bottom) / 2);
    case LayoutAttribute::NotAnAttribute:
        break;
    }
    // NotAnAttribute yields a default-constructed expression.
    return expression;
}

// Walks the tree, keeping every constraint whose items are both in it; answers whether any was found.
bool LayoutEngine::collect(View& view)
{
    // Skips constraints without a first item, or with a second attribute but no second item.
    bool found = false;
    for (auto& constraint : view.constraints()) {
        LayoutItem* first = constraint->firstItem();
        LayoutItem* second = constraint->secondItem();
        if (!first || (constraint->secondAttribute() != LayoutAttribute::NotAnAttribute && !second))
            continue;
        auto inTree = [&](LayoutItem* item) {
            View* itemView = item ? item->viewForLayout() : nullptr;
            return itemView && itemView->isDescendantOfView(m_root);
        };
        // Both items must resolve to a view inside the root's tree; constraints reaching outside
        // are ignored.
        if (!inTree(first) || (second && !inTree(second)))
            continue;
        m_constraints.push_back(constraint.get());
        found = true;
    }
    for (View* subview : view.subviews())
        found = collect(*subview) || found;
    return found;
}

SolverConstraint LayoutEngine::solverConstraint(LayoutConstraint& constraint, double strength)
{
    // Builds first == constant + multiplier × second; a.width == 2 × b.width + 10 becomes width_a
    // against 10 + 2·width_b. Calling expressionFor registers both items for this pass.
    SolverExpression first =
        expressionFor(*constraint.firstItem(), static_cast<int>(constraint.firstAttribute()));
    SolverExpression second(constraint.constant());
    if (LayoutItem* secondItem = constraint.secondItem())
        second.add(expressionFor(*secondItem, static_cast<int>(constraint.secondAttribute())),
                   constraint.multiplier());
    return SolverConstraint(first, solverRelation(constraint.relation()), second, strength);
}

LayoutEngine::ImplicitConstraints LayoutEngine::implicitConstraints(std::optional<Size> fittingTarget)
{
    // One list per m_itemOrder index. planImplicitChanges compares these lists position by
    // position, so each item must add its constraints in the same order every pass.
    ImplicitConstraints all(m_itemOrder.size());
    std::vector<SolverConstraint>* result = nullptr;
    auto add = [&](const SolverExpression& left, SolverRelation relation, const SolverExpression& right,
                   double strength) { result->emplace_back(left, relation, right, strength); };
    for (size_t index = 0; index < m_itemOrder.size(); ++index) {
        LayoutItem* item = m_itemOrder[index];
        result = &all[index];
        ItemVariables& variables = m_items.at(item).variables;
        View* owner = item->viewForLayout();
        bool isView = owner == item;
        View* view = isView ? owner : nullptr;
        bool isRoot = view == &m_root;
        // The bounds origin of the coordinate space the item's frame is given in, in root terms.
        View* parent = isView ? (isRoot ? nullptr : view->superview()) : owner;

        // Pinning the root to its bounds origin puts every variable in the root's bounds
        // coordinates.
        if (isRoot) {
            add(variables.left, SolverRelation::Equal, m_root.bounds().x(), Strength::Required);
            add(variables.top, SolverRelation::Equal, m_root.bounds().y(), Strength::Required);
        }

        Rect current;
        if (view) {
            current = {isRoot ? m_root.bounds().origin : untransformedOrigin(*view), view->bounds().size};
        } else {
            current = static_cast<LayoutGuide*>(item)->layoutFrame();
        }
        // Converts an offset in the parent's bounds coordinates to root terms: with parent left
        // 50, bounds x 10 and offset 30, this gives 50 + 30 − 10 = 70. The parent is always
        // registered, because variablesFor registers ancestors first.
        auto parentLeft = [&](double offset) {
            ItemVariables& parentVariables = m_items.at(parent).variables;
            return SolverExpression(parentVariables.left).addConstant(offset - parent->bounds().x());
        };
        auto parentTop = [&](double offset) {
            ItemVariables& parentVariables = m_items.at(parent).variables;
            return SolverExpression(parentVariables.top).addConstant(offset - parent->bounds().y());
        };

        // The fitting size is preferred, not required, and sizes must stay non-negative; the root
        // still gets intrinsic and stay constraints below.
        if (fittingTarget && isRoot) {
            add(variables.width, SolverRelation::Equal, fittingTarget->width, LayoutPriorityFittingSizeLevel);
            add(variables.height, SolverRelation::Equal, fittingTarget->height,
                LayoutPriorityFittingSizeLevel);
            add(variables.width, SolverRelation::GreaterOrEqual, 0.0, Strength::Required);
            add(variables.height, SolverRelation::GreaterOrEqual, 0.0, Strength::Required);
        } else if (view && view->translatesAutoresizingMaskIntoConstraints()) {
            if (parent) {
                add(variables.left, SolverRelation::Equal, parentLeft(current.x()), Strength::Required);
                add(variables.top, SolverRelation::Equal, parentTop(current.y()), Strength::Required);
            }
            add(variables.width, SolverRelation::Equal, current.width(), Strength::Required);
            add(variables.height, SolverRelation::Equal, current.height(), Strength::Required);
            continue;
        }

        if (view) {
            Size intrinsic = view->intrinsicContentSize();
            const std::pair<SolverVariable*, double> dimensions[] = {{&variables.width, intrinsic.width},
                                                                     {&variables.height, intrinsic.height}};
            for (int axis = 0; axis < 2; ++axis) {
                double length = dimensions[axis].second;
                // An infinite, NaN or negative length adds nothing for that axis.
                if (!std::isfinite(length) || length < 0)
                    continue;
                LayoutAxis layoutAxis = axis == 0 ? LayoutAxis::Horizontal : LayoutAxis::Vertical;
                // With intrinsic width 80, hugging 250 and resistance 750, growing to 120 costs at
                // strength 250, while shrinking to 60 costs at 750.
                add(*dimensions[axis].first, SolverRelation::LessOrEqual, length,
                    strengthFor(view->contentHuggingPriority(layoutAxis)));
                add(*dimensions[axis].first, SolverRelation::GreaterOrEqual, length,
                    strengthFor(view->contentCompressionResistancePriority(layoutAxis)));
            }
        }
        // Stays: keep what nothing else decides where it was.
        if (parent) {
            // At 0.1 these lose to every constraint priority, so they only fix what is otherwise
            // free.
            add(variables.left, SolverRelation::Equal, parentLeft(current.x()), StayStrength);
            add(variables.top, SolverRelation::Equal, parentTop(current.y()), StayStrength);
        }
        add(variables.width, SolverRelation::Equal, current.width(), StayStrength);
        add(variables.height, SolverRelation::Equal, current.height(), StayStrength);
    }
    return all;
}

void LayoutEngine::solve(std::optional<Size> fittingTarget)
{
    // A new pass number makes every earlier stamp stale, which is how items and constraints no
    // longer reached are found.
    ++m_pass;
    m_itemOrder.clear();
    m_constraints.clear();
    m_solved.clear();
    // collect always runs, because it comes first in the &&.
    if (!collect(m_root) && !fittingTarget) {
        // Nothing to solve: let go of what earlier passes left in the solver.
        if (!m_items.empty() || !m_installed.empty()) {
            m_items.clear();
            startOver();
        }
        return;
    }

    // The root comes first in m_itemOrder and is included even if no constraint names it.
    variablesFor(m_root);
    ExplicitConstraints explicitConstraints;
    explicitConstraints.reserve(m_constraints.size());
    // Building explicit constraints fills m_itemOrder, so this must run before
    // implicitConstraints, which iterates it.
    for (LayoutConstraint* constraint : m_constraints)
        explicitConstraints.emplace_back(constraint,
                                         solverConstraint(*constraint, strengthFor(constraint->priority())));
    ImplicitConstraints implicit = implicitConstraints(fittingTarget);

    // Set by applyChanges when an earlier pass had two required implicit constraints that
    // disagreed.
    if (m_startOver)
        startOver();
    // Starting from an empty solver is the place to break conflicts; otherwise a conflict sends
    // the pass back to an empty solver, so the same constraints break as in a first pass.
    bool isEmpty = m_solver->constraintCount() == 0;
    if (!update(explicitConstraints, implicit, isEmpty ? Conflicts::Break : Conflicts::Fail)) {
        startOver();
        [[maybe_unused]] bool updated = update(explicitConstraints, implicit, Conflicts::Break);
        assert(updated && "an update that breaks conflicts always completes");
    }
    // Copies the solved values into the variables before they are read.
    m_solver->updateVariables();
    solvedRectsFromVariables();
}

void LayoutEngine::startOver()
{
    // Item variables are kept; only installed constraints are forgotten, so the next update adds
    // everything afresh.
    m_solver = std::make_unique<SimplexSolver>();
    m_installed.clear();
    for (auto& [item, state] : m_items)
        state.implicit.clear();
    m_startOver = false;
}

// Brings the solver from what it holds to what this pass asks for: removals first (so nothing
// meets what replaces it), then constants in place, then additions, required inputs first and the
// weak preferences last (optional rows added early would be pivoted again and again as the firm
// ones arrive). Answers false when a required change failed and conflicts are not to be broken.
bool LayoutEngine::update(const ExplicitConstraints& explicitConstraints, const ImplicitConstraints& implicit,
                          Conflicts conflicts)
{
    SolverChanges changes;
    // Read before planning, because planning clears the broken flag of reshaped constraints.
    bool hasBroken = std::any_of(m_installed.begin(), m_installed.end(),
                                 [](const auto& entry) { return entry.second.broken; });
    size_t explicitRemovals = planExplicitChanges(explicitConstraints, changes);
    // A broken constraint stays relaxed while the constraints around it only change constants;
    // once one goes, the conflict may have gone with it, so the pass starts over to find out.
    if (hasBroken && explicitRemovals > 0 && conflicts == Conflicts::Fail)
        return false;
    planImplicitChanges(implicit, changes);
    return applyChanges(changes, conflicts);
}

bool LayoutEngine::SolverChanges::keepsInstalled(const SolverConstraint& installed,
                                                 const SolverConstraint& wanted, bool broken)
{
    // A changed shape cannot be edited in place: the old one goes, and the caller queues the
    // wanted one as an addition.
    if (!sameShape(installed, wanted, broken)) {
        removals.push_back(installed);
        return false;
    }
    double constant = wanted.expression().constant();
    if (installed.expression().constant() != constant)
        constants.emplace_back(installed, constant);
    return true;
}

size_t LayoutEngine::planExplicitChanges(const ExplicitConstraints& explicitConstraints,
                                         SolverChanges& changes)
{
    size_t removals = 0;
    for (auto& [layoutConstraint, wanted] : explicitConstraints) {
        // A new entry is stored already holding the wanted constraint and stamped for this pass.
        auto [position, isNew] =
            m_installed.try_emplace(layoutConstraint, InstalledConstraint{wanted, m_pass});
        InstalledConstraint& held = position->second;
        // An existing entry is restamped; if its shape changed, it counts as a removal and takes
        // the wanted constraint unbroken.
        if (!isNew) {
            held.pass = m_pass;
            if (changes.keepsInstalled(held.constraint, wanted, held.broken))
                continue;
            ++removals;
            held.constraint = wanted;
            held.broken = false;
        }
        changes.explicitAdditions.emplace_back(layoutConstraint, wanted);
    }
    // Entries not stamped this pass belong to constraints no longer collected; they leave both the
    // map and the solver. The return counts these and reshaped ones.
    std::erase_if(m_installed, [&](const auto& entry) {
        if (entry.second.pass == m_pass)
            return false;
        ++removals;
        changes.removals.push_back(entry.second.constraint);
        return true;
    });
    return removals;
}

void LayoutEngine::planImplicitChanges(const ImplicitConstraints& implicit, SolverChanges& changes)
{
    for (size_t index = 0; index < m_itemOrder.size(); ++index) {
        std::vector<SolverConstraint>& installed = m_items.at(m_itemOrder[index]).implicit;
        const std::vector<SolverConstraint>& wanted = implicit[index];
        for (size_t position = 0; position < wanted.size(); ++position) {
            // Implicit constraints are never marked broken, so strength must match exactly.
            if (position < installed.size() &&
                changes.keepsInstalled(installed[position], wanted[position], false))
                continue;
            changes.implicitAdditions.push_back(wanted[position]);
            if (position < installed.size())
                installed[position] = wanted[position];
            else
                installed.push_back(wanted[position]);
        }
        // Installed constraints past the wanted count are removed and the list is trimmed to
        // match.
        for (size_t position = wanted.size(); position < installed.size(); ++position)
            changes.removals.push_back(installed[position]);
        installed.erase(installed.begin() + static_cast<std::ptrdiff_t>(wanted.size()), installed.end());
    }
    // Items no constraint reaches any more leave with their implicit constraints.
    std::erase_if(m_items, [&](const auto& entry) {
        if (entry.second.pass == m_pass)
            return false;
        changes.removals.insert(changes.removals.end(), entry.second.implicit.begin(),
                                entry.second.implicit.end());
        return true;
    });
}

bool LayoutEngine::applyChanges(const SolverChanges& changes, Conflicts conflicts)
{
    for (auto& constraint : changes.removals) {
        // A failed removal or constant edit fails the update in either conflict mode.
        if (m_solver->removeConstraint(constraint).isError())
            return false;
    }
    for (auto& [constraint, constant] : changes.constants) {
        if (m_solver->setConstant(constraint, constant).isError())
            return false;
    }
    for (auto& constraint : changes.implicitAdditions) {
        // Only required implicit constraints are added here; optional ones wait for the final
        // loop.
        if (!constraint.isRequired() || !m_solver->addConstraint(constraint).isError())
            continue;
        if (conflicts == Conflicts::Fail)
            return false;
        // Two of the tree's own inputs disagree (a pinned frame against a fitting size, say);
        // the first one stands, and the next pass tries again from the start.
        m_startOver = true;
    }
    for (auto& [layoutConstraint, constraint] : changes.explicitAdditions) {
        if (!m_solver->addConstraint(constraint).isError())
            continue;
        if (conflicts == Conflicts::Fail)
            return false;
        // A required constraint that contradicts the others is broken, as the platform does: it
        // is logged and kept at just below required.
        logBroken(*layoutConstraint);
        // The entry is rewritten with the broken flag, so later passes compare the wanted required
        // form against this 999 one through sameShape.
        SolverConstraint relaxed = solverConstraint(*layoutConstraint, 999.0);
        // Below required, it cannot conflict.
        MUST(m_solver->addConstraint(relaxed));
        m_installed.at(layoutConstraint) = {relaxed, m_pass, true};
    }
    // Weak implicit preferences go in last, after every required and explicit constraint.
    for (auto& constraint : changes.implicitAdditions) {
        if (!constraint.isRequired())
            MUST(m_solver->addConstraint(constraint));
    }
    return true;
}

void LayoutEngine::solvedRectsFromVariables()
{
    for (LayoutItem* item : m_itemOrder) {
        ItemVariables& variables = m_items.at(item).variables;
        // Negative solved sizes are clamped to zero; positions are taken as solved.
        m_solved.emplace(item, Rect(variables.left.value(), variables.top.value(),
                                    std::max(0.0, variables.width.value()),
                                    std::max(0.0, variables.height.value())));
        // The view that places this item must run its layout pass to apply the result.
        View* owner = item->viewForLayout();
        // A view is placed by its superview, a guide by its owning view.
        View* placer = owner == item ? owner->superview() : owner;
        if (placer)
            placer->setNeedsLayout();
    }
}

} // namespace platform
