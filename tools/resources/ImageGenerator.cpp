// Draws the app's bundle images: the bar-button glyphs, the side-menu icons, the check mark and one
// icon per category. Run by the build (resources/CMakeLists.txt) with the output folder as its only
// argument; it writes PNG files there and nothing else. Single-threaded, no state between runs.
//
// Every image comes at 1x and 2x ("name.png", "name@2x.png"). Bar-button glyphs are white on
// transparent, because they sit on the red navigation bar. Category icons are a white Chinese character on a
// rounded square in one of a few colours, so the grid reads as one family.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Colour {
    double red;
    double green;
    double blue;
};

constexpr Colour white{1.0, 1.0, 1.0};
// The app's red, as on the navigation bar.
constexpr Colour accentRed{202 / 255.0, 35 / 255.0, 41 / 255.0};
constexpr Colour quietGrey{0.62, 0.62, 0.62};

Colour fromHex(unsigned hex)
{
    return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0};
}

// Draws in points on a square canvas of `points` and scale `scale`.
using Drawing = std::function<void(cairo_t*)>;

bool writeImage(const std::string& path, int points, int scale, const Drawing& draw)
{
    int pixels = points * scale;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels, pixels);
    cairo_t* context = cairo_create(surface);
    cairo_scale(context, scale, scale);
    draw(context);
    cairo_destroy(context);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "ImageGenerator: cannot write %s: %s\n", path.c_str(),
                     cairo_status_to_string(status));
        return false;
    }
    return true;
}

bool writeScaledPair(const std::string& folder, const std::string& name, int points, const Drawing& draw)
{
    bool wroteSingle = writeImage(folder + "/" + name + ".png", points, 1, draw);
    bool wroteDouble = writeImage(folder + "/" + name + "@2x.png", points, 2, draw);
    return wroteSingle && wroteDouble;
}

void setColour(cairo_t* context, Colour colour, double alpha = 1.0)
{
    cairo_set_source_rgba(context, colour.red, colour.green, colour.blue, alpha);
}

void roundedRectangle(cairo_t* context, double x, double y, double width, double height, double radius)
{
    cairo_new_sub_path(context);
    cairo_arc(context, x + width - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(context, x + width - radius, y + height - radius, radius, 0, pi / 2);
    cairo_arc(context, x + radius, y + height - radius, radius, pi / 2, pi);
    cairo_arc(context, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(context);
}

void strokeStyle(cairo_t* context, Colour colour, double width)
{
    setColour(context, colour);
    cairo_set_line_width(context, width);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
}

// Bar-button glyphs, 22 by 22 points.

void drawMagnifier(cairo_t* context)
{
    strokeStyle(context, white, 2.2);
    cairo_arc(context, 9.5, 9.5, 6.0, 0, 2 * pi);
    cairo_stroke(context);
    cairo_set_line_width(context, 2.8);
    cairo_move_to(context, 14.0, 14.0);
    cairo_line_to(context, 19.0, 19.0);
    cairo_stroke(context);
}

void drawLeftMenu(cairo_t* context)
{
    // Two points thick and centred on whole points, every bar covers whole pixels at one and two
    // pixels a point: a bar on a pixel's edge would show blurred beside a crisp one.
    strokeStyle(context, white, 2.0);
    for (double y : {5.0, 11.0, 17.0}) {
        cairo_move_to(context, 3.0, y);
        cairo_line_to(context, 19.0, y);
    }
    cairo_stroke(context);
}

void drawLayoutChange(cairo_t* context)
{
    // Two stacked rows beside a two-by-two grid would be too busy at this size: a grid of four
    // tiles says "change the layout" on its own.
    setColour(context, white);
    for (double x : {3.0, 12.0}) {
        for (double y : {3.0, 12.0}) {
            roundedRectangle(context, x, y, 7.0, 7.0, 1.6);
        }
    }
    cairo_fill(context);
}

void drawBack(cairo_t* context)
{
    strokeStyle(context, white, 2.6);
    cairo_move_to(context, 14.0, 3.5);
    cairo_line_to(context, 6.5, 11.0);
    cairo_line_to(context, 14.0, 18.5);
    cairo_stroke(context);
}

void drawFilter(cairo_t* context)
{
    strokeStyle(context, white, 2.0);
    cairo_move_to(context, 3.0, 4.0);
    cairo_line_to(context, 19.0, 4.0);
    cairo_line_to(context, 13.0, 11.5);
    cairo_line_to(context, 13.0, 17.0);
    cairo_line_to(context, 9.0, 19.0);
    cairo_line_to(context, 9.0, 11.5);
    cairo_close_path(context);
    cairo_stroke(context);
}

// Side-menu icons, 30 by 30 points: a white glyph in a red disc, readable on a light or dark menu.

void drawDisc(cairo_t* context, Colour colour)
{
    setColour(context, colour);
    cairo_arc(context, 15.0, 15.0, 14.0, 0, 2 * pi);
    cairo_fill(context);
}

void drawMenuDisc(cairo_t* context)
{
    drawDisc(context, accentRed);
}

void drawRateUs(cairo_t* context)
{
    drawMenuDisc(context);
    setColour(context, white);
    for (int point = 0; point < 10; ++point) {
        double radius = point % 2 == 0 ? 9.0 : 3.8;
        double angle = -pi / 2 + point * pi / 5;
        double x = 15.0 + radius * std::cos(angle);
        double y = 15.6 + radius * std::sin(angle);
        if (point == 0)
            cairo_move_to(context, x, y);
        else
            cairo_line_to(context, x, y);
    }
    cairo_close_path(context);
    cairo_fill(context);
}

void drawShare(cairo_t* context)
{
    drawMenuDisc(context);
    strokeStyle(context, white, 2.0);
    // An open tray with an arrow leaving it.
    cairo_move_to(context, 11.5, 13.0);
    cairo_line_to(context, 9.0, 13.0);
    cairo_line_to(context, 9.0, 22.0);
    cairo_line_to(context, 21.0, 22.0);
    cairo_line_to(context, 21.0, 13.0);
    cairo_line_to(context, 18.5, 13.0);
    cairo_stroke(context);
    cairo_move_to(context, 15.0, 17.0);
    cairo_line_to(context, 15.0, 6.5);
    cairo_move_to(context, 11.5, 10.0);
    cairo_line_to(context, 15.0, 6.5);
    cairo_line_to(context, 18.5, 10.0);
    cairo_stroke(context);
}

void drawMoreApps(cairo_t* context)
{
    drawMenuDisc(context);
    setColour(context, white);
    for (double x : {8.5, 15.5}) {
        for (double y : {8.5, 15.5}) {
            roundedRectangle(context, x, y, 6.0, 6.0, 1.5);
        }
    }
    cairo_fill(context);
}

// Phrase buttons, 30 by 30 points: play, play slowly (a tortoise), and the cross that clears.

void drawPlayTriangle(cairo_t* context)
{
    setColour(context, white);
    cairo_move_to(context, 11.5, 8.5);
    cairo_line_to(context, 21.5, 15.0);
    cairo_line_to(context, 11.5, 21.5);
    cairo_close_path(context);
    cairo_fill(context);
}

void drawPlay(cairo_t* context)
{
    drawDisc(context, accentRed);
    drawPlayTriangle(context);
}

void drawPlaySlow(cairo_t* context)
{
    drawDisc(context, accentRed);
    setColour(context, white);
    // Shell: the top half of an ellipse over a flat belly.
    cairo_save(context);
    cairo_translate(context, 13.5, 18.5);
    cairo_scale(context, 9.0, 8.0);
    cairo_arc(context, 0, 0, 1.0, pi, 2 * pi);
    cairo_restore(context);
    cairo_close_path(context);
    cairo_fill(context);
    // Head, and two stubby legs.
    cairo_arc(context, 24.3, 16.3, 2.7, 0, 2 * pi);
    cairo_fill(context);
    roundedRectangle(context, 6.8, 17.5, 3.0, 4.2, 1.3);
    roundedRectangle(context, 17.2, 17.5, 3.0, 4.2, 1.3);
    cairo_fill(context);
    // One plate of the shell, cut back to the red.
    setColour(context, accentRed);
    cairo_set_line_width(context, 1.2);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(context, 10.0, 18.5);
    cairo_line_to(context, 11.2, 14.3);
    cairo_line_to(context, 15.8, 14.3);
    cairo_line_to(context, 17.0, 18.5);
    cairo_stroke(context);
}

void drawCross(cairo_t* context)
{
    drawDisc(context, quietGrey);
    strokeStyle(context, white, 2.4);
    cairo_move_to(context, 10.0, 10.0);
    cairo_line_to(context, 20.0, 20.0);
    cairo_move_to(context, 20.0, 10.0);
    cairo_line_to(context, 10.0, 20.0);
    cairo_stroke(context);
}

// The multi-select list's check mark, 20 by 20 points.
void drawCheck(cairo_t* context)
{
    strokeStyle(context, accentRed, 2.6);
    cairo_move_to(context, 3.5, 10.5);
    cairo_line_to(context, 8.0, 15.0);
    cairo_line_to(context, 16.5, 5.0);
    cairo_stroke(context);
}

// Category icons.

struct CategoryIcon {
    std::string_view name;
    std::string_view character;
};

// In the home grid's order, so neighbouring icons get different colours.
constexpr std::array<CategoryIcon, 52> categoryIcons{{
    {"Greetings", "好"},
    {"Common", "常"},
    {"Emergency", "急"},
    {"Shopping", "买"},
    {"Accommodation", "住"},
    {"Numbers", "数"},
    {"Weather", "天"},
    {"Health", "健"},
    {"Driving", "驾"},
    {"Places", "地"},
    {"Date", "日"},
    {"Time", "时"},
    {"Food", "食"},
    {"Directions", "路"},
    {"Transportation", "车"},
    {"Professions", "职"},
    {"Education", "学"},
    {"Hobbies", "趣"},
    {"Sightseeing", "游"},
    {"Colors", "色"},
    {"Animals", "马"},
    {"Fruits", "果"},
    {"Advanced conversation", "谈"},
    {"Adverbs", "很"},
    {"Airport", "机"},
    {"Calls", "话"},
    {"Clothing", "衣"},
    {"Common adjectives and adverbs", "大"},
    {"Conjunctions", "和"},
    {"Countries", "国"},
    {"Easy phrases", "易"},
    {"Emotions", "情"},
    {"Exclamations", "哇"},
    {"Family members", "家"},
    {"Hospital", "医"},
    {"Hotel", "宿"},
    {"Language difficulty", "懂"},
    {"Law", "法"},
    {"Menu", "菜"},
    {"Money", "钱"},
    {"Music", "乐"},
    {"Negation", "不"},
    {"Opening phrases", "开"},
    {"Park", "园"},
    {"Phone and internet", "网"},
    {"Pronouns", "我"},
    {"Religions", "信"},
    {"Shops", "店"},
    {"Slangs", "酷"},
    {"Social media", "赞"},
    {"Sport", "球"},
    {"Vegetables", "蔬"},
}};

constexpr std::array<unsigned, 9> iconPalette{
    0xE53935, // red
    0xF57C00, // orange
    0x43A047, // green
    0x00897B, // teal
    0x1E88E5, // blue
    0x3949AB, // indigo
    0x8E24AA, // purple
    0xD81B60, // pink
    0x6D4C41, // brown
};

constexpr int iconPoints = 60;

std::string lowercased(std::string_view text)
{
    std::string result(text);
    for (char& character : result) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return result;
}

void drawCategoryIcon(cairo_t* context, Colour colour, std::string_view character)
{
    double size = iconPoints;
    double inset = 2.0;
    roundedRectangle(context, inset, inset, size - 2 * inset, size - 2 * inset, 13.0);
    // A gentle top-to-bottom gradient: lighter above, the pure colour below.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, inset, 0, size - inset);
    cairo_pattern_add_color_stop_rgb(gradient, 0.0, colour.red + (1 - colour.red) * 0.18,
                                     colour.green + (1 - colour.green) * 0.18,
                                     colour.blue + (1 - colour.blue) * 0.18);
    cairo_pattern_add_color_stop_rgb(gradient, 1.0, colour.red * 0.92, colour.green * 0.92,
                                     colour.blue * 0.92);
    cairo_set_source(context, gradient);
    cairo_fill(context);
    cairo_pattern_destroy(gradient);

    PangoLayout* layout = pango_cairo_create_layout(context);
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC Bold");
    pango_font_description_set_absolute_size(font, 32 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, character.data(), static_cast<int>(character.size()));

    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    double x = (size - ink.width) / 2.0 - ink.x;
    double y = (size - ink.height) / 2.0 - ink.y;

    // A soft shadow lifts the character off the tile.
    cairo_move_to(context, x, y + 1.0);
    cairo_set_source_rgba(context, 0, 0, 0, 0.18);
    pango_cairo_show_layout(context, layout);
    cairo_move_to(context, x, y);
    setColour(context, white);
    pango_cairo_show_layout(context, layout);
    g_object_unref(layout);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", arguments[0]);
        return 2;
    }
    std::string folder = arguments[1];

    bool ok = true;
    ok &= writeScaledPair(folder, "magnifier", 22, drawMagnifier);
    ok &= writeScaledPair(folder, "left-menu", 22, drawLeftMenu);
    ok &= writeScaledPair(folder, "layoutchange", 22, drawLayoutChange);
    ok &= writeScaledPair(folder, "back", 22, drawBack);
    ok &= writeScaledPair(folder, "filter", 22, drawFilter);
    ok &= writeScaledPair(folder, "rate_us", 30, drawRateUs);
    ok &= writeScaledPair(folder, "share_icon", 30, drawShare);
    ok &= writeScaledPair(folder, "more_apps", 30, drawMoreApps);
    ok &= writeScaledPair(folder, "play", 30, drawPlay);
    ok &= writeScaledPair(folder, "play_slow", 30, drawPlaySlow);
    ok &= writeScaledPair(folder, "cross", 30, drawCross);
    ok &= writeScaledPair(folder, "SPicon_check", 20, drawCheck);

    for (std::size_t index = 0; index < categoryIcons.size(); ++index) {
        const CategoryIcon& icon = categoryIcons[index];
        Colour colour = fromHex(iconPalette[index % iconPalette.size()]);
        ok &= writeScaledPair(folder, lowercased(icon.name), iconPoints,
                              [&](cairo_t* context) { drawCategoryIcon(context, colour, icon.character); });
    }
    return ok ? 0 : 1;
}
