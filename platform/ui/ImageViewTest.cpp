/*
 * Tests bundle lookup by name, the pixel cap for PNG, JPEG and GIF data and files, refusal of
 * cut-off and oversized files, PNG round trips, and ImageView sizing and placement.
 * ImageBundleTest writes a temporary image folder before each test and points the main bundle at
 * it, then deletes the folder afterwards. The pixel cap is a static setting shared across the
 * process, so each test that lowers it sets it back to the default.
 */
#include "platform/ui/ImageView.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TestPrinters.h"

#include <cairo.h>
#include <fstream>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

// A 1×1 red GIF.
const unsigned char TinyGif[] = {'G', 'I', 'F', '8', '9', 'a',  1, 0, 1, 0,   0x80, 0, 0,   0xFF, 0,
                                 0,   0,   0,   0,   '!', 0xF9, 4, 0, 0, 0,   0,    0, ',', 0,    0,
                                 0,   0,   1,   0,   1,   0,    0, 2, 2, 'D', 1,    0, ';'};

class ImageBundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps separate test processes from writing into the
        // same folder.
        m_folder = std::filesystem::temp_directory_path() / ("ui-core-images-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "images");
        writePng(m_folder / "images" / "back.png", 8, 6);
        // This file is 20 × 10 pixels, and the "@2x" suffix should make it a 10 × 5 point image at
        // scale 2.
        writePng(m_folder / "images" / "magnifier@2x.png", 20, 10);
        std::ofstream(m_folder / "images" / "dot.gif", std::ios::binary)
            .write(reinterpret_cast<const char*>(TinyGif), sizeof TinyGif);
        // The file exists under a PNG name but holds text, so lookup finds it and decoding fails.
        std::ofstream(m_folder / "images" / "broken.png") << "not an image";
        // A 5 × 4 RGB pixbuf with no alpha, saved as JPEG. It is reached through the ".jpg"
        // fallback when looking up "photo".
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 5, 4);
        gdk_pixbuf_fill(pixbuf, 0x00FF00FF);
        gdk_pixbuf_save(pixbuf, (m_folder / "images" / "photo.jpg").c_str(), "jpeg", nullptr, nullptr);
        g_object_unref(pixbuf);
        // The bundle is pointed at the folder only after every file is written.
        Bundle::setMainForTesting(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    static void writePng(const std::filesystem::path& path, int width, int height)
    {
        // The surface is written out without anything drawn on it; only its size matters to these
        // tests.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_write_to_png(surface, path.c_str());
        cairo_surface_destroy(surface);
    }

    std::filesystem::path m_folder;
};

TEST_F(ImageBundleTest, ImagesByNameFromTheBundle)
{
    auto back = Image::named("back");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), (Size{8, 6}));
    // Looking up the same name a second time must return the same shared pointer.
    EXPECT_EQ(Image::named("back"), back); // cached

    auto magnifier = Image::named("magnifier");
    ASSERT_TRUE(magnifier);
    EXPECT_EQ(magnifier->scale(), 2);
    EXPECT_EQ(magnifier->size(), (Size{10, 5}));

    auto photo = Image::named("photo");
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->size(), (Size{5, 4}));
    auto dot = Image::named("dot.gif");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->size(), (Size{1, 1}));
    // This reads the first pixel of the decoded GIF as one ARGB value, which the test expects to
    // be 0xFFFF0000.
    uint32_t pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(dot->surface()));
    EXPECT_EQ(pixel, 0xFFFF0000u);

    EXPECT_FALSE(Image::named("missing"));
    EXPECT_FALSE(Image::named("broken"));
    // A name that climbs out of the bundle folder gives null, and so does an empty name.
    EXPECT_FALSE(Image::named("../../etc/passwd"));
    EXPECT_FALSE(Image::named(""));
    EXPECT_TRUE(Image::createWithData("garbage").isError());
    EXPECT_TRUE(Image::createWithContentsOfFile(m_folder / "none.png").isError());
}

TEST_F(ImageBundleTest, ImagesOverThePixelCapAreRefusedByEveryDecoder)
{
    auto bytesOf = [](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    writePng(m_folder / "twenty.png", 20, 20);
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t cap;
    };
    // Each cap is one below the image's pixel count: 20 × 20 = 400 gives 399, 5 × 4 = 20 gives 19,
    // and 1 × 1 gives 0.
    const Case cases[] = {
        {"PNG", bytesOf(m_folder / "twenty.png"), 399},
        {"JPEG", bytesOf(m_folder / "images" / "photo.jpg"), 19},
        {"GIF", std::string(reinterpret_cast<const char*>(TinyGif), sizeof TinyGif), 0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The bytes first decode under the default cap. This shows that the later error comes from
        // the cap and not from bad data.
        ASSERT_FALSE(Image::createWithData(testCase.bytes).isError());
        Image::setMaximumPixelCount(testCase.cap);
        auto refused = Image::createWithData(testCase.bytes);
        ASSERT_TRUE(refused.isError());
        EXPECT_NE(refused.error().localizedDescription().find("allowed"), std::string::npos);
        Image::setMaximumPixelCount(Image::kDefaultMaximumPixelCount);
    }
    // A file goes through the same cap, with the same 20 × 20 image refused at 399 pixels.
    Image::setMaximumPixelCount(399);
    EXPECT_TRUE(Image::createWithContentsOfFile(m_folder / "twenty.png").isError());
    Image::setMaximumPixelCount(Image::kDefaultMaximumPixelCount);

    // gdk-pixbuf alone would make a partly filled picture of these.
    for (std::string bytes : {bytesOf(m_folder / "twenty.png"), bytesOf(m_folder / "images" / "photo.jpg")}) {
        // Keeping the first two thirds of a valid PNG or JPEG must produce an error.
        EXPECT_TRUE(Image::createWithData(std::string_view(bytes).substr(0, bytes.size() * 2 / 3)).isError())
            << "a cut-off image is an error, not a partial picture";
    }
}

TEST_F(ImageBundleTest, AFileIsDecodedFromItsContentsAndRefusedLikeData)
{
    writePng(m_folder / "twenty.png", 20, 20);
    std::ifstream file(m_folder / "twenty.png", std::ios::binary);
    const std::string png(std::istreambuf_iterator<char>(file), {});
    auto write = [this](const char* name, std::string_view bytes) {
        std::ofstream(m_folder / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return m_folder / name;
    };
    // One pixel allowed lets a file of a megabyte and a little more through the size check, no further.
    const std::string overLarge = png + std::string((1 << 20) + 16, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t pixelCap;
        const char* refusal; // null when the file decodes to the 20 x 20 picture
    };
    const Case cases[] = {
        // The format comes from the bytes, not the name.
        {"named.jpg", png, Image::kDefaultMaximumPixelCount, nullptr},
        {"cut.png", png.substr(0, png.size() * 2 / 3), Image::kDefaultMaximumPixelCount, "ends before"},
        {"large.png", overLarge, 1, "bytes, more than"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Image::setMaximumPixelCount(testCase.pixelCap);
        auto image = Image::createWithContentsOfFile(write(testCase.name, testCase.bytes));
        // The cap is restored before any ASSERT, since a failing ASSERT returns from the test and
        // would otherwise leave the cap lowered for later tests.
        Image::setMaximumPixelCount(Image::kDefaultMaximumPixelCount);
        if (!testCase.refusal) {
            ASSERT_FALSE(image.isError()) << image.error().debugDescription();
            EXPECT_EQ((*image)->size(), (Size{20, 20}));
            continue;
        }
        ASSERT_TRUE(image.isError());
        EXPECT_NE(image.error().localizedDescription().find(testCase.refusal), std::string::npos)
            << image.error().localizedDescription();
    }
}

TEST(ImageTest, APNGRepresentationDecodesToTheSameBitmap)
{
    auto original = Image::createFilled({3, 2}, 0xFF00FF00);
    auto png = original->PNGRepresentation();
    ASSERT_FALSE(png.isError()) << png.error().debugDescription();
    ASSERT_GE(png->size(), 8u);
    // A PNG signature has "PNG" in bytes 1 to 3. The size check above makes sure those bytes exist
    // before they are read.
    EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
    auto decoded =
        Image::createWithData(std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
    ASSERT_FALSE(decoded.isError());
    // A 3 × 2 point fill at scale 1 must come back as 3 × 2 pixels.
    EXPECT_EQ((*decoded)->pixelWidth(), 3);
    EXPECT_EQ((*decoded)->pixelHeight(), 2);
}

TEST(ImageViewTest, IntrinsicSizeAndContentModes)
{
    ImageView view;
    EXPECT_EQ(view.intrinsicContentSize(), (Size{ViewNoIntrinsicMetric, ViewNoIntrinsicMetric}));
    view.setImage(Image::createFilled({40, 20}, 0xFF0000FF));
    EXPECT_EQ(view.intrinsicContentSize(), (Size{40, 20}));

    Rect bounds(0, 0, 100, 100);
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {
        {ContentMode::ScaleToFill, {0, 0, 100, 100}},
        {ContentMode::ScaleAspectFit, {0, 25, 100, 50}},
        {ContentMode::ScaleAspectFill, {-50, 0, 200, 100}},
        {ContentMode::Center, {30, 40, 40, 20}},
        {ContentMode::TopLeft, {0, 0, 40, 20}},
        {ContentMode::BottomRight, {60, 80, 40, 20}},
    };
    // Trace for Center: (100 − 40) / 2 = 30 and (100 − 20) / 2 = 40. Printing the mode as an int
    // shows which case failed.
    for (auto& testCase : cases)
        EXPECT_EQ(ImageView::imageRect({40, 20}, bounds, testCase.mode), testCase.expected)
            << int(testCase.mode);
}

} // namespace
} // namespace platform
