/*
 * Draws the "Test Ad" label with its text inset on every side, and adds it to an ad view once,
 * reusing that label on later calls.
 */
#include "ads/display/DVATestLabel.h"

#include "ads/display/DVAAdView.h"
#include "platform/ui/Font.h"

namespace ads {

platform::Size DVATestLabel::sizeThatFits(const platform::Size& limit) const
{
    auto size = Label::sizeThatFits(limit);
    // Example: a plain size of 50 by 18 becomes 54 by 22, two insets per dimension.
    return {size.width + 2 * kTextInset, size.height + 2 * kTextInset};
}

void DVATestLabel::drawTextInRect(const platform::Rect& rect, platform::GraphicsContext& context)
{
    Label::drawTextInRect(rect.insetBy(kTextInset, kTextInset), context);
}

void DVAAdViewShowTestAdLabel(DVAAdView& adView)
{
    auto* label = adView.testAdLabel();
    if (!label) {
        auto made = std::make_unique<DVATestLabel>();
        made->layer().setBackgroundColor(platform::Color::darkGrayColor());
        made->layer().setCornerRadius(3.0);
        made->setText("Test Ad");
        made->setFont(platform::Font::systemFont(15.0));
        made->setTextColor(platform::Color::whiteColor());
        made->setClipsToBounds(true);
        made->sizeToFit();
        // The ad view owns the label and keeps the pointer, so the next call finds this label
        // instead of making another.
        label = &adView.addSubview(std::move(made));
        adView.setTestAdLabel(label);
    }
    // Above the page and anything added since.
    adView.bringSubviewToFront(*label);
    // Only x changes: on a 728-wide view the centre moves to 364.
    label->setCenter({adView.bounds().midX(), label->center().y});
}

} // namespace ads
