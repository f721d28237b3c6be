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

Label::Label(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

void Label::textDidChange()
{
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setText(std::string text)
{
    MAIN_THREAD_ONLY();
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
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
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
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    if (m_adjustsFontSizeToFitWidth == adjusts)
        return;
    m_adjustsFontSizeToFitWidth = adjusts;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(double factor)
{
    if (!std::isfinite(factor))
        return;
    factor = std::clamp(factor, 0.0, 1.0);
    if (m_minimumScaleFactor == factor)
        return;
    m_minimumScaleFactor = factor;
    setNeedsDisplay();
}

void Label::setPreferredMaxLayoutWidth(double width)
{
    if (!std::isfinite(width) || width < 0 || m_preferredMaxLayoutWidth == width)
        return;
    m_preferredMaxLayoutWidth = width;
    invalidateIntrinsicContentSize();
}

namespace {

TextStyle styleOf(const Label& label)
{
    Color color = label.isEnabled() ? label.textColor() : label.textColor().withAlphaComponent(label.textColor().alpha() * 0.5);
    return { label.font(), color, label.textAlignment(), label.numberOfLines(), label.lineBreakMode() };
}

// Half a point at a time, as finely as a reader can tell sizes apart.
constexpr double fontSizeStep = 0.5;

}

Size Label::sizeThatFits(const Size& size) const
{
    if (m_text.string().empty())
        return { 0, 0 };
    // A single line never wraps, whatever width it is offered.
    Size limit = m_numberOfLines == 1 ? Size { 0, 0 } : Size { size.width, 0 };
    return TextLayout(m_text, styleOf(*this), limit).size();
}

Size Label::intrinsicContentSize() const
{
    double width = m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : bounds().width();
    return sizeThatFits({ m_numberOfLines == 1 ? 0 : width, 0 });
}

BaselinePosition Label::firstBaseline() const
{
    TextLayout layout(m_text.string().empty() ? AttributedString(" ") : m_text, styleOf(*this), { bounds().width(), 0 });
    return { 0.5, layout.firstBaselineFromTop() - layout.size().height / 2 };
}

BaselinePosition Label::lastBaseline() const
{
    TextLayout layout(m_text.string().empty() ? AttributedString(" ") : m_text, styleOf(*this), { bounds().width(), 0 });
    return { 0.5, layout.lastBaselineFromTop() - layout.size().height / 2 };
}

void Label::drawRect(const Rect&, GraphicsContext& context)
{
    drawTextInRect(bounds(), context);
}

Font Label::fittingFont(const Size& size) const
{
    if (!m_adjustsFontSizeToFitWidth || m_minimumScaleFactor <= 0 || m_text.string().empty())
        return m_font;
    TextStyle style = styleOf(*this);
    double smallest = m_font.pointSize() * m_minimumScaleFactor;
    for (double pointSize = m_font.pointSize(); pointSize > smallest; pointSize -= fontSizeStep) {
        style.font = m_font.withSize(pointSize);
        if (!TextLayout(m_text, style, size).isEllipsized())
            return style.font;
    }
    return m_font.withSize(smallest);
}

bool Label::isTextTruncated() const
{
    if (m_text.string().empty())
        return false;
    TextStyle style = styleOf(*this);
    style.font = fittingFont(bounds().size);
    return TextLayout(m_text, style, bounds().size).isEllipsized();
}

void Label::drawTextInRect(const Rect& rect, GraphicsContext& context)
{
    if (m_text.string().empty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    TextStyle style = styleOf(*this);
    style.font = fittingFont(rect.size);
    TextLayout layout(m_text, style, rect.size, context.cairo());
    Size size = layout.size();
    // Text is centred vertically, like the platform's labels; alignment is handled by Pango
    // within the rectangle's width.
    double y = rect.y() + (rect.height() - size.height) / 2;
    layout.draw(context.cairo(), { rect.x(), y });
}

}
