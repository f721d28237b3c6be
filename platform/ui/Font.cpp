/*
 * Builds Font values either from fixed system-font settings or by finding a PostScript name in
 * fontconfig. Lookups are cached per name, and the bundle's fonts folder is registered with
 * fontconfig before the first named lookup. Registering font files clears that cache and tells
 * Pango's font map and the shared measuring context that the set of fonts changed. Metrics and
 * description strings come from turning a Font into a Pango description with createFontDescription
 * and asking Pango about it through textMeasuringContext. named and registerFontsInFolder check
 * that they run on the main thread.
 */
#include "platform/ui/Font.h"

#include "platform/foundation/Bundle.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/TextLayout.h"

#include <cctype>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <map>
#include <optional>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <set>

namespace platform {

namespace {

constexpr const char* SystemFamily = "Sans";

Error fontError(int64_t code, std::string description)
{
    return Error("platform.Font", code, std::move(description));
}

bool isFontFile(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // Lowercased so that ".TTF" or ".Otf" match as well as the lowercase forms.
    for (char& character : extension)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

// What fontconfig says of a face found by PostScript name, or nothing when it has none by that name.
struct Face {
    std::string family;
    int weight;
    int stretch;
    int style;
};

// Asking fontconfig lists its fonts each time; a screen asks for the same face for every label it
// measures. Main thread only, like the fonts themselves.
std::map<std::string, std::optional<Face>, std::less<>>& facesByPostScriptName()
{
    // Names that fontconfig did not know are cached as empty too, so they are not asked again
    // until fontSetChanged clears the map.
    static std::map<std::string, std::optional<Face>, std::less<>> faces;
    return faces;
}

std::optional<Face> lookUpFace(const std::string& postScriptName)
{
    // The pattern holds only the PostScript name, so FcFontList returns every face with that name;
    // only the first one is used below.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_WIDTH, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(FcConfigGetCurrent(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    std::optional<Face> face;
    if (fonts && fonts->nfont > 0) {
        // FALSE leaves the size out; only family, weight, stretch and style are kept, and a face
        // with no family gets the system family.
        PangoFontDescription* description = pango_fc_font_description_from_pattern(fonts->fonts[0], FALSE);
        const char* family = pango_font_description_get_family(description);
        face = Face{family ? family : SystemFamily, pango_font_description_get_weight(description),
                    pango_font_description_get_stretch(description),
                    pango_font_description_get_style(description)};
        pango_font_description_free(description);
    }
    // FcFontList can return null, and only a set that exists is destroyed.
    if (fonts)
        FcFontSetDestroy(fonts);
    return face;
}

// Pango caches what fontconfig knew when its font map was made; tell it the set changed.
void fontSetChanged()
{
    // Cleared first so that a name that earlier found nothing is looked up again now that files
    // were added.
    facesByPostScriptName().clear();
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    if (PANGO_IS_FC_FONT_MAP(fontMap))
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap));
    pango_context_changed(textMeasuringContext());
}

// The bundle's fonts folder is registered once per bundle folder, before the first lookup.
void registerBundleFonts()
{
    // Keyed by folder, so a different resource path gets its own registration. The folder is
    // marked before the existence check, so a missing folder is not checked again.
    static std::set<std::filesystem::path> registered;
    std::filesystem::path folder = Bundle::main().resourcePath() / "fonts";
    if (registered.contains(folder))
        return;
    registered.insert(folder);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    // A failure is only logged; named then looks the name up among the fonts already installed.
    if (auto added = Font::registerFontsInFolder(folder); added.isError())
        g_warning("%s", added.error().localizedDescription().c_str());
}

bool isUsableSize(double pointSize)
{
    return std::isfinite(pointSize) && pointSize > 0;
}

} // namespace

Font::Font(std::string postScriptName, std::string familyName, double pointSize, int pangoWeight,
           int pangoStretch, int pangoStyle)
    : m_postScriptName(std::move(postScriptName)), m_familyName(std::move(familyName)),
      m_pointSize(pointSize), m_pangoWeight(pangoWeight), m_pangoStretch(pangoStretch),
      m_pangoStyle(pangoStyle)
{
}

ErrorOr<int> Font::registerFontsInFolder(const std::filesystem::path& folder)
{
    MAIN_THREAD_ONLY();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return fontError(1, "cannot read the fonts folder " + folder.string() + ": " + error.message());
    int added = 0;
    for (const auto& entry : entries) {
        // An entry whose type cannot be read counts as not a regular file and is skipped, like
        // directories and files without a font extension.
        if (!entry.is_regular_file(error) || !isFontFile(entry.path()))
            continue;
        // Only files that fontconfig accepted are counted, and fontSetChanged runs only when at
        // least one was added, so a folder with no usable fonts leaves the caches alone.
        if (FcConfigAppFontAddFile(FcConfigGetCurrent(),
                                   reinterpret_cast<const FcChar8*>(entry.path().c_str())))
            ++added;
    }
    if (added > 0)
        fontSetChanged();
    return added;
}

std::optional<Font> Font::named(const std::string& postScriptName, double pointSize)
{
    MAIN_THREAD_ONLY();
    // Rejected before anything is registered or looked up, so a bad size never touches fontconfig.
    if (!isUsableSize(pointSize) || postScriptName.empty())
        return std::nullopt;
    registerBundleFonts();

    auto& faces = facesByPostScriptName();
    auto known = faces.find(postScriptName);
    if (known == faces.end())
        known = faces.emplace(postScriptName, lookUpFace(postScriptName)).first;
    if (!known->second)
        return std::nullopt;
    const Face& face = *known->second;
    return Font(postScriptName, face.family, pointSize, face.weight, face.stretch, face.style);
}

Font Font::systemFont(double pointSize)
{
    // A size that is not usable falls back to systemFontSize: systemFont(0) and systemFont(NaN)
    // both give 17 points.
    return Font("System", SystemFamily, isUsableSize(pointSize) ? pointSize : systemFontSize(),
                PANGO_WEIGHT_NORMAL, PANGO_STRETCH_NORMAL, PANGO_STYLE_NORMAL);
}

Font Font::boldSystemFont(double pointSize)
{
    return Font("System-Bold", SystemFamily, isUsableSize(pointSize) ? pointSize : systemFontSize(),
                PANGO_WEIGHT_BOLD, PANGO_STRETCH_NORMAL, PANGO_STYLE_NORMAL);
}

Font Font::withSize(double pointSize) const
{
    Font copy = *this;
    // Otherwise the copy keeps this font's size: a 17-point font given -1 stays at 17.
    if (isUsableSize(pointSize))
        copy.m_pointSize = pointSize;
    return copy;
}

std::string Font::pangoDescription() const
{
    PangoFontDescription* description = createFontDescription(*this);
    char* text = pango_font_description_to_string(description);
    // The text is copied into the std::string before g_free releases Pango's buffer.
    std::string result = text;
    g_free(text);
    pango_font_description_free(description);
    return result;
}

namespace {

struct Metrics {
    double ascent;
    double descent;
    double height;
};

Metrics metricsFor(const Font& font)
{
    // Each call builds a new description and asks Pango again; nothing here caches metrics.
    PangoFontDescription* description = createFontDescription(font);
    PangoFontMetrics* metrics = pango_context_get_metrics(textMeasuringContext(), description, nullptr);
    // Pango reports metrics in Pango units, so dividing by PANGO_SCALE (1024) gives points: 17408
    // units are 17 points.
    Metrics result{
        pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE),
        pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE),
        pango_font_metrics_get_height(metrics) / double(PANGO_SCALE),
    };
    pango_font_metrics_unref(metrics);
    pango_font_description_free(description);
    // When Pango reports no positive line height, the ascent plus the descent stands in for it.
    if (result.height <= 0)
        result.height = result.ascent + result.descent;
    return result;
}

} // namespace

double Font::ascender() const
{
    return metricsFor(*this).ascent;
}

double Font::descender() const
{
    // Pango gives the descent as a positive distance below the baseline, so it is negated here.
    return -metricsFor(*this).descent;
}

double Font::lineHeight() const
{
    return metricsFor(*this).height;
}

PangoFontDescription* createFontDescription(const Font& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.familyName().c_str());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(font.m_pangoWeight));
    pango_font_description_set_stretch(description, static_cast<PangoStretch>(font.m_pangoStretch));
    pango_font_description_set_style(description, static_cast<PangoStyle>(font.m_pangoStyle));
    // Points are device units here: one point is one pixel at scale 1, whatever the screen's DPI.
    pango_font_description_set_absolute_size(description, font.pointSize() * PANGO_SCALE);
    return description;
}

} // namespace platform
