/*
 * Checks the maker's list bookkeeping on a 320 by 480 root holding two subviews: chains collapse
 * into one group, masks expand in the fixed attribute order, and list relations replace an entry
 * in place. It also checks that group() shares its children with the list and that install()
 * empties the list. One test lays out for real to check that insets become signed constants.
 */
#include "toolkit/layout/LYTConstraintMaker.h"

#include "toolkit/layout/LYTAdditions.h"
#include "toolkit/layout/LYTCompositeConstraint.h"
#include "toolkit/layout/LYTLayoutConstraint.h"
#include "toolkit/layout/LYTViewConstraint.h"

#include <gtest/gtest.h>

using namespace toolkit;
using platform::LayoutAttribute;
using platform::LayoutRelation;
using platform::Rect;
using platform::View;

namespace {

struct LYTConstraintMakerTest : ::testing::Test {
    View root{Rect(0, 0, 320, 480)};
    View& view = root.addSubview(std::make_unique<View>());
    View& other = root.addSubview(std::make_unique<View>());
    // Each test starts with an empty maker for view; other and root serve as second items.
    std::shared_ptr<LYTConstraintMaker> maker = LYTConstraintMaker::create(view);

    // Casts the whole to a group and each child to a single view constraint; a child of another
    // kind comes back null, which the tests assert against.
    static std::vector<LYTViewConstraint*> children(const LYTConstraint& constraint)
    {
        std::vector<LYTViewConstraint*> result;
        for (auto& child : dynamic_cast<const LYTCompositeConstraint&>(constraint).childConstraints())
            result.push_back(dynamic_cast<LYTViewConstraint*>(child.get()));
        return result;
    }
};

} // namespace

TEST_F(LYTConstraintMakerTest, ChainedAttributesGrowOneGroupInTheMakersList)
{
    // left() appends one entry; right() and top() then fold into it, so the list still holds one
    // group of three.
    maker->left().right().top().equalTo(other).offset(5);
    ASSERT_EQ(maker->constraints().size(), 1u);
    auto group = children(*maker->constraints()[0]);
    ASSERT_EQ(group.size(), 3u);
    LayoutAttribute expected[] = {LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Top};
    for (std::size_t index = 0; index < 3; ++index) {
        ASSERT_NE(group[index], nullptr);
        EXPECT_EQ(group[index]->firstViewAttribute().layoutAttribute(), expected[index]);
        // Relating to a bare view means the same attribute of that view.
        ASSERT_TRUE(group[index]->secondViewAttribute());
        EXPECT_EQ(*group[index]->secondViewAttribute(), LYTViewAttribute(other, expected[index]));
        // One offset applied after the chain reaches every child.
        EXPECT_EQ(group[index]->layoutConstant(), 5);
    }
}

TEST_F(LYTConstraintMakerTest, AttributeMasksWalkTheFixedOrder)
{
    struct Case {
        LYTAttributeMask mask;
        std::vector<LayoutAttribute> attributes;
    };
    // 2048 is bit 11, which two listed attributes share, so both appear. Bits 13 and 20 pick the
    // first and last margin attributes in the order.
    const Case cases[] = {
        {2048, {LayoutAttribute::Baseline, LayoutAttribute::LastBaseline}},
        {LYTAttributeMaskEdges,
         {LayoutAttribute::Left, LayoutAttribute::Right, LayoutAttribute::Top, LayoutAttribute::Bottom}},
        {LYTAttributeMaskSize, {LayoutAttribute::Width, LayoutAttribute::Height}},
        {LYTAttributeMaskCenter, {LayoutAttribute::CenterX, LayoutAttribute::CenterY}},
        {(1 << 20) | (1 << 13), {LayoutAttribute::LeftMargin, LayoutAttribute::CenterYWithinMargins}},
        {1, {}}, // bit 0 means nothing, yet an empty group is appended
    };
    for (const Case& testCase : cases) {
        auto fresh = LYTConstraintMaker::create(view);
        // A fresh maker per case keeps each mask's group at index 0.
        fresh->attributes(testCase.mask);
        ASSERT_EQ(fresh->constraints().size(), 1u) << testCase.mask;
        auto group = children(*fresh->constraints()[0]);
        ASSERT_EQ(group.size(), testCase.attributes.size()) << testCase.mask;
        for (std::size_t index = 0; index < group.size(); ++index)
            EXPECT_EQ(group[index]->firstViewAttribute().layoutAttribute(), testCase.attributes[index])
                << testCase.mask;
    }
}

TEST_F(LYTConstraintMakerTest, EqualToAListReplacesTheConstraintByAGroupInItsPlace)
{
    maker->width().equalTo(100);
    maker->left().equalTo({other, root});
    maker->height().equalTo(20);
    ASSERT_EQ(maker->constraints().size(), 3u);
    // The list relation swapped the left constraint for a group at index 1, so width and height
    // keep indices 0 and 2.
    auto group = children(*maker->constraints()[1]);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(*group[0]->secondViewAttribute(), LYTViewAttribute(other, LayoutAttribute::Left));
    EXPECT_EQ(*group[1]->secondViewAttribute(), LYTViewAttribute(root, LayoutAttribute::Left));
}

TEST_F(LYTConstraintMakerTest, GroupCollectsWhatItsBlockMadeWithoutJoiningTheList)
{
    maker->width().equalTo(10);
    auto grouped = maker->group([&] {
        maker->left().equalTo(other);
        maker->top().equalTo(other);
    });
    EXPECT_EQ(maker->constraints().size(), 3u);
    EXPECT_EQ(children(*grouped).size(), 2u);
    // The group's children are the same objects as list entries 1 and 2, so the offset reaches
    // index 1 while the earlier width at index 0 keeps 10.
    grouped->offset(7);
    EXPECT_EQ(dynamic_cast<LYTViewConstraint&>(*maker->constraints()[1]).layoutConstant(), 7);
    EXPECT_EQ(dynamic_cast<LYTViewConstraint&>(*maker->constraints()[0]).layoutConstant(), 10);
}

TEST_F(LYTConstraintMakerTest, EdgesWithInsetsPinEachSide)
{
    lyt_makeConstraints(view, [&](LYTConstraintMaker& make) {
        make.edges().equalTo(root).insets({10, 10, 10, 10});
    });
    root.layoutIfNeeded();
    // Insets of 10 on each side give 320 - 20 = 300 wide and 480 - 20 = 460 high, starting at 10,
    // 10.
    EXPECT_EQ(view.frame(), Rect(10, 10, 300, 460));
    std::map<LayoutAttribute, double> constants;
    for (auto& installed : LYTViewConstraint::installedConstraintsForView(view))
        constants[installed->firstViewAttribute().layoutAttribute()] = installed->layoutConstant();
    EXPECT_EQ(constants[LayoutAttribute::Left], 10);
    EXPECT_EQ(constants[LayoutAttribute::Top], 10);
    // Right and bottom insets become negative constants because those sides sit inside the second
    // item's matching side.
    EXPECT_EQ(constants[LayoutAttribute::Right], -10);
    EXPECT_EQ(constants[LayoutAttribute::Bottom], -10);
}

TEST_F(LYTConstraintMakerTest, InstallEmptiesTheListAndAnswersWhatItHeld)
{
    maker->width().equalTo(40);
    maker->height().equalTo(30);
    auto installed = maker->install();
    EXPECT_EQ(installed.size(), 2u);
    EXPECT_TRUE(maker->constraints().empty());
    // Both size constraints end up in the view's own constraints.
    EXPECT_EQ(view.constraints().size(), 2u);
}
