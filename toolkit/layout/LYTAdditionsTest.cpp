/*
 * Exercises the layout language's list operations, attribute getters and both distribution
 * functions. Each test builds views under a parent and installs constraints through these
 * functions. It then either runs layoutIfNeeded and checks the solved frames, or reads back the
 * installed constraints. Row holds three subviews of a 200 × 300 root and can pin the axis not
 * under test, so the solver has a full position for each view. Expected spans are worked out from
 * the parent's length.
 */
#include "toolkit/layout/LYTAdditions.h"

#include "platform/ui/ViewController.h"
#include "toolkit/layout/LYTViewConstraint.h"

#include <gtest/gtest.h>

using namespace toolkit;
using platform::LayoutAttribute;
using platform::LayoutAxis;
using platform::Rect;
using platform::View;

namespace {

// Three views in a 200 × 300 parent.
struct Row {
    View root{Rect(0, 0, 200, 300)};
    // Non-owning pointers: root owns the subviews through the unique_ptrs handed to addSubview, so
    // they live as long as the Row.
    std::vector<View*> views;

    Row()
    {
        for (int index = 0; index < 3; ++index)
            views.push_back(&root.addSubview(std::make_unique<View>()));
    }

    // Pins the other axis so the solver has every view placed.
    void pinCrossAxis(LayoutAxis axis)
    {
        // The list form runs the block once per view, so each view gets its own top and height, or
        // left and width.
        lyt_makeConstraints(views, [&](LYTConstraintMaker& make) {
            if (axis == LayoutAxis::Horizontal) {
                make.top().equalTo(root);
                make.height().equalTo(20);
            } else {
                make.left().equalTo(root);
                make.width().equalTo(20);
            }
        });
    }
};

// Mixing Row into the fixture lets TEST_F bodies use root, views and pinCrossAxis directly; each
// test pins the cross axis itself when it needs to.
struct LYTDistributionTest : Row, ::testing::Test {};

} // namespace

TEST(LYTAdditionsTest, FixedItemLengthLeavesEqualGaps)
{
    struct Case {
        LayoutAxis axis;
        double length, lead, tail;
        std::vector<std::pair<double, double>> spans;
    };
    // First case: 200 − 10 − 10 = 180 of room, less 3 × 50, leaves 30 for two gaps of 15, giving
    // 10–60, 75–125 and 140–190. The vertical case leaves 130 of 300, so its gaps are 65.
    const Case cases[] = {
        {LayoutAxis::Horizontal, 50, 10, 10, {{10, 60}, {75, 125}, {140, 190}}},
        {LayoutAxis::Horizontal, 40, 0, 20, {{0, 40}, {70, 110}, {140, 180}}},
        {LayoutAxis::Vertical, 50, 10, 10, {{10, 60}, {125, 175}, {240, 290}}},
    };
    for (const Case& testCase : cases) {
        // A fresh row per case, so no case sees constraints installed by an earlier one.
        Row row;
        row.pinCrossAxis(testCase.axis);
        auto& views = row.views;
        auto& root = row.root;
        lyt_distributeViewsAlongAxisWithFixedItemLengthLeadSpacingTailSpacing(
            views, testCase.axis, testCase.length, testCase.lead, testCase.tail);
        // Solves the installed constraints before the frames are read.
        root.layoutIfNeeded();
        for (std::size_t index = 0; index < 3; ++index) {
            Rect frame = views[index]->frame();
            double start = testCase.axis == LayoutAxis::Horizontal ? frame.minX() : frame.minY();
            double end = testCase.axis == LayoutAxis::Horizontal ? frame.maxX() : frame.maxY();
            EXPECT_NEAR(start, testCase.spans[index].first, 1e-6) << index;
            EXPECT_NEAR(end, testCase.spans[index].second, 1e-6) << index;
        }
    }
}

TEST_F(LYTDistributionTest, TheMiddleViewOfAFixedLengthRowUsesMultiplierAndOffset)
{
    lyt_distributeViewsAlongAxisWithFixedItemLengthLeadSpacingTailSpacing(views, LayoutAxis::Horizontal, 50,
                                                                          10, 10);
    // No pinning or layout here: the test reads the middle view's installed constraints instead of
    // frames.
    auto installed = LYTViewConstraint::installedConstraintsForView(*views[1]);
    auto right = std::find_if(installed.begin(), installed.end(), [](auto& constraint) {
        return constraint->firstViewAttribute().layoutAttribute() == LayoutAttribute::Right;
    });
    ASSERT_NE(right, installed.end());
    // Matches the first table case: 0.5 × 200 + 25 = 125, the middle view's right edge in a
    // 200-wide parent.
    EXPECT_EQ((*right)->layoutMultiplier(), 0.5);
    EXPECT_EQ((*right)->layoutConstant(), 25);
}

TEST_F(LYTDistributionTest, FixedSpacingSharesTheRoomBetweenLeadAndTail)
{
    pinCrossAxis(LayoutAxis::Horizontal);
    lyt_distributeViewsAlongAxisWithFixedSpacingLeadSpacingTailSpacing(views, LayoutAxis::Horizontal, 5, 10,
                                                                       20);
    root.layoutIfNeeded();
    // (200 - 10 - 20 - 2 × 5) / 3 = 53.33 each.
    double width = 160.0 / 3;
    for (std::size_t index = 0; index < 3; ++index) {
        // Each start is lead + index × (width + spacing): index 2 starts at 10 + 2 × 58.33 =
        // 126.67 and ends at 180, leaving the 20 of tail spacing.
        EXPECT_NEAR(views[index]->frame().minX(), 10 + index * (width + 5), 1e-6) << index;
        EXPECT_NEAR(views[index]->frame().width(), width, 1e-6) << index;
    }
}

TEST_F(LYTDistributionTest, ShortListsAndStrangersChangeNothingOrRelateToTheirOwnSuperview)
{
    // A single view gives nothing to distribute, so the parent gains no constraints.
    lyt_distributeViewsAlongAxisWithFixedSpacingLeadSpacingTailSpacing({views[0]}, LayoutAxis::Horizontal, 5,
                                                                       10, 10);
    EXPECT_TRUE(root.constraints().empty());

    // Two views in different trees: no common superview, so each side relates to its own superview.
    View otherRoot{Rect(0, 0, 100, 100)};
    View& stranger = otherRoot.addSubview(std::make_unique<View>());
    EXPECT_EQ(lyt_commonSuperviewOfViews({views[0], &stranger}), nullptr);
    // Two 30-long views in a 100-wide parent: 100 − 10 − 10 − 2 × 30 leaves one gap of 20, so the
    // second view spans 60–90 of its own parent.
    lyt_distributeViewsAlongAxisWithFixedItemLengthLeadSpacingTailSpacing({views[0], &stranger},
                                                                          LayoutAxis::Horizontal, 30, 10, 10);
    // Distribution fixes only the horizontal axis, so the stranger's top and height are set here
    // for the solver to place it fully.
    lyt_makeConstraints(stranger, [](LYTConstraintMaker& make) {
        make.top().equalTo(0);
        make.height().equalTo(10);
    });
    otherRoot.layoutIfNeeded();
    EXPECT_EQ(stranger.frame(), Rect(60, 0, 30, 10));
}

TEST_F(LYTDistributionTest, CommonSuperviewOfAList)
{
    View& nested = views[0]->addSubview(std::make_unique<View>());
    EXPECT_EQ(lyt_commonSuperviewOfViews({&nested, views[2]}), &root);
    // The null entry is skipped, and the answer can be a listed view itself when the other lies
    // inside it.
    EXPECT_EQ(lyt_commonSuperviewOfViews({nullptr, &nested, views[0]}), views[0]);
    EXPECT_EQ(lyt_commonSuperviewOfViews({}), nullptr);
}

TEST(LYTAdditionsTest, ListsInstallOnEveryViewInOrder)
{
    View root{Rect(0, 0, 100, 100)};
    View& a = root.addSubview(std::make_unique<View>());
    View& b = root.addSubview(std::make_unique<View>());
    auto made = lyt_makeConstraints({&a, &b}, [](LYTConstraintMaker& make) {
        make.width().equalTo(10);
        make.height().equalTo(20);
    });
    // Each attribute on each view becomes its own view constraint, with all of a's before b's.
    ASSERT_EQ(made.size(), 4u);
    // dynamic_cast to a reference throws std::bad_cast if the entry is not a view constraint.
    EXPECT_EQ(dynamic_cast<LYTViewConstraint&>(*made[0]).firstViewAttribute().view(), &a);
    EXPECT_EQ(dynamic_cast<LYTViewConstraint&>(*made[3]).firstViewAttribute().view(), &b);
}

TEST(LYTAdditionsTest, LayoutGuideAttributesUseTheControllersView)
{
    platform::ViewController controller;
    struct Case {
        LYTViewAttribute attribute;
        platform::LayoutItem* item;
        LayoutAttribute layoutAttribute;
    };
    // The bare getters name the guide's inner edge: the bottom of the top guide and the top of the
    // bottom guide.
    const Case cases[] = {
        {lyt_topLayoutGuide(controller), &controller.topLayoutGuide(), LayoutAttribute::Bottom},
        {lyt_topLayoutGuideTop(controller), &controller.topLayoutGuide(), LayoutAttribute::Top},
        {lyt_topLayoutGuideBottom(controller), &controller.topLayoutGuide(), LayoutAttribute::Bottom},
        {lyt_bottomLayoutGuide(controller), &controller.bottomLayoutGuide(), LayoutAttribute::Top},
        {lyt_bottomLayoutGuideTop(controller), &controller.bottomLayoutGuide(), LayoutAttribute::Top},
        {lyt_bottomLayoutGuideBottom(controller), &controller.bottomLayoutGuide(), LayoutAttribute::Bottom},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.attribute.view(), &controller.view());
        EXPECT_EQ(testCase.attribute.item(), testCase.item);
        EXPECT_EQ(testCase.attribute.layoutAttribute(), testCase.layoutAttribute);
    }
}

TEST(LYTAdditionsTest, SafeAreaAttributesNameTheViewsSafeAreaGuide)
{
    View root{Rect(0, 0, 320, 480)};
    View& child = root.addSubview(std::make_unique<View>());
    struct Case {
        LYTViewAttribute attribute;
        LayoutAttribute layoutAttribute;
    };
    const Case cases[] = {
        {lyt_safeAreaLayoutGuide(root), LayoutAttribute::Bottom},
        {lyt_safeAreaLayoutGuideTop(root), LayoutAttribute::Top},
        {lyt_safeAreaLayoutGuideBottom(root), LayoutAttribute::Bottom},
        {lyt_safeAreaLayoutGuideLeft(root), LayoutAttribute::Left},
        {lyt_safeAreaLayoutGuideRight(root), LayoutAttribute::Right},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.layoutAttribute));
        EXPECT_EQ(testCase.attribute.view(), &root);
        EXPECT_EQ(testCase.attribute.item(), &root.safeAreaLayoutGuide());
        EXPECT_EQ(testCase.attribute.layoutAttribute(), testCase.layoutAttribute);
    }

    // A view pinned inside the safe area by them is laid out there.
    lyt_makeConstraints(child, [&](LYTConstraintMaker& make) {
        make.top().equalTo(lyt_safeAreaLayoutGuideTop(root)).offset(5);
        make.left().equalTo(lyt_safeAreaLayoutGuideLeft(root)).offset(10);
        make.right().equalTo(lyt_safeAreaLayoutGuideRight(root)).offset(-10);
        make.bottom().equalTo(lyt_safeAreaLayoutGuide(root)).offset(-5);
    });
    root.layoutIfNeeded();
    // Insets of 10 at the sides and 5 at top and bottom give 320 − 20 = 300 by 480 − 10 = 470, so
    // the guide here covers the whole root.
    EXPECT_EQ(child.frame(), Rect(10, 5, 300, 470));
}
