// Shapes text with Pango for labels, buttons and text fields: one PangoLayout set up from the
// text, its attribute runs, the default font and colour, alignment, line limit and break mode.
// Measuring and drawing use the same font options, so a label drawn at its measured size never
// wraps differently. Private to platform/ui; main thread only.
#pragma once

#include "platform/foundation/Geometry.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

struct TextStyle {
    Font font;
    Color color;
    TextAlignment alignment{TextAlignment::Natural};
    int numberOfLines{1}; // 0: unlimited
    LineBreakMode lineBreakMode{LineBreakMode::ByTruncatingTail};
};

class TextLayout {
public:
    // A width or height that is not finite, not positive or enormous means "unlimited". Layouts
    // for drawing are made in the drawing context; without one the text is only measured.
    TextLayout(const AttributedString&, const TextStyle&, Size limit, cairo_t* drawingContext = nullptr);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The size the text takes, rounded up to whole points.
    Size size() const;
    // Whether the limit cut the text short with an ellipsis.
    bool isEllipsized() const;
    int lineCount() const;
    double firstBaselineFromTop() const;
    double lastBaselineFromTop() const;
    // Draws with the top-left of the text's box at the origin.
    void draw(cairo_t*, Point origin) const;

private:
    PangoLayout* m_layout;
    Color m_color;
};

// The Pango context text is measured in (and whose font options drawing copies).
PangoContext* textMeasuringContext();
// A new description for the font at its size; the caller frees it.
PangoFontDescription* createFontDescription(const Font&);

} // namespace platform
