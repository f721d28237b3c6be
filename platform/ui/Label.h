// A view showing read-only text: one font and colour, or attributed text with ranges of fonts and
// colours; any number of lines with word wrapping or truncation; vertically centred in its bounds;
// optionally shrunk to fit its bounds. Its intrinsic size is the size of its text. Owned like any
// view; main thread only.
#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class TextLayout;

// The platform's numbering (centred is 1).
enum class TextAlignment {
    Left = 0,
    Center = 1,
    Right = 2,
    Justified = 3,
    Natural = 4,
};

enum class LineBreakMode {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

class Label : public View {
public:
    Label();
    explicit Label(const Rect& frame);
    ~Label() override;

    std::string_view className() const override { return "Label"; }

    // The plain text; setting it replaces attributed text with the label's font and colour.
    const std::string& text() const { return m_text.string(); }
    void setText(std::string);
    // Attributed text; ranges without a font or colour use the label's.
    const AttributedString& attributedText() const { return m_text; }
    void setAttributedText(AttributedString);

    const Font& font() const { return m_font; }
    void setFont(const Font&);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color&);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment);
    // 0 means as many lines as the text needs.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool);
    // Text that does not fit the bounds is drawn in a smaller font, down to the font's size times the
    // minimum scale factor (0 lets it shrink no further than the full size, as the platform does).
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double);
    // Whether the text as drawn in the bounds is cut short (an ellipsis, or lines left out).
    bool isTextTruncated() const;
    // The width multi-line text wraps at for the intrinsic size; 0 uses the current bounds width.
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double);

    Size intrinsicContentSize() const override;
    // The text's size when it may use at most the given size (huge values mean unlimited).
    Size sizeThatFits(const Size&) const override;
    BaselinePosition firstBaseline() const override;
    BaselinePosition lastBaseline() const override;
    void drawRect(const Rect&, GraphicsContext&) override;
    bool drawsOwnContent() const override { return true; }
    // Draws the text vertically centred in the rectangle; subclasses shrink the rectangle.
    virtual void drawTextInRect(const Rect&, GraphicsContext&);

private:
    void textDidChange();
    // The label's font, or the largest smaller one the text fits the size in when it may shrink.
    Font fittingFont(const Size&) const;
    Font largestFontThatFits(const Size&) const;
    // The text shaped in the font within the limit, kept until the text or its style changes.
    const TextLayout& layoutFor(Size limit, const Font&) const;
    BaselinePosition baseline(double (TextLayout::*fromTop)() const) const;
    void styleDidChange();

    // A label is measured at one limit and drawn at another: a layout is kept for each of the last two.
    struct KeptLayout {
        Size limit;
        Font font{Font::systemFont(Font::systemFontSize())};
        std::unique_ptr<TextLayout> layout;
    };
    mutable std::array<KeptLayout, 2> m_layouts;
    mutable std::size_t m_nextLayoutSlot{0};
    struct KeptFittingFont {
        Size size;
        Font font;
    };
    mutable std::optional<KeptFittingFont> m_fittingFont;

    AttributedString m_text;
    Font m_font{Font::systemFont(Font::systemFontSize())};
    Color m_textColor{Color::blackColor()};
    TextAlignment m_alignment{TextAlignment::Natural};
    int m_numberOfLines{1};
    LineBreakMode m_lineBreakMode{LineBreakMode::ByTruncatingTail};
    bool m_enabled{true};
    double m_preferredMaxLayoutWidth{0};
    bool m_adjustsFontSizeToFitWidth{false};
    double m_minimumScaleFactor{0};
};

} // namespace platform
