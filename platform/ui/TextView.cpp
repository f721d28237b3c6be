/*
 * Draws a string wrapped to the view's width inside fixed insets, on a white background set at
 * construction. Each setter stores its value and asks for a redraw only when the value changes.
 * drawRect builds a fresh TextLayout in the drawing context every time it runs, with no line or
 * height limit.
 */
#include "platform/ui/TextView.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextLayout.h"

namespace platform {

namespace {

// The platform's text container inset (8 above and below) and line fragment padding (5 at the sides).
constexpr double verticalInset = 8;
constexpr double horizontalInset = 5;

}

TextView::TextView()
    : TextView(Rect(0, 0, 240, 128))
{
}

TextView::TextView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(Color::whiteColor());
}

void TextView::setText(std::string text)
{
    MAIN_THREAD_ONLY();
    if (m_text == text)
        return;
    m_text = std::move(text);
    setNeedsDisplay();
}

void TextView::setFont(const Font& font)
{
    if (m_font == font)
        return;
    m_font = font;
    setNeedsDisplay();
}

void TextView::setTextColor(const Color& color)
{
    if (m_textColor == color)
        return;
    m_textColor = color;
    setNeedsDisplay();
}

void TextView::drawRect(const Rect&, GraphicsContext& context)
{
    // A 240×128 view gives a 230×112 text box; a view narrower than 10 or shorter than 16 draws
    // nothing.
    Rect box = bounds().insetBy(horizontalInset, verticalInset);
    if (m_text.empty() || box.width() <= 0 || box.height() <= 0)
        return;
    TextStyle style { m_font, m_textColor, TextAlignment::Natural, 0, LineBreakMode::ByWordWrapping };
    // A height of 0 leaves the height unlimited, so only the width shapes the layout and lines go
    // on past the bottom inset.
    TextLayout(AttributedString(m_text), style, { box.width(), 0 }, context.cairo()).draw(context.cairo(), box.origin);
}

}
