// Runs the app's scripted tour in a window on the shared display and checks every screenshot shows
// something: a display test, run by ./test under Xvfb.

#include <filesystem>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

// How many different colours a sample of the picture's pixels has: a blank picture has one.
std::size_t sampledColours(const std::filesystem::path& path)
{
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!picture)
        return 0;
    int width = gdk_pixbuf_get_width(picture);
    int height = gdk_pixbuf_get_height(picture);
    int channels = gdk_pixbuf_get_n_channels(picture);
    int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_read_pixels(picture);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < height; y += 7) {
        for (int x = 0; x < width; x += 7) {
            const guchar* pixel = pixels + y * stride + x * channels;
            colours.insert(pixel[0] << 16 | pixel[1] << 8 | pixel[2]);
        }
    }
    g_object_unref(picture);
    return colours.size();
}

// The red channel at a point given as fractions of the picture's width and height; -1 when unreadable.
int redAt(const std::filesystem::path& path, double xFraction, double yFraction)
{
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (!picture)
        return -1;
    int x = static_cast<int>(gdk_pixbuf_get_width(picture) * xFraction);
    int y = static_cast<int>(gdk_pixbuf_get_height(picture) * yFraction);
    int red = gdk_pixbuf_read_pixels(picture)[y * gdk_pixbuf_get_rowstride(picture) + x * gdk_pixbuf_get_n_channels(picture)];
    g_object_unref(picture);
    return red;
}

} // namespace

TEST(TourTest, EveryStepOfTheTourLeavesAScreenshotWithContent)
{
    auto folder = std::filesystem::temp_directory_path() / ("tour-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::string executable = TPC_APP_EXECUTABLE;
    std::string tourFolder = folder.string();
    const char* arguments[] = {executable.c_str(), "--tour", tourFolder.c_str(), nullptr};
    int status = -1;
    GError* error = nullptr;
    bool ran = g_spawn_sync(nullptr, const_cast<char**>(arguments), nullptr, G_SPAWN_DEFAULT, nullptr,
                            nullptr, nullptr, nullptr, &status, &error);
    ASSERT_TRUE(ran) << (error ? error->message : "");
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr));

    const char* steps[] = {
        "01-home.png",         "02-category.png", "03-play.png",          "04-other-layout.png",
        "05-interstitial.png", "06-search.png",   "07-search-filter.png", "08-search-filtered.png",
        "09-search-interstitial.png", "10-side-menu.png"};
    for (auto* step : steps)
        EXPECT_GT(sampledColours(folder / step), 8u) << step;
    // The filter popup dims the search screen behind it to about half.
    int undimmed = redAt(folder / "06-search.png", 20.0 / 375, 600.0 / 667);
    EXPECT_NEAR(redAt(folder / "07-search-filter.png", 20.0 / 375, 600.0 / 667), undimmed / 2, 6);
    std::filesystem::remove_all(folder);
}
