#include "platform/ui/TextWarmUp.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/WindowHost.h"

#include <chrono>
#include <cmath>
#include <gtk/gtk.h>
#include <limits>

namespace platform {

namespace {

constexpr auto sliceBudget = std::chrono::milliseconds(2);
// A piece is laid out and drawn at once: a few characters, so one piece of Chinese glyphs new to the
// process stays well inside a slice's budget.
constexpr int charactersPerPiece = 8;

// The pixels per point the window draws at; without a window, one.
double drawingScale()
{
    WindowHost* host = WindowHost::current();
    return host ? gtk_widget_get_scale_factor(host->drawingArea()) : 1;
}

void layOut(const std::string& piece, const Font& font, TextWarmUp::Use use)
{
    constexpr double unlimited = std::numeric_limits<double>::max();
    // Opaque: a clear colour lets Cairo skip the glyphs.
    TextStyle style{.font = font, .color = Color::blackColor()};
    AttributedString text(piece);
    Size size = TextLayout(text, style, {unlimited, unlimited}).size();
    if (use == TextWarmUp::Use::Measured)
        return;
    double scale = drawingScale();
    // Glyphs outside the surface would not be rasterized.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width * scale)) + 1,
                                   static_cast<int>(std::ceil(size.height * scale)) + 1);
    cairo_t* context = cairo_create(surface);
    cairo_scale(context, scale, scale);
    TextLayout(text, style, {unlimited, unlimited}, context).draw(context, {0, 0});
    cairo_destroy(context);
    cairo_surface_destroy(surface);
}

} // namespace

TextWarmUp::TextWarmUp(std::vector<Sample> samples) : m_samples(std::move(samples))
{
    MAIN_THREAD_ONLY();
    if (!m_samples.empty())
        m_source = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &TextWarmUp::runSlice, this, nullptr);
}

void TextWarmUp::warmNow(std::vector<Sample> samples)
{
    MAIN_THREAD_ONLY();
    TextWarmUp warmUp;
    warmUp.m_samples = std::move(samples);
    while (warmUp.warmNextPiece()) {
    }
}

TextWarmUp::~TextWarmUp()
{
    if (m_source)
        g_source_remove(m_source);
}

int TextWarmUp::runSlice(void* data)
{
    auto& warmUp = *static_cast<TextWarmUp*>(data);
    auto end = std::chrono::steady_clock::now() + sliceBudget;
    while (warmUp.warmNextPiece()) {
        if (std::chrono::steady_clock::now() >= end)
            return G_SOURCE_CONTINUE;
    }
    warmUp.m_source = 0;
    return G_SOURCE_REMOVE;
}

bool TextWarmUp::warmNextPiece()
{
    if (m_sample >= m_samples.size())
        return false;
    const Sample& sample = m_samples[m_sample];
    const char* text = sample.text.c_str();
    const char* textEnd = text + sample.text.size();
    const char* begin = text + m_offset;
    const char* end = begin;
    for (int count = 0; end && end < textEnd && count < charactersPerPiece; ++count)
        end = g_utf8_find_next_char(end, textEnd);
    if (!end)
        end = textEnd;
    if (end > begin)
        layOut(std::string(begin, end), sample.font, sample.use);
    m_offset = static_cast<std::size_t>(end - text);
    if (m_offset >= sample.text.size()) {
        ++m_sample;
        m_offset = 0;
    }
    return m_sample < m_samples.size();
}

} // namespace platform
