/*
 * Builds one PangoLayout per TextLayout from an attributed string and a style, and either answers
 * size, line count, baselines and ellipsis from it or draws it. A layout made with a Cairo context
 * shapes in that context, but with the same font options as the shared measuring context, so a
 * size measured without a context matches what is drawn. The constructor repairs invalid UTF-8 and
 * applies each attribute run on byte ranges clamped to the text. It then maps alignment, wrapping,
 * line limit and ellipsis onto Pango's width, height and ellipsize settings. The destructor drops
 * the layout.
 */
#include "platform/ui/TextLayout.h"

#include <cmath>
#include <cstring>
#include <pango/pangocairo.h>

namespace platform {

namespace {

// Beyond this a limit means "no limit" (callers pass the largest double for "unbounded"), and
// Pango's integer units would overflow anyway.
constexpr double LargestUsableLength = 1.0e6;

// Zero, negative, infinite and huge values all mean no limit, and the layout then gets no width or
// height.
bool isLimited(double length)
{
    return std::isfinite(length) && length > 0 && length < LargestUsableLength;
}

// Rounds to the nearest Pango unit: 12.5 points become 12800 units, since PANGO_SCALE is 1024.
int pangoUnits(double points)
{
    return static_cast<int>(std::lround(points * PANGO_SCALE));
}

const cairo_font_options_t* sharedFontOptions()
{
    // Created on the first call and kept for the process; the measuring context and every drawing
    // layout use this one object.
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* created = cairo_font_options_create();
        // Unhinted metrics keep text the same width at every scale and position.
        cairo_font_options_set_hint_metrics(created, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(created, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(created, CAIRO_ANTIALIAS_GRAY);
        return created;
    }();
    return options;
}

// Maps a 0–1 component onto Pango's 16-bit range, rounding half away from zero: 0.5 gives 32767.5,
// which becomes 32768.
guint16 colorComponent(double value)
{
    return static_cast<guint16>(std::lround(value * 65535.0));
}

void addColor(PangoAttrList* list, const Color& color, size_t start, size_t end, bool background)
{
    // Pango's colour attributes carry no alpha, so the RGB part and the alpha go in as two
    // attributes over the same byte range; the list owns each inserted attribute.
    PangoAttribute* attribute =
        background ? pango_attr_background_new(colorComponent(color.red()), colorComponent(color.green()),
                                               colorComponent(color.blue()))
                   : pango_attr_foreground_new(colorComponent(color.red()), colorComponent(color.green()),
                                               colorComponent(color.blue()));
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attribute);
    PangoAttribute* alpha = background ? pango_attr_background_alpha_new(colorComponent(color.alpha()))
                                       : pango_attr_foreground_alpha_new(colorComponent(color.alpha()));
    alpha->start_index = static_cast<guint>(start);
    alpha->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, alpha);
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode mode)
{
    // Only the three truncating modes ellipsize here; the constructor may still choose an end
    // ellipsis when a line or height limit needs one to take effect.
    switch (mode) {
    case LineBreakMode::ByTruncatingHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreakMode::ByTruncatingMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::ByTruncatingTail:
        return PANGO_ELLIPSIZE_END;
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

} // namespace

PangoContext* textMeasuringContext()
{
    // Layouts made without a drawing context all share this one context, built on the default
    // Cairo font map with the shared options.
    static PangoContext* context = [] {
        PangoContext* created = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_font_options(created, sharedFontOptions());
        return created;
    }();
    return context;
}

TextLayout::TextLayout(const AttributedString& text, const TextStyle& style, Size limit,
                       cairo_t* drawingContext)
    : m_layout(drawingContext ? pango_cairo_create_layout(drawingContext)
                              : pango_layout_new(textMeasuringContext())),
      m_color(style.color)
{
    // Drawing shapes with the same font options as measuring, so glyphs land where they were measured.
    if (drawingContext) {
        // pango_layout_context_changed makes the layout drop anything it computed under the
        // drawing context's earlier options.
        pango_cairo_context_set_font_options(pango_layout_get_context(m_layout), sharedFontOptions());
        pango_layout_context_changed(m_layout);
    }

    // Pango needs valid UTF-8; text from outside may not be.
    const std::string& source = text.string();
    // Valid text is passed in place with its byte length. Otherwise g_utf8_make_valid returns a
    // new NUL-terminated copy with the bad bytes replaced; it is passed with length -1 and freed
    // once the attributes are set.
    bool valid = g_utf8_validate(source.data(), static_cast<gssize>(source.size()), nullptr);
    gchar* repaired = valid ? nullptr : g_utf8_make_valid(source.data(), static_cast<gssize>(source.size()));
    pango_layout_set_text(m_layout, repaired ? repaired : source.data(),
                          repaired ? -1 : static_cast<int>(source.size()));

    PangoFontDescription* description = createFontDescription(style.font);
    pango_layout_set_font_description(m_layout, description);
    pango_font_description_free(description);

    PangoAttrList* attributes = pango_attr_list_new();
    // Run ranges are byte offsets into the text Pango holds, and a repaired copy can differ in
    // length from the source. With a 15-byte text, a run at 10–20 becomes 10–15, and a run
    // starting at 15 or later is skipped.
    size_t length = repaired ? std::strlen(repaired) : source.size();
    for (const auto& run : text.runs()) {
        size_t start = std::min(run.location, length);
        size_t end = std::min(run.location + run.length, length);
        if (start >= end)
            continue;
        if (run.attributes.font) {
            PangoFontDescription* runFont = createFontDescription(*run.attributes.font);
            // The attribute keeps its own copy of the description, so the local one is freed at
            // once.
            PangoAttribute* attribute = pango_attr_font_desc_new(runFont);
            pango_font_description_free(runFont);
            attribute->start_index = static_cast<guint>(start);
            attribute->end_index = static_cast<guint>(end);
            pango_attr_list_insert(attributes, attribute);
        }
        if (run.attributes.foregroundColor)
            addColor(attributes, *run.attributes.foregroundColor, start, end, false);
        if (run.attributes.backgroundColor)
            addColor(attributes, *run.attributes.backgroundColor, start, end, true);
    }
    // The layout takes its own reference to the list, so this one is dropped.
    pango_layout_set_attributes(m_layout, attributes);
    pango_attr_list_unref(attributes);
    g_free(repaired);

    switch (style.alignment) {
    case TextAlignment::Center:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_CENTER);
        break;
    case TextAlignment::Right:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_RIGHT);
        break;
    // Justified text is justified and left-aligned; Natural, Left and any other value are
    // left-aligned.
    case TextAlignment::Justified:
        pango_layout_set_justify(m_layout, TRUE);
        [[fallthrough]];
    default:
        pango_layout_set_alignment(m_layout, PANGO_ALIGN_LEFT);
        break;
    }

    // Single-line text never wraps, whatever the mode. Otherwise it wraps for the two wrapping
    // modes, or whenever the line limit is unlimited (0) or above one. For example, 3 lines with
    // ByTruncatingTail wraps.
    bool wraps = style.numberOfLines != 1 && (style.lineBreakMode == LineBreakMode::ByWordWrapping ||
                                              style.lineBreakMode == LineBreakMode::ByCharWrapping ||
                                              style.numberOfLines == 0 || style.numberOfLines > 1);
    // Without a usable width Pango keeps each paragraph on one line, so wrapping and the line and
    // height limits are all left unset.
    if (isLimited(limit.width)) {
        pango_layout_set_width(m_layout, pangoUnits(limit.width));
        if (wraps)
            pango_layout_set_wrap(m_layout, style.lineBreakMode == LineBreakMode::ByCharWrapping
                                                ? PANGO_WRAP_CHAR
                                                : PANGO_WRAP_WORD_CHAR);
        PangoEllipsizeMode ellipsize = ellipsizeMode(style.lineBreakMode);
        if (style.numberOfLines > 0) {
            // A line limit needs an ellipsis mode to take effect in Pango; wrapping modes cut at the end.
            pango_layout_set_height(m_layout, -style.numberOfLines);
            pango_layout_set_ellipsize(
                m_layout, ellipsize == PANGO_ELLIPSIZE_NONE && wraps ? PANGO_ELLIPSIZE_END : ellipsize);
        } else if (isLimited(limit.height)) {
            // Unlimited lines under a usable height are cut at that height and always ellipsized,
            // at the end when the mode names no ellipsis.
            pango_layout_set_height(m_layout, pangoUnits(limit.height));
            pango_layout_set_ellipsize(m_layout,
                                       ellipsize == PANGO_ELLIPSIZE_NONE ? PANGO_ELLIPSIZE_END : ellipsize);
        }
    }
}

TextLayout::~TextLayout()
{
    g_object_unref(m_layout);
}

bool TextLayout::isEllipsized() const
{
    return pango_layout_is_ellipsized(m_layout);
}

int TextLayout::lineCount() const
{
    return pango_layout_get_line_count(m_layout);
}

Size TextLayout::size() const
{
    // Empty text measures 0×0 rather than the height of one empty line. Otherwise the logical
    // extents are rounded up to whole points: 10241 units wide gives 11.
    if (pango_layout_get_character_count(m_layout) == 0)
        return {0, 0};
    PangoRectangle logical;
    pango_layout_get_extents(m_layout, nullptr, &logical);
    return {std::ceil(logical.width / double(PANGO_SCALE)), std::ceil(logical.height / double(PANGO_SCALE))};
}

double TextLayout::firstBaselineFromTop() const
{
    // The first line's baseline, converted from Pango units to points from the layout's top.
    return pango_layout_get_baseline(m_layout) / double(PANGO_SCALE);
}

double TextLayout::lastBaselineFromTop() const
{
    PangoLayoutIter* iterator = pango_layout_get_iter(m_layout);
    // Pango gives only the first line's baseline directly, so the iterator is walked until
    // next_line fails, which leaves it on the last line.
    while (pango_layout_iter_next_line(iterator)) {
    }
    double baseline = pango_layout_iter_get_baseline(iterator) / double(PANGO_SCALE);
    pango_layout_iter_free(iterator);
    return baseline;
}

void TextLayout::draw(cairo_t* context, Point origin) const
{
    cairo_save(context);
    // Text with no foreground attribute is drawn in the style colour set here. The save/restore
    // pair keeps the caller's source colour after drawing.
    cairo_set_source_rgba(context, m_color.red(), m_color.green(), m_color.blue(), m_color.alpha());
    cairo_move_to(context, origin.x, origin.y);
    pango_cairo_show_layout(context, m_layout);
    cairo_restore(context);
}

} // namespace platform
