#pragma once

// A view that touches pass through: its empty area lets them reach what lies below, while its
// subviews still receive theirs. The transparent overlays are built of such views. Main thread only.

#include "platform/ui/View.h"

namespace ads {

class DVAUnclickableView final : public platform::View {
public:
    using platform::View::View;

    platform::View* hitTest(const platform::Point& point) override;
};

} // namespace ads
