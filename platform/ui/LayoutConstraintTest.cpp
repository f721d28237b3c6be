/*
 * Exercises constraints end to end: creation rules, activation and where a constraint gets
 * installed, solving through layoutIfNeeded(), the visual format parser, descriptions, conflict
 * reporting, and a comparison of incremental passes with a fresh solve. The helpers relate(),
 * equal() and size() create a constraint, set its priority and activate it in one call, recording
 * failures with EXPECT so a test keeps running. constrainedChild() adds a child that only
 * constraints place. Each test builds its own view tree on the stack; the process-wide description
 * provider is the one shared state, and the test that sets it resets it.
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/LayoutEngine.h"
#include "platform/ui/TestPrinters.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <random>

namespace platform {
namespace {

using Attribute = LayoutAttribute;
using Relation = LayoutRelation;

// A view with a settable intrinsic size, so tests can check hugging and compression resistance and
// see a changed size picked up.
class SizedView : public View {
public:
    explicit SizedView(Size intrinsic) : m_intrinsic(intrinsic) {}
    Size intrinsicContentSize() const override { return m_intrinsic; }
    // Every SizedView reports the same baseline, so two of equal height aligned by baseline end up
    // with the same top.
    BaselinePosition lastBaseline() const override { return {0.5, 4}; }
    void setIntrinsic(Size size)
    {
        m_intrinsic = size;
        // Marks the intrinsic size as changed so the next layoutIfNeeded() uses it, as the
        // 80-point check in the hugging test expects.
        invalidateIntrinsicContentSize();
    }

private:
    Size m_intrinsic;
};

// The parent takes ownership of the child; autoresizing-mask translation is turned off so only the
// constraints a test adds place it. The template hands a SizedView back with its own type.
template<typename T = View> T& constrainedChild(View& parent, std::unique_ptr<T> view = std::make_unique<T>())
{
    T& child = parent.addSubview(std::move(view));
    child.setTranslatesAutoresizingMaskIntoConstraints(false);
    return child;
}

// Priority is set before activation, so an optional constraint never enters a solve as required.
// Failures are EXPECTs, reported with the error text, and the test goes on.
std::shared_ptr<LayoutConstraint> relate(LayoutItem& first, Attribute firstAttribute, Relation relation,
                                         LayoutItem* second, Attribute secondAttribute, double constant = 0,
                                         double multiplier = 1,
                                         LayoutPriority priority = LayoutPriorityRequired)
{
    auto constraint = LayoutConstraint::create(first, firstAttribute, relation, second, secondAttribute,
                                               multiplier, constant);
    EXPECT_FALSE(constraint.isError())
        << (constraint.isError() ? constraint.error().localizedDescription() : "");
    auto result = constraint.releaseValue();
    EXPECT_FALSE(result->setPriority(priority).isError());
    auto activated = result->setActive(true);
    EXPECT_FALSE(activated.isError())
        << (activated.isError() ? activated.error().localizedDescription() : "");
    return result;
}

std::shared_ptr<LayoutConstraint> equal(LayoutItem& first, Attribute firstAttribute, LayoutItem& second,
                                        Attribute secondAttribute, double constant = 0)
{
    return relate(first, firstAttribute, Relation::Equal, &second, secondAttribute, constant);
}

// A constant constraint on one item: no second item or attribute, multiplier 1.
std::shared_ptr<LayoutConstraint> size(LayoutItem& item, Attribute attribute, double constant,
                                       Relation relation = Relation::Equal,
                                       LayoutPriority priority = LayoutPriorityRequired)
{
    return relate(item, attribute, relation, nullptr, Attribute::NotAnAttribute, constant, 1, priority);
}

TEST(LayoutConstraintTest, EqualWidthsShareTheSpaceBetweenFixedGaps)
{
    View root({0, 0, 320, 100});
    View& a = constrainedChild(root);
    View& b = constrainedChild(root);
    equal(a, Attribute::Leading, root, Attribute::Leading, 10);
    equal(b, Attribute::Leading, a, Attribute::Trailing, 10);
    equal(b, Attribute::Trailing, root, Attribute::Trailing, -10);
    equal(a, Attribute::Width, b, Attribute::Width);
    equal(a, Attribute::Top, root, Attribute::Top);
    equal(b, Attribute::Top, root, Attribute::Top);
    size(a, Attribute::Height, 44);
    size(b, Attribute::Height, 44);
    // 320 minus three 10-point gaps leaves 290, split by the equal widths into 145 each; a spans
    // 10 to 155 and b starts at 155 + 10 = 165.
    root.layoutIfNeeded();
    EXPECT_EQ(a.frame(), Rect(10, 0, 145, 44));
    EXPECT_EQ(b.frame(), Rect(165, 0, 145, 44));

    // Resizing the root re-solves on the next pass.
    root.setFrame({0, 0, 420, 100});
    // At 420 wide: (420 - 30) / 2 = 195, so b starts at 10 + 195 + 10 = 215.
    root.layoutIfNeeded();
    EXPECT_EQ(b.frame(), Rect(215, 0, 195, 44));
}

TEST(LayoutConstraintTest, CentringWorksInNestedAndScrolledViews)
{
    View root({0, 0, 400, 400});
    // container is not made by constrainedChild and has no constraints, so its frame stays as
    // given and only its child is solved.
    View& container = root.addSubview(std::make_unique<View>(Rect(50, 60, 200, 100)));
    container.setBounds({0, 30, 200, 100}); // content scrolled up by 30
    View& centred = constrainedChild(container);
    equal(centred, Attribute::CenterX, container, Attribute::CenterX);
    equal(centred, Attribute::CenterY, container, Attribute::CenterY);
    size(centred, Attribute::Width, 100);
    size(centred, Attribute::Height, 40);
    root.layoutIfNeeded();
    // Centred in the visible bounds: x 50…150, y (30 + 30)…(30 + 70).
    EXPECT_EQ(centred.frame(), Rect(50, 60, 100, 40));
}

TEST(LayoutConstraintTest, PrioritiesInequalitiesAndMultipliers)
{
    // Each case gets a fresh root and a view with top 0 and height 10 fixed, so only x and width
    // vary between cases.
    struct Case {
        const char* name;
        std::function<void(View& root, View& view)> constrain;
        Rect expected;
    } cases[] = {
        {"required cap beats a high wish",
         [](View&, View& view) {
             // The required cap of 150 beats the 750 wish for 200.
             size(view, Attribute::Width, 200, Relation::Equal, 750);
             size(view, Attribute::Width, 150, Relation::LessThanOrEqual);
         },
         {0, 0, 150, 10}},
        {"higher optional wins",
         [](View&, View& view) {
             // Both optional and in conflict; 500 outranks 250.
             size(view, Attribute::Width, 200, Relation::Equal, 250);
             size(view, Attribute::Width, 100, Relation::Equal, 500);
         },
         {0, 0, 100, 10}},
        {"inequality floor",
         [](View& root, View& view) {
             // The 500 wish for left 5 would break the required floor of 20, so left settles at
             // 20.
             relate(view, Attribute::Left, Relation::GreaterThanOrEqual, &root, Attribute::Left, 20);
             relate(view, Attribute::Left, Relation::Equal, &root, Attribute::Left, 5, 1, 500);
             size(view, Attribute::Width, 10);
         },
         {20, 0, 10, 10}},
        {"multiplier and constant",
         [](View& root, View& view) {
             // width = 0.25 x 320 + 5 = 85 and right = 0.5 x 320 = 160, so x = 160 - 85 = 75.
             relate(view, Attribute::Width, Relation::Equal, &root, Attribute::Width, 5, 0.25);
             relate(view, Attribute::Right, Relation::Equal, &root, Attribute::Right, 0, 0.5);
         },
         {75, 0, 85, 10}},
        {"margins",
         [](View& root, View& view) {
             // The expected frame means root's margins are 8 points on each side here: 320 - 2 x 8
             // = 304.
             equal(view, Attribute::Left, root, Attribute::LeftMargin);
             equal(view, Attribute::Right, root, Attribute::RightMargin);
         },
         {8, 0, 304, 10}},
    };
    for (auto& testCase : cases) {
        View root({0, 0, 320, 100});
        View& view = constrainedChild(root);
        equal(view, Attribute::Top, root, Attribute::Top);
        size(view, Attribute::Height, 10);
        testCase.constrain(root, view);
        root.layoutIfNeeded();
        EXPECT_EQ(view.frame(), testCase.expected) << testCase.name;
    }
}

TEST(LayoutConstraintTest, IntrinsicSizeHugsAndResistsByPriority)
{
    struct Case {
        double wanted;
        Relation relation;
        LayoutPriority priority;
        double expectedWidth;
    } cases[] = {
        {0, Relation::Equal, 1, 60},              // only the intrinsic size
        {200, Relation::Equal, 200, 60},          // weaker than hugging (250)
        {200, Relation::Equal, 300, 200},         // stronger than hugging
        {30, Relation::LessThanOrEqual, 700, 60}, // weaker than compression resistance (750)
        {30, Relation::LessThanOrEqual, 800, 30}, // stronger than compression resistance
    };
    // A case with wanted 0 adds no constraint, so its relation and priority are never used and the
    // width is the intrinsic 60.
    for (const Case& testCase : cases) {
        View root({0, 0, 320, 100});
        auto& view = constrainedChild(root, std::make_unique<SizedView>(Size{60, 20}));
        equal(view, Attribute::Left, root, Attribute::Left, 5);
        equal(view, Attribute::Top, root, Attribute::Top, 5);
        if (testCase.wanted > 0)
            size(view, Attribute::Width, testCase.wanted, testCase.relation, testCase.priority);
        root.layoutIfNeeded();
        // The height comes from the intrinsic 20 alone; no height constraint is added.
        EXPECT_EQ(view.frame(), Rect(5, 5, testCase.expectedWidth, 20))
            << testCase.wanted << " @" << testCase.priority;
    }

    // A lower hugging priority lets the view stretch where a neighbour would not.
    View root({0, 0, 300, 100});
    auto& left = constrainedChild(root, std::make_unique<SizedView>(Size{50, 20}));
    auto& right = constrainedChild(root, std::make_unique<SizedView>(Size{50, 20}));
    // Lowering right's hugging to 200 makes it the view that gives, so right takes 300 - 50 = 250
    // and left keeps its intrinsic 50.
    right.setContentHuggingPriority(200, LayoutAxis::Horizontal);
    equal(left, Attribute::Leading, root, Attribute::Leading);
    equal(right, Attribute::Leading, left, Attribute::Trailing);
    equal(right, Attribute::Trailing, root, Attribute::Trailing);
    equal(left, Attribute::Top, root, Attribute::Top);
    // The baselines line up: right's baseline is top + height / 2 + 4.
    equal(right, Attribute::Baseline, left, Attribute::Baseline);
    // right has no top constraint of its own, so its y of 0 comes only from the baseline equality
    // with left.
    root.layoutIfNeeded();
    EXPECT_EQ(left.frame(), Rect(0, 0, 50, 20));
    EXPECT_EQ(right.frame(), Rect(50, 0, 250, 20));

    // A changed intrinsic size takes effect on the next pass.
    left.setIntrinsic({80, 20});
    // left grows to 80 and right's leading edge follows: x 80, width 300 - 80 = 220.
    root.layoutIfNeeded();
    EXPECT_EQ(right.frame(), Rect(80, 0, 220, 20));
}

TEST(LayoutConstraintTest, LayoutGuidesAreConstrainableItems)
{
    View root({0, 0, 320, 480});
    // A guide is owned by root and placed by constraints like a view; its solved rect is read with
    // layoutFrame(), not frame().
    LayoutGuide& top = root.addLayoutGuide(std::make_unique<LayoutGuide>("top"));
    equal(top, Attribute::Top, root, Attribute::Top);
    equal(top, Attribute::Left, root, Attribute::Left);
    equal(top, Attribute::Width, root, Attribute::Width);
    auto height = size(top, Attribute::Height, 64);
    View& content = constrainedChild(root);
    equal(content, Attribute::Top, top, Attribute::Bottom, 5);
    equal(content, Attribute::Left, root, Attribute::Left);
    equal(content, Attribute::Right, root, Attribute::Right);
    equal(content, Attribute::Bottom, root, Attribute::Bottom);
    // Guide height 64, content top 64 + 5 = 69, and with the bottom pinned the height is 480 - 69
    // = 411.
    root.layoutIfNeeded();
    EXPECT_EQ(top.layoutFrame(), Rect(0, 0, 320, 64));
    EXPECT_EQ(content.frame(), Rect(0, 69, 320, 411));

    // Editing a live constant re-solves.
    ASSERT_FALSE(height->setConstant(20).isError());
    // With 20: top 20 + 5 = 25, height 480 - 25 = 455.
    root.layoutIfNeeded();
    EXPECT_EQ(content.frame(), Rect(0, 25, 320, 455));
}

TEST(LayoutConstraintTest, ActivationInstallsOnTheNearestCommonAncestor)
{
    // These subviews are not made with constrainedChild; installing only needs them to be in one
    // tree.
    View root({0, 0, 100, 100});
    View& branch = root.addSubview(std::make_unique<View>());
    View& leaf = branch.addSubview(std::make_unique<View>());
    View& cousin = root.addSubview(std::make_unique<View>());

    auto width = size(leaf, Attribute::Width, 10);
    // One item: installed on that item's own view.
    EXPECT_EQ(width->installedView(), &leaf);
    auto siblings = equal(leaf, Attribute::Left, branch, Attribute::Left);
    // branch is leaf's parent and so the nearest common ancestor.
    EXPECT_EQ(siblings->installedView(), &branch);
    auto across = equal(leaf, Attribute::Top, cousin, Attribute::Top);
    EXPECT_EQ(across->installedView(), &root);
    // Only across is installed on root; the other two sit on leaf and branch.
    EXPECT_EQ(root.constraints().size(), 1u);

    ASSERT_FALSE(across->setActive(false).isError());
    EXPECT_FALSE(across->isActive());
    EXPECT_TRUE(root.constraints().empty());
    ASSERT_FALSE(across->setActive(true).isError());
    EXPECT_EQ(across->installedView(), &root);

    // Held only weakly elsewhere, an installed constraint lives as long as its view holds it.
    std::weak_ptr<LayoutConstraint> weakWidth = width;
    width.reset();
    EXPECT_FALSE(weakWidth.expired());
    // With no strong reference left outside the view, removal from leaf destroys the constraint.
    leaf.removeConstraint(*weakWidth.lock());
    EXPECT_TRUE(weakWidth.expired());

    // Removing a subtree drops the constraints above it that name it.
    std::weak_ptr<LayoutConstraint> weakAcross = across;
    across.reset();
    // removedBranch holds the detached subtree, so branch and the constraints on it survive for
    // the check below.
    auto removedBranch = branch.removeFromSuperview();
    EXPECT_TRUE(weakAcross.expired());
    EXPECT_EQ(siblings->installedView(), &branch); // inside the subtree: kept

    // stranger shares no tree with cousin; creation still succeeds, since validate() never looks
    // at the view hierarchy, and only activation fails.
    View stranger;
    auto unrelated =
        LayoutConstraint::create(stranger, Attribute::Left, Relation::Equal, &cousin, Attribute::Left);
    ASSERT_FALSE(unrelated.isError());
    auto activated = unrelated.value()->setActive(true);
    ASSERT_TRUE(activated.isError());
    // The message ends with the constraint's description, so the test looks for a substring.
    EXPECT_NE(activated.error().localizedDescription().find("no common ancestor"), std::string::npos);
}

TEST(LayoutConstraintTest, RefusesNonFiniteValuesAndInvalidPairs)
{
    View root;
    View& view = root.addSubview(std::make_unique<View>());
    struct Case {
        const char* name;
        LayoutItem* second;
        Attribute first;
        Attribute secondAttribute;
        double multiplier;
        double constant;
    } cases[] = {
        {"infinite constant", &root, Attribute::Left, Attribute::Left, 1, INFINITY},
        {"NaN multiplier", &root, Attribute::Left, Attribute::Left, std::nan(""), 0},
        {"no first attribute", &root, Attribute::NotAnAttribute, Attribute::Left, 1, 0},
        {"position without partner", nullptr, Attribute::Left, Attribute::NotAnAttribute, 1, 0},
        {"attribute without item", nullptr, Attribute::Width, Attribute::Width, 1, 0},
        {"axes mixed", &root, Attribute::Left, Attribute::Top, 1, 0},
        {"position with size", &root, Attribute::Left, Attribute::Width, 1, 0},
        {"left with leading", &root, Attribute::Left, Attribute::Leading, 1, 0},
    };
    // Expected codes, case by case: 1, 1, 3, 5, 4, 6, 6, 6; the test checks only that each one
    // fails.
    for (auto& testCase : cases) {
        auto result =
            LayoutConstraint::create(view, testCase.first, Relation::Equal, testCase.second,
                                     testCase.secondAttribute, testCase.multiplier, testCase.constant);
        EXPECT_TRUE(result.isError()) << testCase.name;
    }
    // Width with height is the one cross-axis pair validate() allows.
    auto valid =
        LayoutConstraint::create(view, Attribute::Width, Relation::Equal, &root, Attribute::Height, 0.5, 0);
    ASSERT_FALSE(valid.isError());
    // Each refused setter leaves its value untouched, as the next checks show: constant 0,
    // priority 1000.
    EXPECT_TRUE(valid.value()->setConstant(NAN).isError());
    EXPECT_TRUE(valid.value()->setPriority(0).isError());
    EXPECT_TRUE(valid.value()->setPriority(1001).isError());
    EXPECT_TRUE(valid.value()->setPriority(NAN).isError());
    EXPECT_EQ(valid.value()->constant(), 0);
    EXPECT_EQ(valid.value()->priority(), LayoutPriorityRequired);
    // The multiplier 0.5 is printed; the zero constant and the required priority are left out.
    EXPECT_EQ(valid.value()->description(), "<LayoutConstraint View.width == View.height * 0.5>");
}

TEST(LayoutConstraintTest, ConflictingRequiredConstraintIsBrokenNotFatal)
{
    View root({0, 0, 320, 100});
    View& view = constrainedChild(root);
    equal(view, Attribute::Left, root, Attribute::Left);
    equal(view, Attribute::Top, root, Attribute::Top);
    size(view, Attribute::Height, 10);
    size(view, Attribute::Width, 100);
    // Two required widths that cannot both hold: the pass reports the conflict and breaks one
    // instead of failing.
    size(view, Attribute::Width, 50);
    testing::internal::CaptureStderr();
    root.layoutIfNeeded();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Unable to satisfy constraints"), std::string::npos);
    // Which of the two is broken is left open here.
    EXPECT_TRUE(view.frame().width() == 100 || view.frame().width() == 50);
}

TEST(LayoutConstraintTest, FittingSizeMeasuresAViewByItsConstraints)
{
    // cell is made with no frame; its fitting size is the label's intrinsic 120 x 30 plus the
    // insets: 120 + 10 + 10 = 140 wide, 30 + 8 + 8 = 46 high.
    View cell;
    auto& label = constrainedChild(cell, std::make_unique<SizedView>(Size{120, 30}));
    equal(label, Attribute::Left, cell, Attribute::Left, 10);
    // The right and bottom constants are negative because the label's edge lies inside the cell's.
    equal(label, Attribute::Right, cell, Attribute::Right, -10);
    equal(label, Attribute::Top, cell, Attribute::Top, 8);
    equal(label, Attribute::Bottom, cell, Attribute::Bottom, -8);
    EXPECT_EQ(cell.systemLayoutSizeFittingSize({0, 0}), (Size{140, 46}));
}

} // namespace
} // namespace platform

namespace platform {
namespace {

TEST(VisualFormatTest, LaysOutARowAndAColumn)
{
    View root({0, 0, 320, 200});
    View& label = constrainedChild(root);
    View& button = constrainedChild(root);
    std::map<std::string, View*> views{{"label", &label}, {"button", &button}};
    std::map<std::string, double> metrics{{"gap", 10}, {"bar", 44}};

    // gap is looked up in metrics (10), and (==label) makes button's width equal to label's.
    auto row =
        LayoutConstraint::constraintsWithVisualFormat("H:|-[label]-gap-[button(==label)]-|", metrics, views);
    ASSERT_FALSE(row.isError()) << row.error().localizedDescription();
    // The leading space is at least 30 (required) and 5 at priority 250, so 30 wins; (bar) sets
    // label's height to the 44 metric.
    auto column =
        LayoutConstraint::constraintsWithVisualFormat("V:|-(>=30,==5@250)-[label(bar)]", metrics, views);
    ASSERT_FALSE(column.isError()) << column.error().localizedDescription();
    // button's height equals label's 44 and its bottom sits on root's, so y = 200 - 44 = 156.
    auto buttonColumn =
        LayoutConstraint::constraintsWithVisualFormat("V:[button(==label)]-0-|", metrics, views);
    ASSERT_FALSE(buttonColumn.isError());
    // Parsing only creates constraints; nothing is installed until these activations.
    for (auto* list : {&row.value(), &column.value(), &buttonColumn.value()})
        ASSERT_FALSE(LayoutConstraint::activateConstraints(*list).isError());
    root.layoutIfNeeded();
    // 320 - 20 - 10 - 20 = 270 shared by two equal widths; the label sits at its 30-point floor.
    EXPECT_EQ(label.frame(), Rect(20, 30, 135, 44));
    // button's x: 20 + 135 + 10 = 165.
    EXPECT_EQ(button.frame(), Rect(165, 156, 135, 44));
}

TEST(VisualFormatTest, ReportsWhereTheFormatIsWrong)
{
    View root;
    View& a = root.addSubview(std::make_unique<View>());
    std::map<std::string, View*> views{{"a", &a}};
    for (const char* format :
         {"H:|-[b]-|", "H:[a", "H:|-(>=x)-[a]", "", "H:[a]-|-[a]", "H:[a(@2000)]", "H:[a(1e999)]"}) {
        // Among these formats, b is not in views, x is not in the empty metrics map, and 1e999 is
        // beyond the range of a double; each must fail with a message naming the visual format.
        auto result = LayoutConstraint::constraintsWithVisualFormat(format, {}, views);
        ASSERT_TRUE(result.isError()) << format;
        EXPECT_NE(result.error().localizedDescription().find("visual format"), std::string::npos);
    }
    View orphan;
    // orphan has no superview for "|" to stand for, so this format fails.
    auto noSuperview = LayoutConstraint::constraintsWithVisualFormat("|[a]|", {}, {{"a", &orphan}});
    EXPECT_TRUE(noSuperview.isError());
}

} // namespace
} // namespace platform

namespace platform {
namespace {

TEST(LayoutConstraintTest, GuidesOfANestedViewAreSolvedInItsCoordinates)
{
    View window({0, 0, 375, 667});
    View& screen = window.addSubview(std::make_unique<View>(Rect(0, 0, 375, 667)));
    // Only screen is sized by its autoresizing mask; its guides are placed by the constraints
    // below.
    screen.setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    LayoutGuide& top = screen.addLayoutGuide(std::make_unique<LayoutGuide>("top"));
    LayoutGuide& bottom = screen.addLayoutGuide(std::make_unique<LayoutGuide>("bottom"));
    // Constraints go straight to screen with addConstraint() instead of setActive(), so the
    // holding view is chosen explicitly.
    ASSERT_FALSE(screen
                     .addConstraint(LayoutConstraint::create(top, Attribute::Top, Relation::Equal, &screen,
                                                             Attribute::Top)
                                        .releaseValue())
                     .isError());
    // Kept so its constant can be changed later in the test.
    auto height =
        LayoutConstraint::createConstant(top, Attribute::Height, Relation::Equal, 20).releaseValue();
    ASSERT_FALSE(screen.addConstraint(height).isError());
    ASSERT_FALSE(screen
                     .addConstraint(LayoutConstraint::create(bottom, Attribute::Bottom, Relation::Equal,
                                                             &screen, Attribute::Bottom)
                                        .releaseValue())
                     .isError());
    ASSERT_FALSE(
        screen
            .addConstraint(LayoutConstraint::createConstant(bottom, Attribute::Height, Relation::Equal, 0)
                               .releaseValue())
            .isError());
    screen.layoutIfNeeded();
    EXPECT_EQ(top.layoutFrame().height(), 20);
    // The bottom guide is 0 high and pinned to screen's bottom at 667.
    EXPECT_EQ(bottom.layoutFrame().maxY(), 667);

    ASSERT_FALSE(height->setConstant(0).isError());
    screen.layoutIfNeeded();
    // The changed constant alone re-solves the top guide to zero height.
    EXPECT_EQ(top.layoutFrame().height(), 0);
}

} // namespace
} // namespace platform

namespace platform {
namespace {

TEST(LayoutConstraintTest, SafeAreaGuideFollowsTheBoundsAndDescriptionsCanBeReplaced)
{
    View root({0, 0, 320, 480});
    View& content = constrainedChild(root);
    LayoutGuide& safeArea = root.safeAreaLayoutGuide();
    // The same guide object comes back on each call, so constraints made with it stay tied to
    // root.
    EXPECT_EQ(&root.safeAreaLayoutGuide(), &safeArea);
    equal(content, Attribute::Top, safeArea, Attribute::Top, 10);
    equal(content, Attribute::Bottom, safeArea, Attribute::Bottom);
    equal(content, Attribute::Left, safeArea, Attribute::Left);
    equal(content, Attribute::Right, safeArea, Attribute::Right);
    root.layoutIfNeeded();
    // The expected frame means the safe area fills root's bounds here: top 0 + 10 = 10, height 480
    // - 10 = 470.
    EXPECT_EQ(content.frame(), Rect(0, 10, 320, 470));

    // An optional 5-point height, weaker than the required top and bottom; only its description is
    // read.
    auto constraint = size(content, Attribute::Height, 5, Relation::Equal, 250);
    EXPECT_EQ(constraint->description(), "<LayoutConstraint View.height == 5 @250>");
    // The provider is shared by the whole process; it is reset to null below so later tests see
    // the built-in form.
    LayoutConstraint::setDescriptionProvider(
        [](const LayoutConstraint& described) { return "custom " + described.builtInDescription(); });
    // The provider calls builtInDescription(), not description(), which would call the provider
    // again.
    EXPECT_EQ(constraint->description(), "custom <LayoutConstraint View.height == 5 @250>");
    LayoutConstraint::setDescriptionProvider(nullptr);
    EXPECT_EQ(constraint->description(), "<LayoutConstraint View.height == 5 @250>");
}

} // namespace
} // namespace platform

namespace platform {
namespace {

TEST(LayoutConstraintTest, ConflictFromAChangedConstantIsBrokenOnceAndHealsWhenAConstraintGoes)
{
    View root({0, 0, 300, 100});
    View& view = constrainedChild(root);
    // 300 - 10 - 10 = 280, exactly the width limit, so nothing conflicts at first.
    auto leading = equal(view, Attribute::Leading, root, Attribute::Leading, 10);
    auto trailing = equal(view, Attribute::Trailing, root, Attribute::Trailing, -10);
    size(view, Attribute::Height, 20);
    auto width = size(view, Attribute::Width, 280, Relation::LessThanOrEqual);
    // Captures stderr around one pass, so each call returns only what that pass logged.
    auto layOut = [&] {
        testing::internal::CaptureStderr();
        root.layoutIfNeeded();
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(layOut(), "");
    EXPECT_EQ(view.frame(), Rect(10, 0, 280, 20));

    // The width limit now contradicts the insets: the limit is broken and said so, once.
    ASSERT_FALSE(width->setConstant(200).isError());
    std::string log = layOut();
    EXPECT_NE(log.find("breaking <LayoutConstraint View.width <= 200>"), std::string::npos) << log;
    // The required insets hold and the view stays 280 wide.
    EXPECT_EQ(view.frame(), Rect(10, 0, 280, 20));
    ASSERT_FALSE(leading->setConstant(40).isError());
    // The conflict is still there but nothing new is logged; the width is 300 - 40 - 10 = 250.
    EXPECT_EQ(layOut(), "");
    EXPECT_EQ(view.frame(), Rect(40, 0, 250, 20));

    // Without the trailing inset nothing conflicts, and the limit holds again.
    ASSERT_FALSE(trailing->setActive(false).isError());
    EXPECT_EQ(layOut(), "");
    // Only leading and the limit remain on the x axis: x 40, width 200.
    EXPECT_EQ(view.frame(), Rect(40, 0, 200, 20));
    ASSERT_FALSE(trailing->setActive(true).isError());
    // Reactivating the trailing inset brings the conflict back, and it is reported again.
    EXPECT_NE(layOut().find("Unable to satisfy constraints"), std::string::npos);
}

// A tree laid out again and again as its constraints, sizes and members change, compared after
// every pass with an engine that solves the same tree from nothing. Required constraints are only
// lower bounds, so they never conflict, and the optional ones have distinct priorities.
TEST(LayoutConstraintTest, IncrementalPassesMatchAFreshSolve)
{
    // A fixed seed, so every run takes the same 150 steps and a failure repeats.
    std::mt19937 random(1212);
    // A value from 0 to limit - 1.
    auto below = [&](int limit) { return static_cast<int>(random() % static_cast<unsigned>(limit)); };

    View root({0, 0, 400, 600});
    std::vector<View*> children;
    for (int index = 0; index < 4; ++index)
        children.push_back(&constrainedChild(root));
    auto& label = constrainedChild(root, std::make_unique<SizedView>(Size{80, 20}));
    children.push_back(&label);
    View& grandchild = constrainedChild(*children[1]);
    View& lastChild = *children[3];

    const Attribute horizontal[] = {Attribute::Left, Attribute::Right, Attribute::CenterX, Attribute::Width};
    const Attribute vertical[] = {Attribute::Top, Attribute::Bottom, Attribute::CenterY, Attribute::Height};
    std::vector<std::shared_ptr<LayoutConstraint>> pool;
    // 24 relations, even indices horizontal and odd ones vertical; none is active at first, and
    // only the toggling steps switch them on.
    for (int index = 0; index < 24; ++index) {
        bool isHorizontal = index % 2 == 0;
        const Attribute* attributes = isHorizontal ? horizontal : vertical;
        // Indices 6, 13 and 20 use grandchild and relate it to its parent, children[1]; other
        // pairs may relate a view to root or even to itself.
        View& first = index % 7 == 6 ? grandchild : *children[below(static_cast<int>(children.size()))];
        View& second = &first == &grandchild
                           ? *children[1]
                           : (below(3) == 0 ? root : *children[below(static_cast<int>(children.size()))]);
        Attribute firstAttribute = attributes[below(4)];
        bool isSize = firstAttribute == Attribute::Width || firstAttribute == Attribute::Height;
        // A size pairs with the size of the same axis (attributes[3]) at multiplier 0.5, 1 or 1.5;
        // a position pairs with one of the three positions at multiplier 1.
        Attribute secondAttribute = isSize ? attributes[3] : attributes[below(3)];
        // below(3) - 1 gives -1, 0 or 1, the three LayoutRelation values; constants run from -50
        // to 149.
        auto made =
            LayoutConstraint::create(first, firstAttribute, static_cast<Relation>(below(3) - 1), &second,
                                     secondAttribute, isSize ? 0.5 + below(3) * 0.5 : 1.0, below(200) - 50);
        ASSERT_FALSE(made.isError());
        // Priorities 100, 137, up to 951: distinct, and all below required.
        ASSERT_FALSE(made.value()->setPriority(static_cast<LayoutPriority>(100 + 37 * index)).isError());
        pool.push_back(made.releaseValue());
    }
    // Lower bounds only, at required priority.
    for (View* view : children) {
        pool.push_back(
            LayoutConstraint::createConstant(*view, Attribute::Width, Relation::GreaterThanOrEqual, 10)
                .releaseValue());
        pool.push_back(
            LayoutConstraint::createConstant(*view, Attribute::Height, Relation::GreaterThanOrEqual, 10)
                .releaseValue());
    }
    // Keeps grandchild's top at least 5 below children[1]'s top.
    pool.push_back(LayoutConstraint::create(grandchild, Attribute::Top, Relation::GreaterThanOrEqual,
                                            children[1], Attribute::Top, 1, 5)
                       .releaseValue());

    std::unique_ptr<View> detached;
    for (int step = 0; step < 150; ++step) {
        auto& constraint = *pool[below(static_cast<int>(pool.size()))];
        // Steps 0 and 1 toggle a constraint, 2 and 3 change its constant, 4 gives the label a new
        // intrinsic size, 5 resizes root, 6 detaches or reattaches the last child.
        switch (below(7)) {
        case 0:
        case 1:
            // Fails while one of its items is out of the tree; that is part of the run.
            (void)constraint.setActive(!constraint.isActive());
            break;
        case 2:
        case 3:
            // Required constraints get 0 to 39, so they stay lower bounds; optional ones get -100
            // to 199.
            ASSERT_FALSE(
                constraint.setConstant(constraint.isRequired() ? below(40) : below(300) - 100).isError());
            break;
        case 4:
            static_cast<SizedView&>(label).setIntrinsic({double(below(150)), double(below(40))});
            break;
        case 5:
            root.setFrame({0, 0, double(300 + below(200)), double(500 + below(200))});
            break;
        case 6:
            // The last child leaves the tree (its constraints with it) and comes back.
            if (detached)
                root.addSubview(std::move(detached));
            else
                detached = lastChild.removeFromSuperview();
            break;
        }
        root.layoutIfNeeded();

        // Built on the tree as it stands now, with no state from earlier passes.
        LayoutEngine fresh(root);
        fresh.solve();
        for (View* view : {children[0], children[1], children[2], children[3], children[4], &grandchild}) {
            auto expected = fresh.solvedRect(*view);
            // Skips views the fresh engine has no rect for and the detached child.
            if (!expected || !view->isDescendantOfView(root))
                continue;
            // Frames are in each superview's coordinates (grandchild's in children[1]'s), so both
            // sides are compared in root's.
            Rect actual = view->superview()->convertRectToView(view->frame(), &root);
            ASSERT_NEAR(actual.x(), expected->x(), 1e-6) << "step " << step;
            ASSERT_NEAR(actual.y(), expected->y(), 1e-6) << "step " << step;
            ASSERT_NEAR(actual.width(), expected->width(), 1e-6) << "step " << step;
            ASSERT_NEAR(actual.height(), expected->height(), 1e-6) << "step " << step;
        }
    }
}

} // namespace
} // namespace platform
