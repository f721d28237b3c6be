#include "platform/ui/SimplexSolver.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Relation = SolverRelation;

TEST(SimplexSolverTest, RequiredEqualitiesAndInequalitiesHold)
{
    SimplexSolver solver;
    SolverVariable left("left"), width("width"), right("right");
    // right = left + width, left = 10, width >= 50, right <= 40 is impossible together with the rest.
    ASSERT_FALSE(solver.addConstraint({ right, Relation::Equal, SolverExpression(left).add(width, 1.0) }).isError());
    ASSERT_FALSE(solver.addConstraint({ left, Relation::Equal, 10.0 }).isError());
    ASSERT_FALSE(solver.addConstraint({ width, Relation::GreaterOrEqual, 50.0 }).isError());
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(left.value(), 10);
    EXPECT_GE(width.value(), 50);
    EXPECT_DOUBLE_EQ(right.value(), left.value() + width.value());

    auto contradiction = solver.addConstraint({ right, Relation::LessOrEqual, 40.0 });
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
    SolverConstraint weak(x, Relation::Equal, 100.0, 250);
    SolverConstraint strong(x, Relation::Equal, 200.0, 750);
    ASSERT_FALSE(solver.addConstraint(weak).isError());
    ASSERT_FALSE(solver.addConstraint(strong).isError());
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 200);

    ASSERT_FALSE(solver.removeConstraint(strong).isError());
    solver.updateVariables();
    EXPECT_DOUBLE_EQ(x.value(), 100);
    EXPECT_TRUE(solver.removeConstraint(strong).isError());
    EXPECT_TRUE(solver.addConstraint(weak).isError()); // already there
}

TEST(SimplexSolverTest, OptionalInequalityGivesWayOnlyToStrongerConstraints)
{
    // Intrinsic width 100: hugging (<= 100 @250) and compression resistance (>= 100 @750).
    struct Case {
        double wanted;
        double priority;
        double expected;
    } cases[] = {
        { 300, 500, 300 }, // beats hugging
        { 300, 100, 100 }, // loses to hugging
        { 40, 500, 100 },  // loses to compression resistance
        { 40, 1000, 40 },  // required beats everything
    };
    for (const Case& testCase : cases) {
        SimplexSolver solver;
        SolverVariable width("width");
        ASSERT_FALSE(solver.addConstraint({ width, Relation::LessOrEqual, 100.0, 250 }).isError());
        ASSERT_FALSE(solver.addConstraint({ width, Relation::GreaterOrEqual, 100.0, 750 }).isError());
        double strength = testCase.priority >= 1000 ? Strength::Required : testCase.priority;
        ASSERT_FALSE(solver.addConstraint({ width, Relation::Equal, testCase.wanted, strength }).isError());
        solver.updateVariables();
        EXPECT_NEAR(width.value(), testCase.expected, 1e-9) << testCase.wanted << " @" << testCase.priority;
    }
}

TEST(SimplexSolverTest, EditVariablesFollowSuggestionsWithinRequiredBounds)
{
    SimplexSolver solver;
    SolverVariable left("left"), right("right"), middle("middle");
    ASSERT_FALSE(solver.addConstraint({ SolverExpression(middle).add(middle, 1.0), Relation::Equal, SolverExpression(left).add(right, 1.0) }).isError());
    ASSERT_FALSE(solver.addConstraint({ SolverExpression(left).addConstant(10), Relation::LessOrEqual, right }).isError());
    ASSERT_FALSE(solver.addConstraint({ left, Relation::GreaterOrEqual, 0.0 }).isError());
    ASSERT_FALSE(solver.addConstraint({ right, Relation::LessOrEqual, 100.0 }).isError());

    ASSERT_FALSE(solver.addEditVariable(middle, Strength::Strong).isError());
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
    for (int round = 0; round < 3; ++round) {
        ASSERT_FALSE(solver.addConstraint(sum).isError());
        ASSERT_FALSE(solver.addConstraint(pinA).isError());
        ASSERT_FALSE(solver.addConstraint(preferB).isError());
        solver.updateVariables();
        EXPECT_NEAR(a.value(), 30, 1e-9);
        EXPECT_NEAR(b.value(), 70, 1e-9);
        ASSERT_FALSE(solver.removeConstraint(pinA).isError());
        solver.updateVariables();
        EXPECT_NEAR(b.value(), 10, 1e-9);
        EXPECT_NEAR(a.value(), 90, 1e-9);
        ASSERT_FALSE(solver.removeConstraint(sum).isError());
        ASSERT_FALSE(solver.removeConstraint(preferB).isError());
    }
    EXPECT_EQ(solver.constraintCount(), 0u);
}

}
}
