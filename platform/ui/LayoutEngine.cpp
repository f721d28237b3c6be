#include "platform/ui/LayoutEngine.h"

#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/View.h"

#include <cstdio>
#include <unordered_set>

namespace platform {

namespace {

// Below every priority a constraint can have (1…1000): only decides what nothing else decides.
constexpr double StayStrength = 0.1;

double strengthFor(LayoutPriority priority)
{
    return priority >= LayoutPriorityRequired ? Strength::Required : static_cast<double>(priority);
}

SolverRelation solverRelation(LayoutRelation relation)
{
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

// The untransformed frame origin in the superview's bounds coordinates.
Point untransformedOrigin(const View& view)
{
    return { view.center().x - view.bounds().width() / 2, view.center().y - view.bounds().height() / 2 };
}

}

LayoutEngine::LayoutEngine(View& root)
    : m_root(root)
{
}

bool LayoutEngine::contains(const LayoutItem& item) const
{
    return m_items.contains(&item);
}

std::optional<Rect> LayoutEngine::solvedRect(const LayoutItem& item) const
{
    auto found = m_solved.find(&item);
    if (found == m_solved.end())
        return std::nullopt;
    return found->second;
}

LayoutEngine::ItemVariables& LayoutEngine::variablesFor(LayoutItem& item)
{
    auto found = m_items.find(&item);
    if (found != m_items.end())
        return found->second;
    // Ancestors first, so the implicit constraints can always refer to the superview's variables.
    View* view = item.viewForLayout();
    if (view && view != &item)
        variablesFor(*view);
    else if (view && view != &m_root && view->superview())
        variablesFor(*view->superview());
    m_itemOrder.push_back(&item);
    return m_items.emplace(&item, ItemVariables {}).first->second;
}

SolverExpression LayoutEngine::expressionFor(LayoutItem& item, int attribute)
{
    ItemVariables& variables = variablesFor(item);
    View* view = item.viewForLayout() == &item ? static_cast<View*>(&item) : nullptr;
    EdgeInsets margins = view ? view->layoutMargins() : EdgeInsets {};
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
        return SolverExpression(variables.left).add(variables.width, 0.5);
    case LayoutAttribute::CenterY:
        return SolverExpression(variables.top).add(variables.height, 0.5);
    case LayoutAttribute::LastBaseline:
    case LayoutAttribute::FirstBaseline: {
        BaselinePosition baseline;
        if (view)
            baseline = static_cast<LayoutAttribute>(attribute) == LayoutAttribute::FirstBaseline ? view->firstBaseline() : view->lastBaseline();
        return SolverExpression(variables.top).add(variables.height, baseline.heightFraction).addConstant(baseline.offset);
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
    case LayoutAttribute::CenterXWithinMargins:
        return SolverExpression(variables.left).add(variables.width, 0.5).addConstant((margins.left - margins.right) / 2);
    case LayoutAttribute::CenterYWithinMargins:
        return SolverExpression(variables.top).add(variables.height, 0.5).addConstant((margins.top - margins.bottom) / 2);
    case LayoutAttribute::NotAnAttribute:
        break;
    }
    return expression;
}

// Walks the tree, keeping every constraint whose items are both in it; answers whether any was found.
bool LayoutEngine::collect(View& view)
{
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
        if (!inTree(first) || (second && !inTree(second)))
            continue;
        m_constraints.push_back(constraint.get());
        found = true;
    }
    for (View* subview : view.subviews())
        found = collect(*subview) || found;
    return found;
}

std::vector<SolverConstraint> LayoutEngine::implicitConstraints(std::optional<Size> fittingTarget)
{
    std::vector<SolverConstraint> result;
    auto add = [&](const SolverExpression& left, SolverRelation relation, const SolverExpression& right, double strength) {
        result.emplace_back(left, relation, right, strength);
    };
    for (LayoutItem* item : m_itemOrder) {
        ItemVariables& variables = m_items.at(item);
        View* owner = item->viewForLayout();
        bool isView = owner == item;
        View* view = isView ? owner : nullptr;
        bool isRoot = view == &m_root;
        // The bounds origin of the coordinate space the item's frame is given in, in root terms.
        View* parent = isView ? (isRoot ? nullptr : view->superview()) : owner;

        if (isRoot) {
            add(variables.left, SolverRelation::Equal, m_root.bounds().x(), Strength::Required);
            add(variables.top, SolverRelation::Equal, m_root.bounds().y(), Strength::Required);
        }

        Rect current;
        if (view) {
            current = { isRoot ? m_root.bounds().origin : untransformedOrigin(*view), view->bounds().size };
        } else {
            current = static_cast<LayoutGuide*>(item)->layoutFrame();
        }
        auto parentLeft = [&](double offset) {
            ItemVariables& parentVariables = m_items.at(parent);
            return SolverExpression(parentVariables.left).addConstant(offset - parent->bounds().x());
        };
        auto parentTop = [&](double offset) {
            ItemVariables& parentVariables = m_items.at(parent);
            return SolverExpression(parentVariables.top).addConstant(offset - parent->bounds().y());
        };

        if (fittingTarget && isRoot) {
            add(variables.width, SolverRelation::Equal, fittingTarget->width, LayoutPriorityFittingSizeLevel);
            add(variables.height, SolverRelation::Equal, fittingTarget->height, LayoutPriorityFittingSizeLevel);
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
            const std::pair<SolverVariable*, double> dimensions[] = { { &variables.width, intrinsic.width }, { &variables.height, intrinsic.height } };
            for (int axis = 0; axis < 2; ++axis) {
                double length = dimensions[axis].second;
                if (!std::isfinite(length) || length < 0)
                    continue;
                LayoutAxis layoutAxis = axis == 0 ? LayoutAxis::Horizontal : LayoutAxis::Vertical;
                add(*dimensions[axis].first, SolverRelation::LessOrEqual, length, strengthFor(view->contentHuggingPriority(layoutAxis)));
                add(*dimensions[axis].first, SolverRelation::GreaterOrEqual, length, strengthFor(view->contentCompressionResistancePriority(layoutAxis)));
            }
        }
        // Stays: keep what nothing else decides where it was.
        if (parent) {
            add(variables.left, SolverRelation::Equal, parentLeft(current.x()), StayStrength);
            add(variables.top, SolverRelation::Equal, parentTop(current.y()), StayStrength);
        }
        add(variables.width, SolverRelation::Equal, current.width(), StayStrength);
        add(variables.height, SolverRelation::Equal, current.height(), StayStrength);
    }
    return result;
}

void LayoutEngine::solve(std::optional<Size> fittingTarget)
{
    m_items.clear();
    m_itemOrder.clear();
    m_constraints.clear();
    m_solved.clear();
    if (!collect(m_root) && !fittingTarget)
        return;

    variablesFor(m_root);
    auto makeSolverConstraint = [&](LayoutConstraint& constraint, double strength) {
        SolverExpression first = expressionFor(*constraint.firstItem(), static_cast<int>(constraint.firstAttribute()));
        SolverExpression second(constraint.constant());
        if (LayoutItem* secondItem = constraint.secondItem())
            second.add(expressionFor(*secondItem, static_cast<int>(constraint.secondAttribute())), constraint.multiplier());
        return SolverConstraint(first, solverRelation(constraint.relation()), second, strength);
    };
    std::vector<std::pair<LayoutConstraint*, SolverConstraint>> explicitConstraints;
    explicitConstraints.reserve(m_constraints.size());
    for (LayoutConstraint* constraint : m_constraints)
        explicitConstraints.emplace_back(constraint, makeSolverConstraint(*constraint, strengthFor(constraint->priority())));
    std::vector<SolverConstraint> implicit = implicitConstraints(fittingTarget);

    // A required constraint that contradicts the others is broken, as the platform does: it is
    // logged and kept at just below required, and the solve starts over without the conflict.
    std::unordered_set<LayoutConstraint*> broken;
    while (true) {
        SimplexSolver solver;
        bool failed = false;
        // Required inputs first and the weak preferences last: optional rows added early would be
        // pivoted again and again as the firm ones arrive.
        for (auto& constraint : implicit) {
            if (constraint.isRequired())
                (void)solver.addConstraint(constraint);
        }
        for (auto& [layoutConstraint, solverConstraint] : explicitConstraints) {
            if (solver.addConstraint(solverConstraint).isError()) {
                std::fprintf(stderr, "Unable to satisfy constraints; breaking %s\n", layoutConstraint->description().c_str());
                broken.insert(layoutConstraint);
                failed = true;
                break;
            }
        }
        if (failed) {
            for (auto& [layoutConstraint, solverConstraint] : explicitConstraints) {
                if (broken.contains(layoutConstraint) && solverConstraint.isRequired())
                    solverConstraint = makeSolverConstraint(*layoutConstraint, 999.0);
            }
            continue;
        }
        for (auto& constraint : implicit) {
            if (!constraint.isRequired())
                (void)solver.addConstraint(constraint);
        }
        solver.updateVariables();
        break;
    }

    for (LayoutItem* item : m_itemOrder) {
        ItemVariables& variables = m_items.at(item);
        m_solved.emplace(item, Rect(variables.left.value(), variables.top.value(), std::max(0.0, variables.width.value()), std::max(0.0, variables.height.value())));
        // The view that places this item must run its layout pass to apply the result.
        View* owner = item->viewForLayout();
        View* placer = owner == item ? owner->superview() : owner;
        if (placer)
            placer->setNeedsLayout();
    }
}

}
