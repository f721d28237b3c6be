// A one-line editable text box: text or a grey placeholder, font, colour and alignment. A text too
// long for it ends in "…", but while it is edited its end (where typing goes) stays in sight instead.
// Tapping it makes it first responder; typed text arrives through insertText/deleteBackward from the window
// host. Changes send EditingChanged; focus sends EditingDidBegin/EditingDidEnd; return asks the
// delegate (held weakly). Owned like any view; main thread only.
#pragma once

#include "platform/foundation/WeakPtr.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

#include <string>

namespace platform {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // The edit replaces the byte range [location, location + length) of the text with the string.
    virtual bool textFieldShouldChangeCharactersInRange(TextField&, size_t /*location*/, size_t /*length*/,
                                                        const std::string&)
    {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

class TextField : public Control {
public:
    TextField();
    explicit TextField(const Rect& frame);

    std::string_view className() const override { return "TextField"; }

    const std::string& text() const { return m_text; }
    // Setting the text in code sends no events, as on the platform.
    void setText(std::string);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string);
    const Font& font() const { return m_font; }
    void setFont(const Font&);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color&);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment);
    bool isEditing() const { return isFirstResponder(); }

    TextFieldDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(WeakPtr<TextFieldDelegate> delegate) { m_delegate = delegate; }

    bool canBecomeFirstResponder() const override;
    bool canResignFirstResponder() const override;
    void insertText(const std::string&) override;
    void deleteBackward() override;
    void insertNewline() override;

    // Where the text (and the placeholder) is drawn within the bounds; the whole bounds by default.
    virtual Rect textRectForBounds(const Rect& bounds) const { return bounds; }

    Size intrinsicContentSize() const override;
    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }
    void touchesEnded(const std::vector<Touch*>&) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void replace(size_t location, size_t length, const std::string&);
    // A text too long for the box while it is edited: its end beside the caret, its start cut off.
    void drawEndInSight(GraphicsContext&, const Rect& box) const;

    std::string m_text;
    std::string m_placeholder;
    Font m_font{Font::systemFont(Font::systemFontSize())};
    Color m_textColor{Color::blackColor()};
    TextAlignment m_alignment{TextAlignment::Natural};
    WeakPtr<TextFieldDelegate> m_delegate;
};

} // namespace platform
