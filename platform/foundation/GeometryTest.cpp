/*
 * Exercises Geometry.h through its public values only. Backwards rectangles are checked against
 * their standardized form, and edge cases are checked for contains, intersection, union, inset and
 * integral. NaN and infinity are checked through every isFinite(). Rotations by quarter turns are
 * compared for exact equality, and transforms are composed and inverted.
 */
#include "platform/foundation/Geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

TEST(GeometryTest, RectsWorkOnTheirStandardizedForm)
{
    // Negative sizes reach back from the origin: minX = min(10, 10 - 4) = 6 and minY = min(10, 10
    // - 6) = 4, which gives {6, 4, 4, 6}.
    Rect backwards{10, 10, -4, -6};
    EXPECT_EQ(backwards.standardized(), (Rect{6, 4, 4, 6}));
    EXPECT_EQ(backwards.minX(), 6);
    EXPECT_EQ(backwards.maxY(), 10);
    EXPECT_TRUE(backwards.contains(Point{7, 5}));

    Rect rect{0, 0, 10, 10};
    EXPECT_TRUE(rect.contains(Point{0, 0}));
    // The max edge is excluded, so x = 10 lies outside a rectangle spanning 0 to 10.
    EXPECT_FALSE(rect.contains(Point{10, 5}));
    EXPECT_EQ(rect.intersection(Rect{5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
    // Touching edges do not intersect.
    EXPECT_FALSE(rect.intersects(Rect{10, 0, 5, 5}));
    EXPECT_TRUE(rect.intersection(Rect{20, 20, 1, 1}).isEmpty());
    EXPECT_EQ(rect.unionWith(Rect{}), rect);
    // The edges are min(0, 20) = 0, min(0, -5) = -5, max(10, 21) = 21 and max(10, -4) = 10, so the
    // size is 21 by 15.
    EXPECT_EQ(rect.unionWith(Rect{20, -5, 1, 1}), (Rect{0, -5, 21, 15}));
    EXPECT_EQ(rect.insetBy(2, 3), (Rect{2, 3, 6, 4}));
    // The width max(0, 10 - 16) clamps to 0 and stays centred on midX 5, while the height is
    // untouched.
    EXPECT_EQ(rect.insetBy(8, 0), (Rect{5, 0, 0, 10}));
    EXPECT_EQ(rect.inset(EdgeInsets{1, 2, 3, 4}), (Rect{2, 1, 4, 6}));
    // The edges are floor(0.5) = 0, floor(0.2) = 0, ceil(1.7) = 2 and ceil(1.3) = 2.
    EXPECT_EQ((Rect{0.5, 0.2, 1.2, 1.1}).integral(), (Rect{0, 0, 2, 2}));
}

TEST(GeometryTest, FiniteChecksCatchNaNAndInfinity)
{
    double nan = std::numeric_limits<double>::quiet_NaN();
    double infinity = std::numeric_limits<double>::infinity();
    EXPECT_TRUE((Rect{1, 2, 3, 4}).isFinite());
    EXPECT_FALSE((Rect{nan, 0, 1, 1}).isFinite());
    // An infinite width fails isFinite(), and isEmpty() counts that as empty.
    EXPECT_TRUE((Rect{0, 0, infinity, 1}).isEmpty());
    EXPECT_FALSE((Size{1, infinity}).isFinite());
    EXPECT_FALSE((Point{nan, 0}).isFinite());
    EXPECT_FALSE((EdgeInsets{0, 0, nan, 0}).isFinite());
    EXPECT_FALSE((AffineTransform{1, 0, 0, 1, infinity, 0}).isFinite());
}

TEST(GeometryTest, QuarterTurnsAreExact)
{
    const double quarter = std::numbers::pi / 2;
    EXPECT_EQ(AffineTransform::rotation(quarter), AffineTransform::quarterTurns(1));
    EXPECT_EQ(AffineTransform::rotation(-quarter), AffineTransform::quarterTurns(3));
    EXPECT_EQ(AffineTransform::rotation(2 * std::numbers::pi), AffineTransform::identity());
    EXPECT_EQ(AffineTransform::quarterTurns(-2), AffineTransform::quarterTurns(2));
    EXPECT_EQ(AffineTransform::quarterTurns(1).apply(Point{1, 0}), (Point{0, 1}));
    // A 90-degree turn of a frame keeps whole numbers, with no 6e-17 residue.
    EXPECT_EQ(AffineTransform::rotation(quarter).apply(Rect{0, 0, 320, 480}), (Rect{-480, 0, 480, 320}));
    AffineTransform eighth = AffineTransform::rotation(quarter / 2);
    EXPECT_NEAR(eighth.a, std::sqrt(0.5), 1e-15);
}

TEST(GeometryTest, TransformsComposeAndInvert)
{
    // scaledBy prepends the scale, so a point is scaled first and then translated: (1,1) becomes
    // (2,4) and then (12,24).
    AffineTransform transform = AffineTransform::identity().translatedBy(10, 20).scaledBy(2, 4);
    // Scale first, then translate, as the platform composes "translated then scaled".
    EXPECT_EQ(transform.apply(Point{1, 1}), (Point{12, 24}));
    EXPECT_EQ(transform.inverted().apply(Point{12, 24}), (Point{1, 1}));
    EXPECT_TRUE(transform.concatenating(transform.inverted()).isIdentity());
    EXPECT_EQ(transform.apply(Size{1, 1}), (Size{2, 4}));
    AffineTransform singular = AffineTransform::scale(0, 1);
    // scale(0, 1) has determinant 0, so inverted() hands back the same transform.
    EXPECT_EQ(singular.inverted(), singular);
}

} // namespace
} // namespace platform
