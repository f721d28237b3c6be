// A font face at a point size, found by PostScript name ("OpenSans-CondensedBold") or as the
// system font. Text is shaped with Pango over fontconfig, so glyphs missing from the face (Chinese,
// tone-marked pinyin) fall back to another installed face such as Noto Sans CJK.
// A plain value; create and measure on the main thread (Pango's font map is not shared).
#pragma once

#include "platform/foundation/ErrorOr.h"

#include <filesystem>
#include <optional>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

enum class FontWeight {
    Regular,
    Bold,
};

class Font {
public:
    // Null when no installed or registered face has that PostScript name, or when the size is not a
    // finite positive number. The bundle's fonts folder is registered on first use.
    static std::optional<Font> named(const std::string& postScriptName, double pointSize);
    static Font systemFont(double pointSize);
    static Font boldSystemFont(double pointSize);
    static double systemFontSize() { return 17.0; }

    // Adds every .ttf/.otf/.ttc file in the folder to the fonts the process can use
    // (FcConfigAppFontAddFile); answers how many were added. A missing folder is an error.
    static ErrorOr<int> registerFontsInFolder(const std::filesystem::path& folder);

    const std::string& fontName() const { return m_postScriptName; }
    const std::string& familyName() const { return m_familyName; }
    double pointSize() const { return m_pointSize; }
    FontWeight weight() const { return m_pangoWeight >= 600 ? FontWeight::Bold : FontWeight::Regular; }

    // The same face at another size (a non-finite or non-positive size keeps this one's).
    Font withSize(double pointSize) const;

    // Metrics in points, measured from the face (with fallback faces for the line height).
    double ascender() const;
    double descender() const; // negative, below the baseline
    double lineHeight() const;

    // The Pango description string ("Open Sans Condensed Bold Condensed 17px"), for drawing code.
    std::string pangoDescription() const;

    bool operator==(const Font&) const = default;

private:
    friend PangoFontDescription* createFontDescription(const Font&);

    Font(std::string postScriptName, std::string familyName, double pointSize, int pangoWeight,
         int pangoStretch, int pangoStyle);

    std::string m_postScriptName;
    std::string m_familyName;
    double m_pointSize{17.0};
    int m_pangoWeight{400}; // PANGO_WEIGHT_NORMAL
    int m_pangoStretch{4};  // PANGO_STRETCH_NORMAL
    int m_pangoStyle{0};    // PANGO_STYLE_NORMAL
};

} // namespace platform
