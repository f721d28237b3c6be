/*
 * Makes the view itself never the target of a touch, while any subview it holds can still be hit.
 */
#include "ads/display/DVAUnclickableView.h"

namespace ads {

platform::View* DVAUnclickableView::hitTest(const platform::Point& point)
{
    auto* hit = platform::View::hitTest(point);
    return hit == this ? nullptr : hit;
}

} // namespace ads
