// Turns the constraints of one view tree into frames: every item that a constraint names (and
// every ancestor of it, since positions are measured from the root) gets four solver variables
// (left, top, width, height in the root's bounds coordinates); views that translate their
// autoresizing mask are pinned to their frames, constrained views get their intrinsic-size
// constraints, and very weak "stay" constraints keep an under-constrained item where it was.
// The solver lives as long as the engine, and each pass feeds it only what changed since the last:
// constraints that came or went are added or removed, and constants that moved (a constraint's
// constant, a pinned frame, where a stay holds an item) change in place. When a required
// constraint cannot hold, the pass starts over from an empty solver and breaks the conflict there;
// the broken constraint stays relaxed until a constraint is removed.
// Owned by the root view of the tree. Main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/SimplexSolver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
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
    struct ItemState {
        ItemVariables variables;
        // The item's implicit constraints as the solver holds them, in the order they are made.
        std::vector<SolverConstraint> implicit;
        uint64_t pass{0};
    };
    struct InstalledConstraint {
        SolverConstraint constraint;
        uint64_t pass{0};
        // Required, but in conflict when added: held just below required.
        bool broken{false};
    };
    using ExplicitConstraints = std::vector<std::pair<LayoutConstraint*, SolverConstraint>>;
    // Per item of m_itemOrder, its implicit constraints.
    using ImplicitConstraints = std::vector<std::vector<SolverConstraint>>;
    enum class Conflicts {
        Fail,  // answer false, so the pass starts over
        Break, // log the conflicting constraint and keep it just below required
    };

    ItemVariables& variablesFor(LayoutItem&);
    SolverExpression expressionFor(LayoutItem&, int attribute);
    SolverConstraint solverConstraint(LayoutConstraint&, double strength);
    ImplicitConstraints implicitConstraints(std::optional<Size> fittingTarget);
    bool collect(View&);
    // What one pass changes in the solver, worked out before any of it is applied.
    struct SolverChanges {
        std::vector<SolverConstraint> removals;
        std::vector<std::pair<SolverConstraint, double>> constants;
        std::vector<std::pair<LayoutConstraint*, SolverConstraint>> explicitAdditions;
        std::vector<SolverConstraint> implicitAdditions;
        // Whether the installed constraint can stay (its constant changed in place, if at all);
        // when it cannot, it is noted for removal.
        bool keepsInstalled(const SolverConstraint& installed, const SolverConstraint& wanted, bool broken);
    };
    bool update(const ExplicitConstraints&, const ImplicitConstraints&, Conflicts);
    // Answers how many explicit constraints go or change shape.
    size_t planExplicitChanges(const ExplicitConstraints&, SolverChanges&);
    void planImplicitChanges(const ImplicitConstraints&, SolverChanges&);
    bool applyChanges(const SolverChanges&, Conflicts);
    void startOver();
    void solvedRectsFromVariables();

    View& m_root;
    std::unique_ptr<SimplexSolver> m_solver;
    // Both keyed by address only: the entries of items and constraints that are gone are dropped
    // by the next pass without being dereferenced.
    std::unordered_map<const LayoutItem*, ItemState> m_items;
    std::unordered_map<const LayoutConstraint*, InstalledConstraint> m_installed;
    // Counts passes, so items and constraints seen in this one can be told from those gone.
    uint64_t m_pass{0};
    // Set when the solver refused one of the tree's implicit required constraints: the next pass
    // starts over rather than build on a solver that lacks it.
    bool m_startOver{false};
    std::vector<LayoutItem*> m_itemOrder;
    std::vector<LayoutConstraint*> m_constraints;
    std::unordered_map<const LayoutItem*, Rect> m_solved;
    bool m_applying{false};
};

} // namespace platform
