// A view of multi-line text, wrapped at its width from its top-left corner (inset as the platform's
// text views are), for text longer than a label's: a page of terms, a description. Shows text; it does
// not edit it. Owned like any view; main thread only.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <string>

namespace platform {

class TextView : public View {
public:
    TextView();
    explicit TextView(const Rect& frame);

    std::string_view className() const override { return "TextView"; }

    const std::string& text() const { return m_text; }
    void setText(std::string);
    const Font& font() const { return m_font; }
    void setFont(const Font&);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color&);

    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }

private:
    std::string m_text;
    Font m_font{Font::systemFont(Font::systemFontSize())};
    Color m_textColor{Color::blackColor()};
};

} // namespace platform
