/*
 * Holds a one-line field's text, placeholder and style, and re-measures and redraws only on real
 * changes. Edit input is accepted only while the field is first responder, and all of it goes
 * through replace, which asks the delegate, edits the bytes and sends EditingChanged. The delegate
 * decides whether the field may become or resign first responder, and is told before the matching
 * control event is sent. Drawing shows the text or placeholder within textRectForBounds, switches
 * to drawEndInSight for edited text that overflows, and puts the caret after the text.
 */
#include "platform/ui/TextField.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Touch.h"

#include <cairo.h>
#include <glib.h>

namespace platform {

namespace {

// Width of the caret bar; it is also added to the intrinsic width and kept free at the right when
// drawing.
constexpr double CaretWidth = 2;

}

TextField::TextField() = default;

TextField::TextField(const Rect& frame) : Control(frame) {}

void TextField::setText(std::string text)
{
    MAIN_THREAD_ONLY();
    if (m_text == text)
        return;
    m_text = std::move(text);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder)
{
    if (m_placeholder == placeholder)
        return;
    m_placeholder = std::move(placeholder);
    // This needs only a redraw, because intrinsicContentSize never measures the placeholder.
    setNeedsDisplay();
}

void TextField::setFont(const Font& font)
{
    if (m_font == font)
        return;
    m_font = font;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& color)
{
    if (m_textColor == color)
        return;
    m_textColor = color;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    setNeedsDisplay();
}

bool TextField::canBecomeFirstResponder() const
{
    if (!isEnabled())
        return false;
    auto* delegate = m_delegate.get();
    // A disabled field never takes focus; an enabled one always may when there is no live
    // delegate.
    return !delegate || delegate->textFieldShouldBeginEditing(const_cast<TextField&>(*this));
}

bool TextField::canResignFirstResponder() const
{
    auto* delegate = m_delegate.get();
    return !delegate || delegate->textFieldShouldEndEditing(const_cast<TextField&>(*this));
}

void TextField::didBecomeFirstResponder()
{
    setNeedsDisplay();
    if (auto* delegate = m_delegate.get())
        delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(ControlEvents::EditingDidBegin);
}

void TextField::didResignFirstResponder()
{
    setNeedsDisplay();
    if (auto* delegate = m_delegate.get())
        delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(ControlEvents::EditingDidEnd);
}

void TextField::replace(size_t location, size_t length, const std::string& replacement)
{
    // When the delegate refuses, the text stays unchanged and no event is sent.
    if (auto* delegate = m_delegate.get();
        delegate && !delegate->textFieldShouldChangeCharactersInRange(*this, location, length, replacement))
        return;
    m_text.replace(location, length, replacement);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEvents::EditingChanged);
}

void TextField::insertText(const std::string& text)
{
    // Typed text must be whole UTF-8 characters; anything else is dropped rather than corrupting the field.
    if (!isFirstResponder() || text.empty() ||
        !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return;
    // Typing always appends at the end of the text.
    replace(m_text.size(), 0, text);
}

void TextField::deleteBackward()
{
    if (!isFirstResponder() || m_text.empty())
        return;
    // Remove the whole last character, not its last byte.
    const char* end = m_text.data() + m_text.size();
    const char* previous = g_utf8_find_prev_char(m_text.data(), end);
    // For "aé" (bytes 61 C3 A9) the previous character starts at byte 1, so both bytes of é are
    // removed; null means there is no character before end, so everything from byte 0 is cleared.
    size_t start = previous ? static_cast<size_t>(previous - m_text.data()) : 0;
    replace(start, m_text.size() - start, "");
}

void TextField::insertNewline()
{
    if (!isFirstResponder())
        return;
    auto* delegate = m_delegate.get();
    // A refusal sends nothing; acceptance sends EditingDidEndOnExit without resigning first
    // responder here.
    if (delegate && !delegate->textFieldShouldReturn(*this))
        return;
    sendActionsForControlEvents(ControlEvents::EditingDidEndOnExit);
}

Size TextField::intrinsicContentSize() const
{
    TextStyle style{m_font, m_textColor, m_alignment, 1, LineBreakMode::ByClipping};
    // An empty text is measured as one space, so the empty field keeps one line's height.
    Size text =
        TextLayout(AttributedString(m_text.empty() ? std::string(" ") : m_text), style, {0, 0}).size();
    return {text.width + CaretWidth, text.height};
}

void TextField::drawRect(const Rect&, GraphicsContext& context)
{
    bool showsPlaceholder = m_text.empty();
    Color color = showsPlaceholder ? Color::fromWhite(0.7) : m_textColor;
    TextStyle style{m_font, color, m_alignment, 1, LineBreakMode::ByTruncatingTail};
    const std::string& shown = showsPlaceholder ? m_placeholder : m_text;
    Rect box = textRectForBounds(bounds());
    double caretX = box.x();
    if (!shown.empty()) {
        double room = box.width() - CaretWidth;
        TextLayout layout(AttributedString(shown), style, {room, 0}, context.cairo());
        // Edited text that is ellipsized is redrawn end-first instead; any other overflow keeps
        // the tail ellipsis.
        if (isFirstResponder() && !showsPlaceholder && layout.isEllipsized())
            drawEndInSight(context, box);
        else
            layout.draw(context.cairo(), {box.x(), box.midY() - layout.size().height / 2});
        if (!showsPlaceholder)
            caretX = box.x() + std::min(layout.size().width, room);
    }
    if (isFirstResponder()) {
        double height = m_font.lineHeight();
        context.fillRect({caretX, box.midY() - height / 2, CaretWidth, height}, tintColor());
    }
}

void TextField::drawEndInSight(GraphicsContext& context, const Rect& box) const
{
    // What is being typed stays beside the caret, the text's start moved out of the box to the left.
    TextStyle style{m_font, m_textColor, TextAlignment::Left, 1, LineBreakMode::ByClipping};
    TextLayout layout(AttributedString(m_text), style, {0, 0}, context.cairo());
    Size size = layout.size();
    cairo_t* cairo = context.cairo();
    cairo_save(cairo);
    cairo_rectangle(cairo, box.x(), box.y(), box.width(), box.height());
    cairo_clip(cairo);
    // The right end stops CaretWidth short of the box's right edge: with box x 0 and width 100,
    // text 150 wide starts at -52, and its first 52 points are clipped.
    layout.draw(cairo, {box.maxX() - CaretWidth - size.width, box.midY() - size.height / 2});
    cairo_restore(cairo);
}

void TextField::touchesEnded(const std::vector<Touch*>& touches)
{
    // Only the first touch counts, and it is tested before Control::touchesEnded sends the
    // touch-up actions.
    bool tappedInside =
        isTracking() && !touches.empty() && pointInside(touches.front()->locationInView(this));
    // The touch-up actions may destroy the field.
    WeakPtr<TextField> self(this);
    Control::touchesEnded(touches);
    if (tappedInside && self)
        becomeFirstResponder();
}

} // namespace platform
