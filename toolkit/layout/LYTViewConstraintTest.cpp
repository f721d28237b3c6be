/*
 * Exercises the view constraint through the maker entry points lyt_makeConstraints,
 * lyt_updateConstraints and lyt_remakeConstraints. The fixture provides a root with two subviews,
 * and a log capture reads what refusals print. The cases check which view receives each platform
 * constraint and what partner it gets, and how constants come from insets, sizes, points and
 * offsets. They also cover when an update reuses a constraint, what a remake removes, reactivation
 * of a still-held constraint, refusal logging, the common-superview search and attribute equality.
 */
#include "toolkit/layout/LYTViewConstraint.h"

#include "toolkit/layout/LYTAdditions.h"
#include "toolkit/layout/LYTCompositeConstraint.h"
#include "toolkit/layout/LYTLayoutConstraint.h"
#include "toolkit/layout/LYTViewState.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace toolkit;
using platform::LayoutAttribute;
using platform::Rect;
using platform::View;

namespace {

// Each test gets a fresh hierarchy: root 320 by 480, and two subviews, with other placed at (100,
// 0) and sized 50 by 50.
struct LYTViewConstraintTest : ::testing::Test {
    View root{Rect(0, 0, 320, 480)};
    View& view = root.addSubview(std::make_unique<View>());
    View& other = root.addSubview(std::make_unique<View>(Rect(100, 0, 50, 50)));

    // at() throws on a bad index, and the dynamic_cast throws if the entry is a group rather than
    // a single constraint.
    static LYTViewConstraint& single(const LYTConstraintList& list, std::size_t index = 0)
    {
        return dynamic_cast<LYTViewConstraint&>(*list.at(index));
    }
};

// Captures what the language logs while it lives.
struct LogCapture {
    // This is declared before previous so the buffer exists when the initializer below redirects
    // std::cerr into it.
    std::ostringstream text;
    std::streambuf* previous{std::cerr.rdbuf(text.rdbuf())};
    // The original buffer is restored when the capture goes out of scope, even if an assertion
    // fails.
    ~LogCapture() { std::cerr.rdbuf(previous); }
};

} // namespace

// A size with no partner stays a constant on the view itself, with no second item and constant
// 100.
TEST_F(LYTViewConstraintTest, AConstantSizeIsInstalledOnTheViewWithNoSecondItem)
{
    auto made = lyt_makeConstraints(view, [](LYTConstraintMaker& make) { make.width().equalTo(100); });
    auto live = single(made).layoutConstraint();
    ASSERT_TRUE(live);
    EXPECT_EQ(single(made).installedView(), &view);
    EXPECT_EQ(live->secondItem(), nullptr);
    EXPECT_EQ(live->secondAttribute(), LayoutAttribute::NotAnAttribute);
    EXPECT_EQ(live->constant(), 100);
    EXPECT_FALSE(view.translatesAutoresizingMaskIntoConstraints());
}

// A bare view partner takes the first attribute (Left), an explicit attribute is kept as given,
// and a partnerless top relates to root's Top. All four land on root and are recorded in view's
// installed set.
TEST_F(LYTViewConstraintTest, SecondSidesFollowWhatTheRelationWasGiven)
{
    auto made = lyt_makeConstraints(view, [&](LYTConstraintMaker& make) {
        make.left().equalTo(other);
        make.right().equalTo(lyt_right(other));
        make.top(); // no partner: the superview's top
        make.centerX().equalTo(lyt_right(other)).offset(3);
    });
    auto first = single(made, 0).layoutConstraint();
    EXPECT_EQ(first->secondItem(), &other);
    EXPECT_EQ(first->secondAttribute(), LayoutAttribute::Left);
    EXPECT_EQ(single(made, 0).installedView(), &root);
    EXPECT_EQ(single(made, 1).layoutConstraint()->secondAttribute(), LayoutAttribute::Right);
    auto top = single(made, 2).layoutConstraint();
    EXPECT_EQ(top->secondItem(), &root);
    EXPECT_EQ(top->secondAttribute(), LayoutAttribute::Top);
    EXPECT_EQ(single(made, 2).installedView(), &root);
    EXPECT_EQ(single(made, 3).layoutConstraint()->secondAttribute(), LayoutAttribute::Right);
    EXPECT_EQ(lyt_installedConstraints(view).size(), 4u);
}

TEST_F(LYTViewConstraintTest, InsetsMultipliersAndKeysSpreadOverGroups)
{
    auto maker = LYTConstraintMaker::create(view);
    // Chaining attributes builds a group of four children, one each for left, right, top and
    // bottom.
    auto& edges = maker->left().right().top().bottom();
    edges.insets({1, 2, 3, 4});
    auto& margin = maker->leftMargin();
    // leftMargin falls in the default branch of setInsets, so its constant stays 0.
    margin.insets({1, 2, 3, 4});
    edges.dividedBy(4).key("k");
    auto& group = dynamic_cast<LYTCompositeConstraint&>(edges);
    // With insets {top 1, left 2, bottom 3, right 4}: left takes 2, right takes -4, top takes 1
    // and bottom takes -3.
    double expectedConstants[] = {2, -4, 1, -3};
    for (std::size_t index = 0; index < 4; ++index) {
        auto& child = dynamic_cast<LYTViewConstraint&>(*group.childConstraints()[index]);
        EXPECT_EQ(child.layoutConstant(), expectedConstants[index]);
        // dividedBy(4) stores the reciprocal, so each child's multiplier is 0.25.
        EXPECT_EQ(child.layoutMultiplier(), 0.25);
        // The group keeps key "k" and each child is expected to get it suffixed with its index.
        EXPECT_EQ(child.lyt_key(), "k[" + std::to_string(index) + "]");
    }
    EXPECT_EQ(dynamic_cast<LYTViewConstraint&>(margin).layoutConstant(), 0);
    EXPECT_EQ(group.lyt_key(), "k");
}

TEST_F(LYTViewConstraintTest, BoxedValuesSetConstantsByKind)
{
    auto maker = LYTConstraintMaker::create(view);
    auto& centerX = dynamic_cast<LYTViewConstraint&>(maker->centerX());
    auto& height = dynamic_cast<LYTViewConstraint&>(maker->height());
    auto& bottom = dynamic_cast<LYTViewConstraint&>(maker->bottom());
    // Every constraint gets a point, a size, insets and an empty value. Only the part matching its
    // attribute kind changes its constant.
    for (LYTViewConstraint* constraint : {&centerX, &height, &bottom}) {
        constraint->valueOffset(platform::Point{6, 7});
        constraint->valueOffset(platform::Size{8, 9});
        constraint->equalTo(platform::EdgeInsets{1, 2, 3, 4});
        constraint->valueOffset(LYTValue()); // nothing: ignored
    }
    // centerX takes x = 6 from the point, height takes 9 from the size, and bottom takes -3 from
    // the insets' bottom of 3.
    EXPECT_EQ(centerX.layoutConstant(), 6);
    EXPECT_EQ(height.layoutConstant(), 9);
    EXPECT_EQ(bottom.layoutConstant(), -3);
    // Boxed values never become a partner.
    EXPECT_FALSE(bottom.secondViewAttribute());
}

TEST_F(LYTViewConstraintTest, UpdateChangesOnlyTheConstantOfAMatchingConstraint)
{
    lyt_makeConstraints(view, [&](LYTConstraintMaker& make) {
        make.left().equalTo(other).offset(5);
        make.width().equalTo(50);
    });
    // Only the left relation goes on root; the constant width goes on view.
    ASSERT_EQ(root.constraints().size(), 1u);
    auto firstLeft = std::dynamic_pointer_cast<LYTLayoutConstraint>(root.constraints()[0]);

    // The matching left differs only in constant, so the existing platform constraint is
    // retargeted from 5 to 20.
    lyt_updateConstraints(view, [&](LYTConstraintMaker& make) { make.left().equalTo(other).offset(20); });
    ASSERT_EQ(root.constraints().size(), 1u);
    EXPECT_EQ(root.constraints()[0], firstLeft);
    EXPECT_EQ(firstLeft->constant(), 20);
    // The update adopted an existing constraint, so its object is not recorded and the count stays
    // at the two from the first make.
    EXPECT_EQ(lyt_installedConstraints(view).size(), 2u);

    // A different priority or multiplier is another constraint.
    lyt_updateConstraints(view, [&](LYTConstraintMaker& make) {
        make.left().equalTo(other).offset(1).priorityHigh();
        make.width().equalTo(other).multipliedBy(2);
    });
    // A high priority and a multiplier of 2 make no match. Both are new constraints on root (1 + 2
    // = 3), and both are recorded (2 + 2 = 4).
    EXPECT_EQ(root.constraints().size(), 3u);
    EXPECT_EQ(lyt_installedConstraints(view).size(), 4u);
}

TEST_F(LYTViewConstraintTest, RemakeRemovesOnlyTheLanguagesConstraintsOfThatView)
{
    // This height constraint is made directly on the platform rather than through the language, so
    // remake must leave it alone.
    auto foreign =
        platform::LayoutConstraint::create(view, LayoutAttribute::Height, platform::LayoutRelation::Equal,
                                           nullptr, LayoutAttribute::NotAnAttribute, 1, 30)
            .value();
    ASSERT_FALSE(foreign->setActive(true).isError());
    // other's own recorded width shows that a remake only touches the given view.
    lyt_makeConstraints(other, [&](LYTConstraintMaker& make) { make.width().equalTo(10); });
    lyt_makeConstraints(view, [&](LYTConstraintMaker& make) {
        make.left().equalTo(other).offset(5);
        make.width().equalTo(50);
    });
    lyt_remakeConstraints(view, [&](LYTConstraintMaker& make) { make.top().equalTo(other); });

    EXPECT_EQ(lyt_installedConstraints(view).size(), 1u);
    EXPECT_TRUE(foreign->isActive());
    // view now holds only the foreign height, because the language width it held was removed by
    // the remake.
    EXPECT_EQ(view.constraints().size(), 1u); // the foreign height only
    EXPECT_EQ(root.constraints().size(), 1u); // the new top only
    EXPECT_EQ(root.constraints()[0]->firstAttribute(), LayoutAttribute::Top);
    EXPECT_EQ(lyt_installedConstraints(other).size(), 1u);
}

TEST_F(LYTViewConstraintTest, ReactivatingBringsBackTheSamePlatformConstraintWhileItIsHeld)
{
    // The left relation to other is installed on root.
    auto made = lyt_makeConstraints(view, [&](LYTConstraintMaker& make) { make.left().equalTo(other); });
    LYTViewConstraint& constraint = single(made);
    // This strong reference is the only thing keeping the platform constraint alive once root
    // drops it on deactivation.
    auto held = constraint.layoutConstraint();
    constraint.deactivate();
    EXPECT_FALSE(constraint.hasBeenInstalled());
    EXPECT_TRUE(lyt_installedConstraints(view).members().empty());
    EXPECT_TRUE(root.constraints().empty());
    constraint.activate();
    EXPECT_TRUE(constraint.hasBeenInstalled());
    // Reactivation reuses the held platform constraint instead of creating a new one.
    EXPECT_EQ(constraint.layoutConstraint(), held);
    EXPECT_EQ(root.constraints().size(), 1u);

    // Once nobody holds the deactivated one, activating makes a new one.
    held.reset();
    constraint.deactivate();
    // With no holder left, the weak pointer expires once root releases the deactivated constraint.
    EXPECT_EQ(constraint.layoutConstraint(), nullptr);
    constraint.activate();
    EXPECT_TRUE(constraint.hasBeenInstalled());
}

TEST_F(LYTViewConstraintTest, ChangingTheConstantAfterInstallingMovesTheLiveConstraint)
{
    auto made =
        lyt_makeConstraints(view, [&](LYTConstraintMaker& make) { make.left().equalTo(other).offset(5); });
    // Setting the offset after install goes through setLayoutConstant, which also updates the live
    // constraint.
    made[0]->offset(12);
    EXPECT_EQ(single(made).layoutConstraint()->constant(), 12);
}

TEST_F(LYTViewConstraintTest, RefusedConstraintsAreNotRecordedAndSayWhy)
{
    View stranger{Rect(0, 0, 10, 10)};
    LogCapture log;
    auto made = lyt_makeConstraints(view, [&](LYTConstraintMaker& make) {
        // stranger has no superview in common with view, so no view can receive the constraint.
        make.left().equalTo(stranger);            // no common superview
        // dividedBy(0) yields an infinite multiplier, which the platform refuses at creation.
        make.width().equalTo(other).dividedBy(0); // infinite multiplier
        make.height().equalTo(other).multipliedBy(std::nan(""));
    });
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_FALSE(single(made, index).hasBeenInstalled()) << index;
        EXPECT_EQ(single(made, index).layoutConstraint(), nullptr) << index;
    }
    EXPECT_TRUE(lyt_installedConstraints(view).members().empty());
    EXPECT_TRUE(root.constraints().empty());
    std::string text = log.text.str();
    EXPECT_NE(text.find("share no superview"), std::string::npos) << text;
    // Only the common-superview and non-finite refusals are checked by their text. The NaN case is
    // checked only by not being installed.
    EXPECT_NE(text.find("finite"), std::string::npos) << text;
}

TEST_F(LYTViewConstraintTest, ClosestCommonSuperviewWalksBothChains)
{
    View& inner = view.addSubview(std::make_unique<View>());
    View& deeper = inner.addSubview(std::make_unique<View>());
    View stranger;
    // deeper's chain is deeper, inner, view, root, and the first of other's ancestors found in it
    // is root.
    EXPECT_EQ(lyt_closestCommonSuperview(deeper, &other), &root);
    EXPECT_EQ(lyt_closestCommonSuperview(view, &deeper), &view); // a descendant: the receiver
    EXPECT_EQ(lyt_closestCommonSuperview(deeper, &view), &view); // an ancestor: that ancestor
    EXPECT_EQ(lyt_closestCommonSuperview(view, &stranger), nullptr);
    EXPECT_EQ(lyt_closestCommonSuperview(view, nullptr), nullptr);
}

TEST_F(LYTViewConstraintTest, ViewAttributesCompareByViewAndAttributeOnly)
{
    // A layout guide on view provides an attribute that refers to the same view through another
    // item.
    platform::LayoutGuide& guide = view.addLayoutGuide(std::make_unique<platform::LayoutGuide>());
    LYTViewAttribute plain(view, LayoutAttribute::Top);
    LYTViewAttribute onGuide(view, guide, LayoutAttribute::Top);
    // Equality and hash ignore the guide item and look only at view and attribute.
    EXPECT_EQ(plain, onGuide);
    EXPECT_EQ(plain.hash(), onGuide.hash());
    EXPECT_FALSE(plain == LYTViewAttribute(view, LayoutAttribute::Bottom));
    EXPECT_FALSE(plain == LYTViewAttribute(other, LayoutAttribute::Top));
    EXPECT_TRUE(LYTViewAttribute(view, LayoutAttribute::Height).isSizeAttribute());
    EXPECT_FALSE(plain.isSizeAttribute());
}
