/*
 * Tests font lookup and registration, and how a label measures, wraps and truncates its text. The
 * font tests look faces up by name, check the metrics they report and check that bad names or
 * sizes come back empty. They also register the font files of a temporary folder. The label tests
 * size labels to fit through a helper set up like the phrase screens, check when text counts as
 * truncated, and check how the intrinsic size follows the font, the number of lines, the preferred
 * width and any attributed ranges.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Font.h"
#include "platform/ui/TestPrinters.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace platform {
namespace {

TEST(FontTest, FindsFacesByPostScriptNameAndRefusesUnknownOnes)
{
    auto condensed = Font::named("OpenSans-CondensedBold", 17);
    ASSERT_TRUE(condensed);
    EXPECT_EQ(condensed->familyName(), "Open Sans Condensed");
    EXPECT_EQ(condensed->weight(), FontWeight::Bold);
    EXPECT_EQ(condensed->pointSize(), 17);
    EXPECT_EQ(condensed->fontName(), "OpenSans-CondensedBold");
    EXPECT_GT(condensed->lineHeight(), 17);
    EXPECT_GT(condensed->ascender(), 0);
    EXPECT_LT(condensed->descender(), 0);

    // An unknown name, a NaN or negative size and an empty name each give an empty result rather
    // than some other face.
    EXPECT_FALSE(Font::named("NoSuchFace-Regular", 17));
    EXPECT_FALSE(Font::named("OpenSans-CondensedBold", std::nan("")));
    EXPECT_FALSE(Font::named("OpenSans-CondensedBold", -3));
    EXPECT_FALSE(Font::named("", 12));

    EXPECT_EQ(Font::boldSystemFont(16).weight(), FontWeight::Bold);
    EXPECT_EQ(Font::systemFont(15).weight(), FontWeight::Regular);
    // A non-finite size falls back to the system font size instead of failing.
    EXPECT_EQ(Font::systemFont(INFINITY).pointSize(), Font::systemFontSize());
    // withSize keeps the face and changes only the point size.
    EXPECT_EQ(condensed->withSize(26).pointSize(), 26);
}

TEST(FontTest, RegistersTheFontFilesOfAFolder)
{
    // The process id in the folder name keeps test runs on the same machine from sharing one
    // folder.
    auto folder = std::filesystem::temp_directory_path() / ("ui-core-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The test needs this font file at its system path; it is copied under another name, so the
    // face must be found by the name inside the file.
    std::filesystem::copy_file("/usr/share/fonts/truetype/open-sans/OpenSans-CondBold.ttf",
                               folder / "OpenSans-CondBold.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    // A file that is not a font must be skipped, which is why exactly one font is expected to be
    // added.
    std::ofstream(folder / "notes.txt") << "not a font";
    auto added = Font::registerFontsInFolder(folder);
    ASSERT_FALSE(added.isError());
    EXPECT_EQ(added.value(), 1);
    // The copied face can be looked up by name once it has been registered.
    EXPECT_TRUE(Font::named("OpenSans-CondensedBold", 20));
    std::filesystem::remove_all(folder);
    // Once the folder is gone, registering it is an error rather than zero fonts added.
    EXPECT_TRUE(Font::registerFontsInFolder(folder).isError());
}

// Measures as the phrase screens do: a label sized to fit within the frame's width.
Rect measuredFrame(const std::string& text, double width, double height)
{
    Label label({0, 0, width, height});
    // Zero lines means any number of lines, so the text can wrap to whatever height it needs.
    label.setNumberOfLines(0);
    label.setLineBreakMode(LineBreakMode::ByWordWrapping);
    label.setFont(*Font::named("OpenSans-CondensedBold", 17));
    label.setText(text);
    // sizeToFit replaces the frame's size with the text's size, keeping its origin at 0, 0.
    label.sizeToFit();
    return label.frame();
}

TEST(LabelTest, SizeToFitWrapsAtTheFrameWidthWithAnUnboundedHeight)
{
    // The way row heights are measured: frame (0, 0, W, the largest double), any number of lines.
    Rect oneLine = measuredFrame("Hello", 200, DBL_MAX);
    // The height of one line of the face at 17 points, used as the unit for the checks below.
    double lineHeight = oneLine.height();
    EXPECT_GT(lineHeight, 17);
    EXPECT_LT(lineHeight, 40);
    EXPECT_LE(oneLine.width(), 200);

    Rect paragraph = measuredFrame(
        "Excuse me, could you tell me how to get to the railway station from here please?", 200, DBL_MAX);
    // At 200 points wide the sentence needs at least two lines.
    EXPECT_GE(paragraph.height(), 2 * lineHeight);
    EXPECT_LE(paragraph.width(), 200);

    // Chinese wraps too, through the CJK fallback face.
    Rect chinese = measuredFrame("请问去火车站怎么走？我想买一张去北京的火车票。", 100, DBL_MAX);
    // A narrow width forces at least three lines of 17-point glyphs.
    EXPECT_GE(chinese.height(), 3 * 17);
    EXPECT_LE(chinese.width(), 100);

    // The chip measurement: the largest double as width, one line's height.
    Rect chip = measuredFrame("Greetings", DBL_MAX, 30);
    EXPECT_GT(chip.width(), 30);
    EXPECT_LT(chip.width(), 200);
    // The height of 30 is not kept: the fitted height equals one line, the same as for the first
    // word.
    EXPECT_EQ(chip.height(), lineHeight);

    // Empty text fits in a zero size, not one empty line.
    EXPECT_EQ(measuredFrame("", 200, DBL_MAX).size, (Size{0, 0}));
}

TEST(LabelTest, TextThatDoesNotFitIsTruncatedUnlessItMayShrink)
{
    Label label(Rect(0, 0, 160, 30));
    label.setFont(Font::systemFont(20));
    label.setText("A rather long line of text");
    // With the default single line, 20-point text wider than 160 points is cut.
    EXPECT_TRUE(label.isTextTruncated());

    label.setAdjustsFontSizeToFitWidth(true);
    EXPECT_TRUE(label.isTextTruncated()) << "no minimum scale factor: it may not shrink";
    label.setMinimumScaleFactor(0.5);
    // With a factor of 0.5 the text may shrink to 10 points, at which size it fits.
    EXPECT_FALSE(label.isTextTruncated());
    label.setText("A rather long line of text that half the size cannot hold either");
    EXPECT_TRUE(label.isTextTruncated());

    // Wrapped text is cut when its lines are taller than the bounds.
    Label wrapped(Rect(0, 0, 120, 30));
    wrapped.setFont(Font::systemFont(20));
    wrapped.setNumberOfLines(0);
    wrapped.setLineBreakMode(LineBreakMode::ByWordWrapping);
    wrapped.setText("Short");
    EXPECT_FALSE(wrapped.isTextTruncated());
    wrapped.setText("Several words wrap onto more lines than fit");
    EXPECT_TRUE(wrapped.isTextTruncated());
    // A taller frame holds every wrapped line, so the same text is no longer cut.
    wrapped.setFrame(Rect(0, 0, 120, 200));
    EXPECT_FALSE(wrapped.isTextTruncated());
}

TEST(LabelTest, IntrinsicSizeFollowsTextFontLinesAndAttributes)
{
    Label label;
    label.setText("Tonal Phrases");
    Size single = label.intrinsicContentSize();
    // The default font gives the two words a width of more than 50 points.
    EXPECT_GT(single.width, 50);

    label.setFont(Font::systemFont(34));
    Size bigger = label.intrinsicContentSize();
    EXPECT_GT(bigger.width, single.width * 1.5);
    EXPECT_GT(bigger.height, single.height * 1.5);

    // A single-line label never wraps, even with a preferred width.
    label.setPreferredMaxLayoutWidth(50);
    // The preferred width is ignored while the label has one line, so the size is unchanged.
    EXPECT_EQ(label.intrinsicContentSize(), bigger);
    label.setNumberOfLines(0);
    // The small tolerance allows for rounding in the width.
    EXPECT_LE(label.intrinsicContentSize().width, 50 + 1e-9);
    // With any number of lines the text wraps at 50 points and grows taller.
    EXPECT_GT(label.intrinsicContentSize().height, bigger.height);

    // An attributed range with a larger font makes the line taller.
    Label attributed;
    AttributedString text("small BIG");
    // The range runs far past the nine characters of the text; the font and colour are set and the
    // third attribute is left empty.
    text.addAttributes(6, 100, {Font::systemFont(40), Color::redColor(), std::nullopt});
    attributed.setAttributedText(text);
    EXPECT_EQ(attributed.attributedText().runs().back().length, 3u); // cut at the end of the text
    // The tolerance of one point allows for rounding of the measured height.
    EXPECT_GT(attributed.intrinsicContentSize().height, Font::systemFont(40).lineHeight() - 1);
    EXPECT_EQ(attributed.text(), "small BIG");

    // Invalid UTF-8 is measured (repaired), not a crash.
    Label broken;
    broken.setText(std::string("ab\xff\xfe"
                               "cd"));
    EXPECT_GT(broken.intrinsicContentSize().width, 0);
}

} // namespace
} // namespace platform
