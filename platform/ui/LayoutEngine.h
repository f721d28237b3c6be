// Turns the constraints of one view tree into frames: every item that a constraint names (and
// every ancestor of it, since positions are measured from the root) gets four solver variables
// (left, top, width, height in the root's bounds coordinates); views that translate their
// autoresizing mask are pinned to their frames, constrained views get their intrinsic-size
// constraints, and very weak "stay" constraints keep an under-constrained item where it was.
// Owned by the root view of the tree; rebuilt when the tree's constraints change. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/SimplexSolver.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {

class LayoutConstraint;
class LayoutItem;
class View;

class LayoutEngine {
public:
    explicit LayoutEngine(View& root);

    // Solves the tree again. With a target size, the root's size is solved too, pulled towards
    // the target at fitting-size priority (used to measure a view).
    void solve(std::optional<Size> fittingTarget = std::nullopt);

    bool contains(const LayoutItem&) const;
    // Where the last solve put the item, in the root's bounds coordinates.
    std::optional<Rect> solvedRect(const LayoutItem&) const;
    // While views apply the solved frames, their frame changes must not ask for another solve.
    bool isApplying() const { return m_applying; }
    void setApplying(bool applying) { m_applying = applying; }

private:
    struct ItemVariables {
        SolverVariable left;
        SolverVariable top;
        SolverVariable width;
        SolverVariable height;
    };

    ItemVariables& variablesFor(LayoutItem&);
    SolverExpression expressionFor(LayoutItem&, int attribute);
    std::vector<SolverConstraint> implicitConstraints(std::optional<Size> fittingTarget);
    bool collect(View&);

    View& m_root;
    std::unordered_map<const LayoutItem*, ItemVariables> m_items;
    std::vector<LayoutItem*> m_itemOrder;
    std::vector<LayoutConstraint*> m_constraints;
    std::unordered_map<const LayoutItem*, Rect> m_solved;
    bool m_applying { false };
};

}
