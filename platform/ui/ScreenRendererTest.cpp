#include "platform/ui/ScreenRenderer.h"

#include "platform/runloop/TestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenTexts.h"
#include "platform/ui/Window.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Without a window (tests, headless runs) there is no frame to wait for: the work runs on the
// main loop's next turn, once each, in the order it was asked for.
TEST(ScreenRendererTest, WithoutAWindowWorkAfterTheNextFrameRunsOnTheLoopsNextTurn)
{
    std::string journal;
    ScreenRenderer::performAfterNextFrame([&] {
        journal += "first ";
        ScreenRenderer::performAfterNextFrame([&] { journal += "asked-while-running "; });
    });
    ScreenRenderer::performAfterNextFrame([&] { journal += "second "; });
    ScreenRenderer::performAfterNextFrame({});
    EXPECT_EQ(journal, "") << "never inside the call";
    drainMainLoop();
    EXPECT_EQ(journal, "first second asked-while-running ");
    drainMainLoop();
    EXPECT_EQ(journal, "first second asked-while-running ") << "each runs once";
}

// The status strip shows over every window's drawing, also over views drawn above native content
// (an open side menu): the time stays readable on a menu's header.
TEST(ScreenRendererTest, TheStatusStripShowsOverViewsDrawnAboveNativeContent)
{
    Application::shared().resetForTesting();
    Window window(Rect(0, 0, 320, 480));
    auto& header = window.addSubview(std::make_unique<View>(Rect(0, 0, 320, 60)));
    header.setBackgroundColor(Color::fromRGB255(255, 0, 0));
    header.setDrawsAboveNativeContent(true);
    window.makeKeyAndVisible();
    ASSERT_FALSE(Application::shared().isStatusBarHidden());

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 480);
    cairo_t* context = cairo_create(surface);
    ScreenRenderer::render(context);
    cairo_destroy(context);
    cairo_surface_flush(surface);
    // Pixels of the strip that are not the header's red: the time and the battery.
    auto strip = Application::shared().statusBarFrame();
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    int drawn = 0;
    for (int y = 0; y < static_cast<int>(strip.height()); ++y) {
        for (int x = 0; x < static_cast<int>(strip.width()); ++x) {
            uint32_t pixel = *reinterpret_cast<const uint32_t*>(pixels + y * stride + x * 4);
            drawn += (pixel & 0xFFFFFF) != 0xFF0000;
        }
    }
    cairo_surface_destroy(surface);
    EXPECT_GT(drawn, 20);
}

// What a person can read: labels of visible windows, not those hidden, faded out or clipped away
// by a superview, each marked when it shows only part of its text.
TEST(ScreenTextsTest, ListsTheLabelsAPersonSeesAndWhichAreCut)
{
    Application::shared().resetForTesting();
    Window window(Rect(0, 0, 320, 480));
    auto addLabel = [](View& parent, Rect frame, std::string text) -> Label& {
        auto& label = parent.addSubview(std::make_unique<Label>(frame));
        label.setText(std::move(text));
        return label;
    };
    addLabel(window, Rect(10, 10, 300, 30), "Tonal Phrases");
    addLabel(window, Rect(10, 50, 40, 30), "A text too long for forty points");
    addLabel(window, Rect(10, 90, 300, 30), "Hidden").setHidden(true);
    addLabel(window, Rect(10, 130, 300, 30), "Faded").setAlpha(0);
    auto& strip = window.addSubview(std::make_unique<View>(Rect(0, 200, 320, 40)));
    strip.setClipsToBounds(true);
    addLabel(strip, Rect(10, 50, 300, 30), "Scrolled away");
    addLabel(strip, Rect(10, 5, 300, 30), "你好 nǐ hǎo\nsecond line").setNumberOfLines(0);
    EXPECT_EQ(describeScreenTexts(visibleScreenTexts()), "") << "the window is not shown yet";

    window.makeKeyAndVisible();
    auto texts = visibleScreenTexts();
    EXPECT_EQ(describeScreenTexts(texts),
              "Tonal Phrases\nA text too long for forty points\t[cut]\n你好 nǐ hǎo second line\t[cut]\n");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].frame, Rect(10, 205, 300, 30));
}

} // namespace
} // namespace platform
