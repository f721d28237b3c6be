/*
 * Tests the superview-pinning helpers. Each case runs one helper on a fresh 40 x 20 subview of a
 * 200 x 100 superview, then checks that autoresizing translation is off, that just the expected
 * equality constraints sit on the superview, and where layout puts the view. A second test checks
 * that a view without a superview, and a null view, are left untouched.
 */
#include "ads/foundation/DVAViewConstraints.h"

#include "platform/ui/TestPrinters.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <set>

namespace ads {
namespace {

using platform::LayoutAttribute;
using platform::Rect;
using platform::View;

// The attributes of the equality constraints, multiplier 1 and constant 0, that tie the view to its
// superview and are installed there.
std::set<LayoutAttribute> attributesTyingToSuperview(View& view)
{
    // A set ignores order, so the comparison holds in whatever order the helper installs its
    // constraints.
    std::set<LayoutAttribute> attributes;
    for (const auto& constraint : view.superview()->constraints()) {
        bool tiesToSuperview = constraint->firstItem() == &view &&
                               constraint->secondItem() == view.superview() &&
                               constraint->firstAttribute() == constraint->secondAttribute() &&
                               constraint->relation() == platform::LayoutRelation::Equal &&
                               constraint->multiplier() == 1.0 && constraint->constant() == 0.0;
        if (tiesToSuperview)
            attributes.insert(constraint->firstAttribute());
    }
    return attributes;
}

TEST(DVAViewConstraintsTest, EachHelperAddsItsConstraintsToTheSuperview)
{
    struct Case {
        const char* name;
        void (*helper)(platform::View*);
        std::set<LayoutAttribute> attributes;
        Rect laidOutFrame;
    };
    // Expected frames: centred 40 x 20 in 200 x 100 sits at ((200 − 40) / 2, (100 − 20) / 2) =
    // (80, 40); matching the size keeps the starting origin (5, 7); filling gives (0, 0, 200,
    // 100).
    const Case cases[] = {
        {"centre",
         DVACenterViewInSuperview,
         {LayoutAttribute::CenterX, LayoutAttribute::CenterY},
         Rect(80, 40, 40, 20)},
        {"size",
         DVAMatchSizeOfSuperview,
         {LayoutAttribute::Width, LayoutAttribute::Height},
         Rect(5, 7, 200, 100)},
        {"fill",
         DVAConstrainViewToFillSuperview,
         {LayoutAttribute::CenterX, LayoutAttribute::CenterY, LayoutAttribute::Width,
          LayoutAttribute::Height},
         Rect(0, 0, 200, 100)},
    };
    for (const auto& testCase : cases) {
        View superview(Rect(0, 0, 200, 100));
        View& view = superview.addSubview(std::make_unique<View>(Rect(5, 7, 40, 20)));
        // A fixed size for the centring case, which leaves the size to the view.
        auto width = platform::LayoutConstraint::createConstant(view, LayoutAttribute::Width,
                                                                platform::LayoutRelation::Equal, 40);
        auto height = platform::LayoutConstraint::createConstant(view, LayoutAttribute::Height,
                                                                 platform::LayoutRelation::Equal, 20);
        // Only the centring case lacks Width, so only it gets the fixed 40 x 20 size; the other
        // cases take their size from the superview.
        if (testCase.attributes.count(LayoutAttribute::Width) == 0) {
            ASSERT_FALSE(view.addConstraint(width.releaseValue()).isError());
            ASSERT_FALSE(view.addConstraint(height.releaseValue()).isError());
        }

        testCase.helper(&view);
        EXPECT_FALSE(view.translatesAutoresizingMaskIntoConstraints()) << testCase.name;
        EXPECT_EQ(attributesTyingToSuperview(view), testCase.attributes) << testCase.name;
        // Layout runs only here, so the frame check sees what the constraints produce rather than
        // the starting frame (5, 7, 40, 20).
        superview.layoutIfNeeded();
        EXPECT_EQ(view.frame(), testCase.laidOutFrame) << testCase.name;
    }
}

TEST(DVAViewConstraintsTest, AViewWithoutSuperviewIsLeftAlone)
{
    View view(Rect(0, 0, 40, 20));
    DVAConstrainViewToFillSuperview(&view);
    // A null view must simply return; the checks below cover only the real view.
    DVACenterViewInSuperview(nullptr);
    EXPECT_TRUE(view.translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(view.constraints().empty());
}

} // namespace
} // namespace ads
