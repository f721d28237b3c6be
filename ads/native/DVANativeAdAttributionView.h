#pragma once

// Draws the AdChoices badge of a native ad: a padding, the text, a padding and the icons taking turns
// (a DVAPushTransitionView), on the badge's background with rounded corners, as tall as the taller of
// text and icon. The app-install and content formats hand one out as their AdChoices content view;
// the view policy tells taps on the icon from taps on the text by the two subviews' frames.
//
// A plain view, owned by its superview (or by the ad that made it while unplaced). Main thread only.

#include "ads/native/DVANativeAdAttribution.h"
#include "ads/native/DVAPushTransitionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace ads {

class DVANativeAdAttributionView : public platform::View {
public:
    static constexpr double kCornerRadius = 3.0;

    explicit DVANativeAdAttributionView(const platform::Rect& frame = {});
    // Filled from the attribution; hidden when it has neither icons nor text.
    static std::unique_ptr<DVANativeAdAttributionView>
    initWithAttribution(const DVANativeAdAttribution& attribution);

    std::string_view className() const override { return "DVANativeAdAttributionView"; }

    DVAPushTransitionView& iconView() const { return *m_iconView; }
    platform::Label& textView() const { return *m_textView; }

    // The text, its font and colour, the background, and one image view per loaded icon, the icon
    // view sized to the largest of them.
    void setAttribution(const DVANativeAdAttribution& attribution);

private:
    DVAPushTransitionView* m_iconView{nullptr};
    platform::Label* m_textView{nullptr};
    platform::View* m_textPaddingLeft{nullptr};
    platform::View* m_textPaddingRight{nullptr};
    std::vector<std::shared_ptr<platform::LayoutConstraint>> m_dynamicConstraints;
};

} // namespace ads
