#pragma once

// The "Test Ad" mark on an HTML ad view that shows a test ad: a small dark label whose text keeps 2
// points clear of its edges. The ad view decides when it shows (DVAAdViewShowTestAdLabel). Owned by
// the ad view it marks; main thread only.

#include "platform/ui/Label.h"

namespace ads {

class DVAAdView;

class DVATestLabel final : public platform::Label {
public:
    static constexpr double kTextInset = 2;

    std::string_view className() const override { return "DVATestLabel"; }

    // The plain label's size plus the insets; the intrinsic size follows, as it is measured through it.
    platform::Size sizeThatFits(const platform::Size&) const override;
    void drawTextInRect(const platform::Rect&, platform::GraphicsContext&) override;
};

// Shows the label on the ad view (made once, then reused) and centres it horizontally on the ad view's
// current bounds, keeping its vertical place: a new label sits at the top centre.
void DVAAdViewShowTestAdLabel(DVAAdView&);

} // namespace ads
