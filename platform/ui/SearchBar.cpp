/*
 * Builds a bar from a TextField subclass that draws a magnifier and an initially hidden Cancel
 * button, and relays their events to the bar's weakly held delegate. Text changes, return and
 * cancel arrive through control targets; the start and end of editing arrive through the nested
 * FieldDelegate, which holds a reference back to the bar. Layout insets the content by the padding
 * and splits its width between the field and the button.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace platform {

namespace {

// The bar's default frame height and its intrinsic height; the intrinsic width is left open.
constexpr double BarHeight = 44;
constexpr double Padding = 8;
// The field's text starts after the magnifier, as a search field's does.
constexpr double MagnifierInset = 28;
constexpr double TrailingInset = 6;

class SearchField final : public TextField {
public:
    // Text starts after the magnifier and stops before the trailing inset; the width is clamped at
    // zero for fields narrower than both insets.
    Rect textRectForBounds(const Rect& bounds) const override
    {
        return {bounds.x() + MagnifierInset, bounds.y(),
                std::max(0.0, bounds.width() - MagnifierInset - TrailingInset), bounds.height()};
    }

    // The field draws first and the magnifier on top. The ring's centre sits 13 points from the
    // left edge and 1.5 above the middle. The handle starts at the ring's 45° point (radius × √½
    // on each axis) and runs 4 points down and right. Saving and restoring the cairo state keeps
    // the colour and line width from leaking, and the new path keeps earlier path segments from
    // joining the arc.
    void drawRect(const Rect& rect, GraphicsContext& context) override
    {
        TextField::drawRect(rect, context);
        // A grey magnifier: a ring and its handle, centred in the inset.
        cairo_t* cairo = context.cairo();
        double centerX = bounds().x() + 13;
        double centerY = bounds().midY() - 1.5;
        double radius = 5;
        cairo_save(cairo);
        cairo_set_source_rgba(cairo, 0.56, 0.56, 0.58, 1);
        cairo_set_line_width(cairo, 1.6);
        cairo_new_path(cairo);
        cairo_arc(cairo, centerX, centerY, radius, 0, 2 * M_PI);
        cairo_stroke(cairo);
        cairo_move_to(cairo, centerX + radius * M_SQRT1_2, centerY + radius * M_SQRT1_2);
        cairo_line_to(cairo, centerX + radius * M_SQRT1_2 + 4, centerY + radius * M_SQRT1_2 + 4);
        cairo_stroke(cairo);
        cairo_restore(cairo);
    }
};

} // namespace

SearchBar::SearchBar() : SearchBar(Rect(0, 0, 320, BarHeight)) {}

SearchBar::SearchBar(const Rect& frame) : View(frame)
{
    setBackgroundColor(Color::fromRGB255(201, 201, 206));
    m_field = &addSubview(std::make_unique<SearchField>());
    m_field->setBackgroundColor(Color::whiteColor());
    m_field->layer().setCornerRadius(5);
    m_field->setFont(Font::systemFont(14));
    m_field->setPlaceholder("Search");
    // The field's delegate is a member of the bar, so it lives exactly as long as the bar does.
    m_field->setDelegate(&m_fieldDelegate);
    // The bar's delegate is looked up on each event, so a delegate set or released later is seen.
    m_field->addTarget(
        *this,
        [this](Control&) {
            if (auto* delegate = m_delegate.get())
                delegate->searchBarTextDidChange(*this, m_field->text());
        },
        ControlEvents::EditingChanged);
    m_field->addTarget(
        *this,
        [this](Control&) {
            if (auto* delegate = m_delegate.get())
                delegate->searchBarSearchButtonClicked(*this);
        },
        ControlEvents::EditingDidEndOnExit);

    m_cancelButton = &addSubview(std::make_unique<Button>(ButtonType::System));
    m_cancelButton->setTitle("Cancel", ControlState::Normal);
    m_cancelButton->setHidden(true);
    m_cancelButton->addTarget(
        *this,
        [this](Control&) {
            if (auto* delegate = m_delegate.get())
                delegate->searchBarCancelButtonClicked(*this);
        },
        ControlEvents::TouchUpInside);
}

void SearchBar::setShowsCancelButton(bool shows)
{
    // Without a change there is no relayout.
    if (m_showsCancelButton == shows)
        return;
    m_showsCancelButton = shows;
    m_cancelButton->setHidden(!shows);
    setNeedsLayout();
}

Size SearchBar::intrinsicContentSize() const
{
    return {ViewNoIntrinsicMetric, BarHeight};
}

void SearchBar::layoutSubviews()
{
    View::layoutSubviews();
    Rect content = bounds().insetBy(Padding, Padding);
    // Example: a 320-wide bar has content x 8–312, and a 56-wide button gives cancelWidth 64. The
    // field then spans x 8–248 and the button x 256–312. When the button is hidden, it gets a
    // zero-width frame at x 320.
    double cancelWidth = m_showsCancelButton ? m_cancelButton->intrinsicContentSize().width + Padding : 0;
    m_field->setFrame(
        {content.x(), content.y(), std::max(0.0, content.width() - cancelWidth), content.height()});
    m_cancelButton->setFrame({content.maxX() - cancelWidth + Padding, content.y(),
                              std::max(0.0, cancelWidth - Padding), content.height()});
}

bool SearchBar::FieldDelegate::textFieldShouldBeginEditing(TextField&)
{
    auto* delegate = m_bar.m_delegate.get();
    // With no delegate, editing is allowed.
    return !delegate || delegate->searchBarShouldBeginEditing(m_bar);
}

void SearchBar::FieldDelegate::textFieldDidBeginEditing(TextField&)
{
    if (auto* delegate = m_bar.m_delegate.get())
        delegate->searchBarTextDidBeginEditing(m_bar);
}

void SearchBar::FieldDelegate::textFieldDidEndEditing(TextField&)
{
    if (auto* delegate = m_bar.m_delegate.get())
        delegate->searchBarTextDidEndEditing(m_bar);
}

} // namespace platform
