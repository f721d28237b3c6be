/*
 * Checks that an empty overlay lets touches fall to the view below, and that a subview placed on
 * the overlay still takes them.
 */
#include "ads/display/DVAUnclickableView.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

TEST(DVAUnclickableViewTest, TouchesPassThroughItsEmptyAreaButReachItsSubviews)
{
    platform::View below(platform::Rect(0, 0, 300, 300));
    auto& overlay = below.addSubview(std::make_unique<DVAUnclickableView>(platform::Rect(0, 0, 300, 300)));
    EXPECT_EQ(overlay.hitTest({150, 150}), nullptr) << "an empty overlay takes no touch";
    EXPECT_EQ(below.hitTest({150, 150}), &below);

    auto& button = overlay.addSubview(std::make_unique<platform::View>(platform::Rect(250, 0, 50, 50)));
    EXPECT_EQ(below.hitTest({275, 25}), &button);
    // Outside the button's square (250 to 300 across, 0 to 50 down) the touch again reaches the
    // view below.
    EXPECT_EQ(below.hitTest({100, 200}), &below);
}

} // namespace
} // namespace ads
