/*
 * Checks a simplex constraint solver through its public calls. Tests add, remove and re-add
 * constraints, change their constants in place, and drive edit variables with suggested values.
 * Each test reads variable values only after updateVariables() and checks that a refused call
 * returns an error and leaves earlier state alone. The last test replays long random sequences and
 * compares each incremental result with a solver built from scratch.
 */
#include "platform/ui/SimplexSolver.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>

namespace platform {
namespace {

using Relation = SolverRelation;

TEST(SimplexSolverTest, RequiredEqualitiesAndInequalitiesHold)
{
    SimplexSolver solver;
    // right is tied to left + width, so pinning left and bounding width from below forces right ≥
    // 60. That is why the later right ≤ 40 cannot be met.
    SolverVariable left("left"), width("width"), right("right");
    // right = left + width, left = 10, width >= 50, right <= 40 is impossible together with the rest.
    ASSERT_FALSE(
        solver.addConstraint({right, Relation::Equal, SolverExpression(left).add(width, 1.0)}).isError());
    ASSERT_FALSE(solver.addConstraint({left, Relation::Equal, 10.0}).isError());
    ASSERT_FALSE(solver.addConstraint({width, Relation::GreaterOrEqual, 50.0}).isError());
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(left.value(), 10);
    EXPECT_GE(width.value(), 50);
    EXPECT_DOUBLE_EQ(right.value(), left.value() + width.value());

    // 10 + width with width ≥ 50 gives right ≥ 60, so adding right ≤ 40 must fail. The count
    // staying at 3 shows the refused constraint was not kept.
    auto contradiction = solver.addConstraint({right, Relation::LessOrEqual, 40.0});
    ASSERT_TRUE(contradiction.isError());
    EXPECT_EQ(solver.constraintCount(), 3u);
    // The refused constraint left nothing behind: the others still solve.
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(left.value(), 10);
    EXPECT_GE(width.value(), 50);
}

TEST(SimplexSolverTest, StrongerOptionalConstraintWins)
{
    SimplexSolver solver;
    SolverVariable x("x");
    // Same variable, two optional equalities. The fourth argument is the strength, and the higher
    // one (750) should decide the value.
    SolverConstraint weak(x, Relation::Equal, 100.0, 250);
    SolverConstraint strong(x, Relation::Equal, 200.0, 750);
    ASSERT_FALSE(solver.addConstraint(weak).isError());
    ASSERT_FALSE(solver.addConstraint(strong).isError());
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 200);

    ASSERT_FALSE(solver.removeConstraint(strong).isError());
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 100);
    // Removing a constraint that is no longer held is an error, and so is adding one that is
    // already held.
    EXPECT_TRUE(solver.removeConstraint(strong).isError());
    EXPECT_TRUE(solver.addConstraint(weak).isError()); // already there
}

// Each case adds an optional equality on top of the two optional bounds at 250 and 750. The
// solution follows whichever of the conflicting constraints is strongest.
TEST(SimplexSolverTest, OptionalInequalityGivesWayOnlyToStrongerConstraints)
{
    // Intrinsic width 100: hugging (<= 100 @250) and compression resistance (>= 100 @750).
    struct Case {
        double wanted;
        double priority;
        double expected;
    } cases[] = {
        {300, 500, 300}, // beats hugging
        {300, 100, 100}, // loses to hugging
        {40, 500, 100},  // loses to compression resistance
        {40, 1000, 40},  // required beats everything
    };
    for (const Case& testCase : cases) {
        SimplexSolver solver;
        SolverVariable width("width");
        ASSERT_FALSE(solver.addConstraint({width, Relation::LessOrEqual, 100.0, 250}).isError());
        ASSERT_FALSE(solver.addConstraint({width, Relation::GreaterOrEqual, 100.0, 750}).isError());
        // A priority of 1000 or more is mapped to Strength::Required, which beats every optional
        // bound. That is why the last case reaches 40 even against compression resistance at 750.
        double strength = testCase.priority >= 1000 ? Strength::Required : testCase.priority;
        ASSERT_FALSE(solver.addConstraint({width, Relation::Equal, testCase.wanted, strength}).isError());
        solver.updateVariables();
        EXPECT_NEAR(width.value(), testCase.expected, 1e-9) << testCase.wanted << " @" << testCase.priority;
    }
}

TEST(SimplexSolverTest, EditVariablesFollowSuggestionsWithinRequiredBounds)
{
    SimplexSolver solver;
    SolverVariable left("left"), right("right"), middle("middle");
    // middle is written as middle + middle, so this states 2·middle = left + right. middle is the
    // midpoint of left and right.
    ASSERT_FALSE(solver
                     .addConstraint({SolverExpression(middle).add(middle, 1.0), Relation::Equal,
                                     SolverExpression(left).add(right, 1.0)})
                     .isError());
    ASSERT_FALSE(solver.addConstraint({SolverExpression(left).addConstant(10), Relation::LessOrEqual, right})
                     .isError());
    ASSERT_FALSE(solver.addConstraint({left, Relation::GreaterOrEqual, 0.0}).isError());
    ASSERT_FALSE(solver.addConstraint({right, Relation::LessOrEqual, 100.0}).isError());

    ASSERT_FALSE(solver.addEditVariable(middle, Strength::Strong).isError());
    // A second edit on the same variable is refused. So is an edit at Required strength, because
    // edits must stay optional.
    EXPECT_TRUE(solver.addEditVariable(middle, Strength::Strong).isError());
    EXPECT_TRUE(solver.addEditVariable(left, Strength::Required).isError());

    ASSERT_FALSE(solver.suggestValue(middle, 50).isError());
    solver.updateVariables();
    EXPECT_NEAR(middle.value(), 50, 1e-9);
    EXPECT_NEAR(left.value() + right.value(), 100, 1e-9);

    // Beyond what the required constraints allow, the edit gets as close as it can.
    ASSERT_FALSE(solver.suggestValue(middle, 200).isError());
    solver.updateVariables();
    EXPECT_NEAR(right.value(), 100, 1e-9);
    EXPECT_NEAR(middle.value(), 95, 1e-9);

    ASSERT_FALSE(solver.suggestValue(middle, 20).isError());
    solver.updateVariables();
    EXPECT_NEAR(middle.value(), 20, 1e-9);
    EXPECT_LE(left.value() + 10, right.value() + 1e-9);

    // A non-finite suggestion is refused. So is a suggestion for a variable that has no edit.
    EXPECT_TRUE(solver.suggestValue(middle, std::numeric_limits<double>::infinity()).isError());
    EXPECT_TRUE(solver.suggestValue(left, 1).isError());
    ASSERT_FALSE(solver.removeEditVariable(middle).isError());
    EXPECT_FALSE(solver.hasEditVariable(middle));
}

TEST(SimplexSolverTest, RemovingAndReaddingRequiredConstraintsKeepsTheTableauSound)
{
    SimplexSolver solver;
    SolverVariable a("a"), b("b");
    SolverConstraint sum(SolverExpression(a).add(b, 1.0), Relation::Equal, 100.0);
    SolverConstraint pinA(a, Relation::Equal, 30.0);
    SolverConstraint preferB(b, Relation::Equal, 10.0, Strength::Weak);
    // Three full add/remove cycles check that removal leaves nothing that changes the next round's
    // result.
    for (int round = 0; round < 3; ++round) {
        ASSERT_FALSE(solver.addConstraint(sum).isError());
        ASSERT_FALSE(solver.addConstraint(pinA).isError());
        ASSERT_FALSE(solver.addConstraint(preferB).isError());
        solver.updateVariables();
        EXPECT_NEAR(a.value(), 30, 1e-9);
        EXPECT_NEAR(b.value(), 70, 1e-9);
        // With a = 30 gone, only the weak b = 10 remains against the required sum. So b = 10 and a
        // = 90.
        ASSERT_FALSE(solver.removeConstraint(pinA).isError());
        solver.updateVariables();
        EXPECT_NEAR(b.value(), 10, 1e-9);
        EXPECT_NEAR(a.value(), 90, 1e-9);
        ASSERT_FALSE(solver.removeConstraint(sum).isError());
        ASSERT_FALSE(solver.removeConstraint(preferB).isError());
    }
    // After every round removes all three constraints, the solver holds none.
    EXPECT_EQ(solver.constraintCount(), 0u);
}

TEST(SimplexSolverTest, ConstantsChangeInPlaceAndRefusedChangesLeaveTheSolutionAlone)
{
    SimplexSolver solver;
    SolverVariable left("left"), width("width"), right("right");
    SolverConstraint sum(right, Relation::Equal, SolverExpression(left).add(width, 1.0));
    SolverConstraint pinLeft(left, Relation::Equal, 10.0);
    SolverConstraint minimumWidth(width, Relation::GreaterOrEqual, 50.0);
    SolverConstraint preferredRight(right, Relation::Equal, 70.0, Strength::Medium);
    SolverConstraint limit(right, Relation::LessOrEqual, 200.0);
    for (auto& constraint : {sum, pinLeft, minimumWidth, preferredRight, limit})
        ASSERT_FALSE(solver.addConstraint(constraint).isError());
    solver.updateVariables();
    EXPECT_NEAR(right.value(), 70, 1e-9);

    // Each step: the constraint, its new constant (of left − right), whether it is refused, and
    // where left and right end up.
    struct Step {
        const SolverConstraint& constraint;
        double constant;
        bool refused;
        double left;
        double right;
    } steps[] = {
        {preferredRight, -120, false, 10, 120}, // the optional preference moves
        {pinLeft, -30, false, 30, 120},         // a required equality moves
        {minimumWidth, -150, false, 30, 180},   // a required inequality pushes past the preference
        {limit, -150, true, 30, 180},           // right <= 150 contradicts left 30 + width >= 150
        {pinLeft, -100, true, 30, 180},         // left 100 + width 150 exceeds right <= 200
        {minimumWidth, -20, false, 30, 120},    // the preference is free to hold again
        {preferredRight, -120, false, 30, 120}, // unchanged constant: nothing to do
    };
    for (const Step& step : steps) {
        double before = step.constraint.expression().constant();
        auto changed = solver.setConstant(step.constraint, step.constant);
        EXPECT_EQ(changed.isError(), step.refused) << step.constant;
        // A refused change must also leave the constraint's own constant unchanged. An accepted
        // one writes the new constant into the shared constraint object.
        EXPECT_EQ(step.constraint.expression().constant(), step.refused ? before : step.constant);
        solver.updateVariables();
        EXPECT_NEAR(left.value(), step.left, 1e-9) << step.constant;
        EXPECT_NEAR(right.value(), step.right, 1e-9) << step.constant;
        // The required sum must hold after every step, refused or not.
        EXPECT_NEAR(right.value(), left.value() + width.value(), 1e-9);
    }

    // A NaN constant is refused. So is changing a constraint this solver never held.
    EXPECT_TRUE(solver.setConstant(limit, std::numeric_limits<double>::quiet_NaN()).isError());
    EXPECT_TRUE(solver.setConstant(SolverConstraint(left, Relation::Equal, 1.0), 2).isError()); // not added
}

TEST(SimplexSolverTest, RedundantRequiredEqualityRefusesAConstantThatBreaksIt)
{
    SimplexSolver solver;
    SolverVariable x("x");
    SolverConstraint first(x, Relation::Equal, 10.0);
    // 2x = 20 is the same condition as x = 10, so both required equalities can coexist.
    SolverConstraint second(SolverExpression(x, 2.0), Relation::Equal, 20.0); // the same line again
    ASSERT_FALSE(solver.addConstraint(first).isError());
    ASSERT_FALSE(solver.addConstraint(second).isError());
    // x = 20 would break 2x = 20 and 2x = 30 would break x = 10. Both changes are refused and x
    // stays 10.
    EXPECT_TRUE(solver.setConstant(first, -20).isError());
    EXPECT_TRUE(solver.setConstant(second, -30).isError());
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 10, 1e-9);

    ASSERT_FALSE(solver.removeConstraint(second).isError());
    // Once the duplicate is gone, nothing else pins x, so the new constant is accepted.
    ASSERT_FALSE(solver.setConstant(first, -20).isError());
    solver.updateVariables();
    EXPECT_NEAR(x.value(), 20, 1e-9);
}

TEST(SimplexSolverTest, ConstraintHeldByTwoSolversChangesInEachOnItsOwn)
{
    SolverVariable x("x");
    SolverConstraint pin(x, Relation::Equal, 10.0);
    SimplexSolver first;
    SimplexSolver second;
    ASSERT_FALSE(first.addConstraint(pin).isError());
    ASSERT_FALSE(second.addConstraint(pin).isError());
    // first's change must not reach second. second still solves x = 10 until it changes the
    // constant itself.
    ASSERT_FALSE(first.setConstant(pin, -30).isError());
    second.updateVariables();
    EXPECT_NEAR(x.value(), 10, 1e-9);
    ASSERT_FALSE(second.setConstant(pin, -30).isError());
    second.updateVariables();
    // Both solvers write the same variable, so x shows whichever solver updated last.
    EXPECT_NEAR(x.value(), 30, 1e-9);
}

TEST(SimplexSolverTest, EditVariableFollowsSuggestionsAfterItsBoundsAreRemovedAndReadded)
{
    SimplexSolver solver;
    SolverVariable x("x");
    SolverConstraint ceiling(x, Relation::LessOrEqual, 100.0);
    ASSERT_FALSE(solver.addConstraint(ceiling).isError());
    ASSERT_FALSE(solver.addEditVariable(x, Strength::Strong).isError());
    struct Step {
        // Each step is a suggestion or a removal or re-adding of the ceiling. It is followed by an
        // update and the expected value of x.
        enum { Suggest, RemoveCeiling, AddCeiling } action;
        double value;
        double expected;
    } steps[] = {
        {Step::Suggest, 150, 100},
        {Step::RemoveCeiling, 0, 150}, // the last suggestion holds once nothing
                                       // stops it
        {Step::Suggest, 300, 300},
        {Step::AddCeiling, 0, 100},
        {Step::Suggest, 40, 40},
        {Step::RemoveCeiling, 0, 40},
    };
    for (const Step& step : steps) {
        switch (step.action) {
        case Step::Suggest:
            ASSERT_FALSE(solver.suggestValue(x, step.value).isError());
            break;
        case Step::RemoveCeiling:
            ASSERT_FALSE(solver.removeConstraint(ceiling).isError());
            break;
        case Step::AddCeiling:
            ASSERT_FALSE(solver.addConstraint(ceiling).isError());
            break;
        }
        solver.updateVariables();
        // &step - steps is the step's index in the array, printed on failure.
        EXPECT_NEAR(x.value(), step.expected, 1e-9) << &step - steps;
    }
}

// Drives one solver through long runs of random adds, removals, constant changes and suggestions,
// and after every step compares its solution with a solver built afresh from the constraints it
// holds. A refused change must leave every value as it was. Each variable has a faint stay of its
// own and optional strengths are distinct, so the best solution is unique.
TEST(SimplexSolverTest, IncrementalChangesMatchAFreshSolve)
{
    std::mt19937 random(20261212);
    // Returns a number in [0, limit) by modulo of the generator's output. limit must be positive.
    auto below = [&](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };
    constexpr int VariableCount = 5;
    for (int run = 0; run < 25; ++run) {
        std::vector<SolverVariable> variables;
        for (int index = 0; index < VariableCount; ++index)
            variables.emplace_back("v" + std::to_string(index));
        SolverVariable& edited = variables[0];
        SimplexSolver solver;
        std::vector<SolverConstraint> held;
        for (auto& variable : variables) {
            // One optional equality per variable at a strength between 0.5 and about 1.5, below
            // every other strength used. Each variable then has a value even when nothing else
            // constrains it.
            held.emplace_back(variable, Relation::Equal, double(below(100)), 0.5 + below(1000) / 1000.0);
            ASSERT_FALSE(solver.addConstraint(held.back()).isError());
        }
        const size_t stayCount = held.size();
        // Between 500 and 1499, so the edit can beat or lose to the random optional constraints,
        // whose strengths range from 10 to about 10010.
        double editStrength = 500 + below(1000);
        std::optional<double> suggestion;
        std::vector<double> previous(VariableCount, 0.0);

        for (int step = 0; step < 60; ++step) {
            int action = below(100);
            bool refused = false;
            // Adding is forced when only the stays are held. This keeps the removal branch from
            // calling below(0), a modulo by zero.
            if (action < 35 || held.size() == stayCount) {
                SolverExpression expression(double(below(200) - 100));
                expression.add(variables[below(VariableCount)], below(2) ? 1.0 : -1.0);
                if (below(2))
                    expression.add(variables[below(VariableCount)], below(2) ? 2.0 : -0.5);
                // About one added constraint in three is optional, with a strength from 10 to
                // 10009.9. The rest are required and may be refused as contradictory.
                double strength = below(3) == 0 ? 10.0 + below(100000) / 10.0 : Strength::Required;
                // The random number 0–2 is cast to a relation. The constant lives in the
                // expression, so the right side is 0.
                SolverConstraint constraint(expression, static_cast<Relation>(below(3)), 0.0, strength);
                refused = solver.addConstraint(constraint).isError();
                if (!refused)
                    held.push_back(constraint);
            } else if (action < 55) {
                // Only constraints after the stays are removed, so every variable keeps its stay.
                size_t index = stayCount + below(static_cast<int>(held.size() - stayCount));
                ASSERT_FALSE(solver.removeConstraint(held[index]).isError());
                held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
            } else if (action < 85) {
                size_t index = below(static_cast<int>(held.size()));
                // Any held constraint, stays included, may get a new constant. A refusal is
                // recorded so the values can be checked against the previous step.
                refused = solver.setConstant(held[index], double(below(200) - 100)).isError();
            } else if (action < 90) {
                if (suggestion) {
                    ASSERT_FALSE(solver.removeEditVariable(edited).isError());
                    suggestion.reset();
                } else {
                    ASSERT_FALSE(solver.addEditVariable(edited, editStrength).isError());
                    // The fresh solver is told 0 when an edit was just added with no suggestion
                    // yet, so a new edit is expected to start at a suggestion of 0.
                    suggestion = 0;
                }
            } else if (suggestion) {
                suggestion = below(300) - 150;
                ASSERT_FALSE(solver.suggestValue(edited, *suggestion).isError());
            }

            solver.updateVariables();
            // Values are copied out before the fresh solve, because both solvers write the same
            // variables.
            std::vector<double> incremental;
            for (auto& variable : variables)
                incremental.push_back(variable.value());
            if (refused) {
                for (int index = 0; index < VariableCount; ++index)
                    ASSERT_NEAR(incremental[index], previous[index], 1e-6)
                        << "run " << run << " step " << step;
            }
            previous = incremental;

            // held carries the current constants, since setConstant changes the shared objects.
            // Every held constraint must be accepted by an empty solver.
            SimplexSolver fresh;
            for (auto& constraint : held)
                ASSERT_FALSE(fresh.addConstraint(constraint).isError());
            if (suggestion) {
                ASSERT_FALSE(fresh.addEditVariable(edited, editStrength).isError());
                ASSERT_FALSE(fresh.suggestValue(edited, *suggestion).isError());
            }
            fresh.updateVariables();
            for (int index = 0; index < VariableCount; ++index)
                ASSERT_NEAR(incremental[index], variables[index].value(), 1e-6)
                    << "run " << run << " step " << step << " variable " << index;
        }
    }
}

} // namespace
} // namespace platform
