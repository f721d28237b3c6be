/*
 * Tests hexadecimal colour parsing against a table of text and expected 24-bit values, and the
 * conversions between colours, RGB numbers and RGBA numbers, including a round trip for every byte
 * value.
 */
#include "ads/foundation/DVAColors.h"

#include <gtest/gtest.h>

namespace platform {

// Lets GoogleTest print a failing colour by its description instead of its raw bytes.
void PrintTo(const Color& color, std::ostream* stream)
{
    *stream << color.description();
}

} // namespace platform

namespace ads {
namespace {

using platform::Color;

TEST(DVAColorsTest, HexadecimalTextGivesAnOpaqueColourFromItsLowBytes)
{
    struct Case {
        std::string_view text;
        std::optional<uint32_t> rgb;
    };
    // A case with no rgb expects parsing to fail; otherwise the expected colour is built through
    // DVAColorFromRGBValue, so the table checks parsing, not the RGB conversion.
    const Case cases[] = {
        {"#ca2329", 0xCA2329},
        {"CA2329", 0xCA2329},
        {" \t\n#ffffff", 0xFFFFFF},
        {"##00ff00", 0x00FF00},
        {"0x0000ff", 0x0000FF},
        {"ff", 0x0000FF},
        {"#80ca2329", 0xCA2329}, // only the low 24 bits count
        {"#12 34", 0x000012},    // reading stops at the first non-digit
        {"#ff00ffzz", 0xFF00FF},
        {"0x", 0x000000},                     // the zero is read, the "x" ends it
        {"ffffffffffffffffffffff", 0xFFFFFF}, // too large: the largest number
        {"", std::nullopt},
        {"#", std::nullopt},
        {"  \r\n", std::nullopt},
        {"red", std::nullopt},
        {"-ff", std::nullopt},
        {"# 1", 0x000001},
    };
    for (const auto& testCase : cases) {
        auto color = DVAColorFromHexString(testCase.text);
        std::optional<Color> expected;
        if (testCase.rgb)
            expected = DVAColorFromRGBValue(*testCase.rgb);
        EXPECT_EQ(color, expected) << testCase.text;
    }
}

TEST(DVAColorsTest, ColoursConvertToAndFromNumbers)
{
    EXPECT_EQ(DVAColorFromRGBValue(0xCA2329), Color::fromRGB255(202, 35, 41));
    // The top byte is ignored, so 0xFF000000 gives opaque black.
    EXPECT_EQ(DVAColorFromRGBValue(0xFF000000), Color::blackColor());

    struct Case {
        std::optional<Color> color;
        uint32_t rgba;
    };
    // Cases cover truncation (0.5 × 255 = 127.5 gives 0x7F), fully clear, fully white, and no
    // colour, which must give 0.
    const Case cases[] = {
        {DVAColorFromRGBValue(0xCA2329), 0xCA2329FF},
        {Color(1, 0.5, 0, 0.5), 0xFF7F007F}, // components are truncated, not rounded
        {Color::clearColor(), 0x00000000},
        {Color::whiteColor(), 0xFFFFFFFF},
        {std::nullopt, 0},
    };
    // The round trip below sets red, green and blue to the same byte and expects alpha 0xFF, since
    // DVAColorFromRGBValue always makes an opaque colour.
    for (const auto& testCase : cases)
        EXPECT_EQ(DVARGBAValueFromColor(testCase.color), testCase.rgba)
            << (testCase.color ? testCase.color->description() : "none");

    // Every byte survives the trip through a colour.
    for (uint32_t byte = 0; byte < 256; ++byte)
        EXPECT_EQ(DVARGBAValueFromColor(DVAColorFromRGBValue(byte << 16 | byte << 8 | byte)),
                  byte << 24 | byte << 16 | byte << 8 | 0xFF);
}

} // namespace
} // namespace ads
