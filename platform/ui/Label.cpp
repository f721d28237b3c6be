/*
 * Every setter first compares with the current value. Changes that can alter the measured size
 * (text, font, line count, break mode) go through textDidChange; changes that only affect drawing
 * go through styleDidChange. Both paths clear the cached layouts and the cached fitting font, then
 * ask for a redraw. Measuring, baselines and drawing all share layoutFor, a two-slot cache keyed
 * by limit and font. Drawing shrinks the font through fittingFont when shrinking is enabled.
 */
#include "platform/ui/Label.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace platform {

Label::Label()
{
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame)
{
    setUserInteractionEnabled(false);
}

Label::~Label() = default;

void Label::styleDidChange()
{
    // Slots are emptied but not removed. layoutFor skips slots with no layout, so stale limits
    // cannot match.
    for (auto& kept : m_layouts)
        kept.layout.reset();
    m_fittingFont.reset();
    setNeedsDisplay();
}

void Label::textDidChange()
{
    invalidateIntrinsicContentSize();
    styleDidChange();
}

void Label::setText(std::string text)
{
    MAIN_THREAD_ONLY();
    // The early return applies only to plain text with the same string. Attributed text with the
    // same characters is still replaced, so its ranges are dropped.
    if (m_text.runs().empty() && m_text.string() == text)
        return;
    m_text = AttributedString(std::move(text));
    textDidChange();
}

void Label::setAttributedText(AttributedString text)
{
    MAIN_THREAD_ONLY();
    if (m_text == text)
        return;
    m_text = std::move(text);
    textDidChange();
}

void Label::setFont(const Font& font)
{
    if (m_font == font)
        return;
    m_font = font;
    textDidChange();
}

void Label::setTextColor(const Color& color)
{
    if (m_textColor == color)
        return;
    m_textColor = color;
    styleDidChange();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    styleDidChange();
}

void Label::setNumberOfLines(int lines)
{
    // A negative count is clamped to 0, which means as many lines as the text needs.
    lines = std::max(0, lines);
    if (m_numberOfLines == lines)
        return;
    m_numberOfLines = lines;
    textDidChange();
}

void Label::setLineBreakMode(LineBreakMode mode)
{
    if (m_lineBreakMode == mode)
        return;
    m_lineBreakMode = mode;
    textDidChange();
}

void Label::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    styleDidChange();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    if (m_adjustsFontSizeToFitWidth == adjusts)
        return;
    m_adjustsFontSizeToFitWidth = adjusts;
    styleDidChange();
}

void Label::setMinimumScaleFactor(double factor)
{
    // NaN and infinity are ignored, and other values are clamped to 0–1; for example, 1.5 becomes
    // 1.
    if (!std::isfinite(factor))
        return;
    factor = std::clamp(factor, 0.0, 1.0);
    if (m_minimumScaleFactor == factor)
        return;
    m_minimumScaleFactor = factor;
    styleDidChange();
}

void Label::setPreferredMaxLayoutWidth(double width)
{
    // Only the intrinsic size is invalidated, because drawing uses the rectangle it is given and
    // not this width.
    if (!std::isfinite(width) || width < 0 || m_preferredMaxLayoutWidth == width)
        return;
    m_preferredMaxLayoutWidth = width;
    invalidateIntrinsicContentSize();
}

namespace {

TextStyle styleOf(const Label& label)
{
    // A disabled label halves the colour's alpha; for example, opaque black is drawn at alpha 0.5.
    Color color = label.isEnabled() ? label.textColor()
                                    : label.textColor().withAlphaComponent(label.textColor().alpha() * 0.5);
    return {label.font(), color, label.textAlignment(), label.numberOfLines(), label.lineBreakMode()};
}

// Half a point at a time, as finely as a reader can tell sizes apart.
constexpr double fontSizeStep = 0.5;

// Whether the whole text shows in the size: nothing ellipsized, and no line left out below the
// bounds (a height limit drops whole paragraphs without an ellipsis).
bool textFits(const AttributedString& text, const TextStyle& style, const Size& size)
{
    TextLayout drawn(text, style, size);
    if (drawn.isEllipsized())
        return false;
    // With a line limit, a layout that is not ellipsized counts as fitting. With no limit (0), the
    // line count inside the bounds is compared with the count at unlimited height; fewer lines
    // means some were dropped.
    return style.numberOfLines != 0 ||
           drawn.lineCount() == TextLayout(text, style, {size.width, 0}).lineCount();
}

} // namespace

const TextLayout& Label::layoutFor(Size limit, const Font& font) const
{
    for (auto& kept : m_layouts) {
        if (kept.layout && kept.limit == limit && kept.font == font)
            return *kept.layout;
    }
    // Slots are replaced in turn. A label measured at one limit and drawn at another keeps both
    // layouts instead of reshaping its text on every pass.
    auto& slot = m_layouts[m_nextLayoutSlot];
    m_nextLayoutSlot = (m_nextLayoutSlot + 1) % m_layouts.size();
    TextStyle style = styleOf(*this);
    style.font = font;
    slot = {limit, font, std::make_unique<TextLayout>(m_text, style, limit)};
    return *slot.layout;
}

Size Label::sizeThatFits(const Size& size) const
{
    if (m_text.string().empty())
        return {0, 0};
    // A single line never wraps, whatever width it is offered.
    Size limit = m_numberOfLines == 1 ? Size{0, 0} : Size{size.width, 0};
    return layoutFor(limit, m_font).size();
}

Size Label::intrinsicContentSize() const
{
    // For example, with no preferred width and bounds 200 wide, multi-line text wraps at 200. A
    // single line is measured at 0 whatever the width.
    double width = m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : bounds().width();
    return sizeThatFits({m_numberOfLines == 1 ? 0 : width, 0});
}

BaselinePosition Label::baseline(double (TextLayout::*fromTop)() const) const
{
    Size limit{bounds().width(), 0};
    // An empty label's baselines are those of a space.
    if (m_text.string().empty()) {
        TextLayout space(AttributedString(" "), styleOf(*this), limit);
        // The offset is measured from the text's vertical centre, matching the centring in
        // drawTextInRect. For example, a baseline 14 from the top of a 20-high layout gives 4.
        return {0.5, (space.*fromTop)() - space.size().height / 2};
    }
    const TextLayout& layout = layoutFor(limit, m_font);
    return {0.5, (layout.*fromTop)() - layout.size().height / 2};
}

BaselinePosition Label::firstBaseline() const
{
    return baseline(&TextLayout::firstBaselineFromTop);
}

BaselinePosition Label::lastBaseline() const
{
    return baseline(&TextLayout::lastBaselineFromTop);
}

void Label::drawRect(const Rect&, GraphicsContext& context)
{
    drawTextInRect(bounds(), context);
}

Font Label::fittingFont(const Size& size) const
{
    // The font is left as is when shrinking is off, when the scale factor is 0, or when there is
    // no text.
    if (!m_adjustsFontSizeToFitWidth || m_minimumScaleFactor <= 0 || m_text.string().empty())
        return m_font;
    // Every draw asks, and each try shapes the text twice: search once per size, text and style.
    if (!m_fittingFont || m_fittingFont->size != size)
        m_fittingFont = KeptFittingFont{size, largestFontThatFits(size)};
    return m_fittingFont->font;
}

Font Label::largestFontThatFits(const Size& size) const
{
    TextStyle style = styleOf(*this);
    // For example, a 17 pt font with factor 0.5 gives a smallest size of 8.5. Sizes 17, 16.5 and
    // so on down to 9 are tried, and 8.5 itself is returned without being tested.
    double smallest = m_font.pointSize() * m_minimumScaleFactor;
    for (double pointSize = m_font.pointSize(); pointSize > smallest; pointSize -= fontSizeStep) {
        style.font = m_font.withSize(pointSize);
        if (textFits(m_text, style, size))
            return style.font;
    }
    return m_font.withSize(smallest);
}

bool Label::isTextTruncated() const
{
    if (m_text.string().empty())
        return false;
    TextStyle style = styleOf(*this);
    // This uses the same fitting font that drawing in the bounds would pick, so the answer matches
    // what is shown.
    style.font = fittingFont(bounds().size);
    return !textFits(m_text, style, bounds().size);
}

void Label::drawTextInRect(const Rect& rect, GraphicsContext& context)
{
    if (m_text.string().empty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const TextLayout& layout = layoutFor(rect.size, fittingFont(rect.size));
    Size size = layout.size();
    // Text is centred vertically, like the platform's labels; alignment is handled by Pango
    // within the rectangle's width.
    double y = rect.y() + (rect.height() - size.height) / 2;
    layout.draw(context.cairo(), {rect.x(), y});
}

} // namespace platform
