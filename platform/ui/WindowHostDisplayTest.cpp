// Opens the real window under the display that ./test provides, taps through a small scene with
// pointer events and checks the window's screenshot at a few pixels.

#include "platform/runloop/Clock.h"
#include "platform/runloop/ManualClock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/TestSupport.h"
#include "platform/services/Pasteboard.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawnWindowPictures.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowHost.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace platform {
namespace {

// A screen with a green button that pushes a red screen.
class GreenScreen : public ViewController {
public:
    void viewDidLoad() override
    {
        view().setBackgroundColor(Color::fromRGB255(0, 200, 0));
        auto button = std::make_unique<Button>(Rect{100, 200, 175, 60});
        button->setTitle(std::string("Next"), ControlState::Normal);
        button->setBackgroundColor(Color::fromRGB255(0, 0, 220));
        button->addTarget(
            *this,
            [this](Control&) {
                auto next = std::make_unique<ViewController>();
                next->view().setBackgroundColor(Color::fromRGB255(220, 0, 0));
                navigationController()->pushViewController(std::move(next), false);
            },
            ControlEvents::TouchUpInside);
        view().addSubview(std::move(button));
    }
};

struct Pixel {
    int red;
    int green;
    int blue;
};

Pixel pixelAt(cairo_surface_t* surface, int x, int y)
{
    cairo_surface_flush(surface);
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t argb = reinterpret_cast<uint32_t*>(row)[x];
    return {static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff),
            static_cast<int>(argb & 0xff)};
}

void expectColor(cairo_surface_t* surface, Point point, Pixel expected)
{
    Pixel actual = pixelAt(surface, static_cast<int>(point.x), static_cast<int>(point.y));
    EXPECT_NEAR(actual.red, expected.red, 8) << "at " << point.x << ", " << point.y;
    EXPECT_NEAR(actual.green, expected.green, 8) << "at " << point.x << ", " << point.y;
    EXPECT_NEAR(actual.blue, expected.blue, 8) << "at " << point.x << ", " << point.y;
}

// Each test has a window host of its own on a fresh application and screen; it goes, with what its
// going leaves on the main loop, after the test.
class WindowHostDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application::shared().resetForTesting();
        Screen::main().resetForTesting();
        host = WindowHost::create("ui display test");
        ASSERT_NE(host, nullptr) << "the display test needs DISPLAY";
    }
    void TearDown() override
    {
        host.reset();
        drainMainLoop();
    }

    std::unique_ptr<WindowHost> host;
};

// Shows the window with a plain white screen in the host; answers whether it came on screen.
bool showWhiteScreen(Window& window, WindowHost& host)
{
    window.setRootViewController(std::make_unique<ViewController>());
    window.rootViewController()->view().setBackgroundColor(Color::whiteColor());
    window.makeKeyAndVisible();
    host.present();
    return spinUntil([&] { return host.isMapped(); });
}

TEST_F(WindowHostDisplayTest, TapsThroughAScreenAndShowsItInTheWindow)
{

    Window window;
    window.setRootViewController(std::make_unique<NavigationController>(std::make_unique<GreenScreen>()));
    window.makeKeyAndVisible();
    host->present();
    ASSERT_TRUE(spinUntil([&] { return host->isMapped(); }));

    auto path =
        std::filesystem::temp_directory_path() / ("ui-display-test-" + std::to_string(::getpid()) + ".png");
    auto shoot = [&] {
        host->setNeedsDisplay();
        spinFor(std::chrono::milliseconds(100));
        auto written = host->snapshot(path);
        EXPECT_FALSE(written.isError()) << (written.isError() ? written.error().localizedDescription() : "");
        return cairo_image_surface_create_from_png(path.c_str());
    };

    cairo_surface_t* first = shoot();
    ASSERT_EQ(cairo_surface_status(first), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(first), 375);
    expectColor(first, {20, 600}, {0, 200, 0});
    // The screen starts below the status strip and the 44-point bar.
    expectColor(first, {120, 290}, {0, 0, 220});
    cairo_surface_destroy(first);

    host->pointerPressed({150, 290});
    host->pointerReleased({150, 290});
    Animation::finishAllForTesting();
    auto* navigation = static_cast<NavigationController*>(window.rootViewController());
    EXPECT_EQ(navigation->viewControllers().size(), 2u);

    cairo_surface_t* second = shoot();
    ASSERT_EQ(cairo_surface_status(second), CAIRO_STATUS_SUCCESS);
    expectColor(second, {20, 600}, {220, 0, 0});
    expectColor(second, {120, 290}, {220, 0, 0});
    cairo_surface_destroy(second);
    std::filesystem::remove(path);
}

// The window's screenshot (the road the scripted tour takes) shows a fading mask in between and
// then dimmed, as the renderer draws it.
TEST_F(WindowHostDisplayTest, ScreenshotsShowAnimatedViewsWhereTheyAreDrawnNow)
{
    ScopedManualClock clock;

    Window window;
    ASSERT_TRUE(showWhiteScreen(window, *host));

    View& mask = window.addSubview(std::make_unique<View>(window.bounds()));
    mask.setBackgroundColor(Color::blackColor().withAlphaComponent(0.5));
    mask.setAlpha(0);
    Animation::animate(1.0, 0, AnimationOptions::CurveLinear, [&] { mask.setAlpha(1); });

    auto path =
        std::filesystem::temp_directory_path() / ("ui-display-fade-" + std::to_string(::getpid()) + ".png");
    // Taken at once after the clock moved: the frame tick has just asked for a redraw the window
    // has not drawn yet.
    auto grayAt = [&](Point point) {
        auto written = host->snapshot(path);
        EXPECT_FALSE(written.isError()) << (written.isError() ? written.error().localizedDescription() : "");
        cairo_surface_t* shot = cairo_image_surface_create_from_png(path.c_str());
        int gray = cairo_surface_status(shot) == CAIRO_STATUS_SUCCESS
                       ? pixelAt(shot, static_cast<int>(point.x), static_cast<int>(point.y)).green
                       : -1;
        cairo_surface_destroy(shot);
        return gray;
    };
    clock.advance(std::chrono::milliseconds(500));
    EXPECT_NEAR(grayAt({100, 400}), 191, 6) << "half way through the fade";
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_NEAR(grayAt({100, 400}), 127, 6) << "dimmed by half at the end";
    EXPECT_FALSE(Animation::isAnimatingViews());

    std::filesystem::remove(path);
}

// A view drawn above native content shows over a widget laid over the drawing, from a layer that is in
// the window only while such a view is: without one, the window paints no layer above its widgets.
TEST_F(WindowHostDisplayTest, ViewsDrawnAboveNativeContentShowOverItsWidgetsFromALayerOfTheirOwn)
{

    Window window;
    ASSERT_TRUE(showWhiteScreen(window, *host));

    // A blue native widget, as a web view's would be, at (50, 300) 100 × 100.
    GtkWidget* native = gtk_drawing_area_new();
    gtk_widget_set_size_request(native, 100, 100);
    gtk_drawing_area_set_draw_func(
        GTK_DRAWING_AREA(native),
        [](GtkDrawingArea*, cairo_t* context, int, int, gpointer) {
            cairo_set_source_rgb(context, 0, 0, 220 / 255.0);
            cairo_paint(context);
        },
        nullptr, nullptr);
    gtk_fixed_put(GTK_FIXED(host->overlayLayer()), native, 50, 300);

    auto path =
        std::filesystem::temp_directory_path() / ("ui-display-above-" + std::to_string(::getpid()) + ".png");
    // The window as drawn by a frame after the change, and whether it had the layer above native content.
    auto shoot = [&](Point point, Pixel expected, const char* what) {
        SCOPED_TRACE(what);
        host->setNeedsDisplay();
        spinFor(std::chrono::milliseconds(100));
        auto written = host->snapshot(path);
        ASSERT_FALSE(written.isError()) << written.error().localizedDescription();
        cairo_surface_t* shot = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
        expectColor(shot, point, expected);
        cairo_surface_destroy(shot);
    };
    const Pixel blue{0, 0, 220};
    const Pixel red{220, 0, 0};

    shoot({100, 320}, blue, "the widget, with nothing drawn above it");
    EXPECT_FALSE(host->isShowingLayerAboveNativeContent());

    // The upper half of the widget's place, in red, above it.
    auto above = std::make_unique<View>(Rect{50, 300, 100, 50});
    above->setBackgroundColor(Color::fromRGB255(220, 0, 0));
    above->setDrawsAboveNativeContent(true);
    View& added = window.addSubview(std::move(above));
    shoot({100, 320}, red, "the view above the widget");
    EXPECT_TRUE(host->isShowingLayerAboveNativeContent());
    shoot({100, 380}, blue, "the widget below the view");

    auto removed = added.removeFromSuperview();
    shoot({100, 320}, blue, "the widget once the view has gone");
    EXPECT_FALSE(host->isShowingLayerAboveNativeContent());

    std::filesystem::remove(path);
}

// A plain view that places its one subview at a column it is given, in its layout pass.
class ColumnView : public View {
public:
    using View::View;
    void layoutSubviews() override
    {
        View::layoutSubviews();
        subviews().front()->setFrame({column, 0, 50, 50});
    }
    double column{0};
};

// Views that draw nothing (as those holding a web view's page) change in a frame that draws no new
// picture; a layout in such a frame that moves a drawn view redraws it where it now is.
TEST_F(WindowHostDisplayTest, AFrameThatOnlyPlacesDrawsNoPictureUnlessItsLayoutMovesOne)
{
    Window window;
    window.setRootViewController(std::make_unique<ViewController>());
    window.rootViewController()->view().setBackgroundColor(Color::whiteColor());
    View& holder = window.addSubview(std::make_unique<View>(Rect{0, 100, 320, 50}));
    holder.addSubview(std::make_unique<View>(Rect{0, 0, 320, 50}));
    auto& columns = window.addSubview(std::make_unique<ColumnView>(Rect{0, 300, 320, 50}));
    columns.addSubview(std::make_unique<View>()).setBackgroundColor(Color::fromRGB255(0, 0, 220));
    window.makeKeyAndVisible();
    DrawnWindowPictures pictures(*host);
    host->present();
    ASSERT_TRUE(spinUntil([&] { return host->isMapped() && pictures.count() > 0; }));

    int frames = 0;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(host->drawingArea());
    gulong afterPaint = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](gpointer count) { ++*static_cast<int*>(count); }), &frames);
    auto nextFrame = [&] {
        int before = frames;
        return spinUntil([&] { return frames > before; });
    };
    spinFor(std::chrono::milliseconds(50));
    int drawn = pictures.count();
    holder.setFrame({0, 200, 320, 50});
    holder.setHidden(true);
    holder.setHidden(false);
    holder.subviews().front()->setFrame({0, 0, 320, 1});
    ASSERT_TRUE(nextFrame()) << "a frame places native widgets";
    EXPECT_EQ(pictures.count(), drawn) << "but draws no picture";

    auto path =
        std::filesystem::temp_directory_path() / ("ui-display-place-" + std::to_string(::getpid()) + ".png");
    auto blueAt = [&](Point point) {
        EXPECT_FALSE(host->snapshot(path).isError());
        cairo_surface_t* shot = cairo_image_surface_create_from_png(path.c_str());
        bool blue = cairo_surface_status(shot) == CAIRO_STATUS_SUCCESS &&
                    pixelAt(shot, static_cast<int>(point.x), static_cast<int>(point.y)).blue == 220 &&
                    pixelAt(shot, static_cast<int>(point.x), static_cast<int>(point.y)).red == 0;
        cairo_surface_destroy(shot);
        return blue;
    };
    ASSERT_TRUE(blueAt({25, 325}));
    columns.column = 200;
    columns.setNeedsLayout();
    ASSERT_TRUE(nextFrame());
    EXPECT_GT(pictures.count(), drawn) << "the layout moved a drawn view";
    EXPECT_TRUE(spinUntil([&] { return blueAt({225, 325}) && !blueAt({25, 325}); }));

    g_signal_handler_disconnect(clock, afterPaint);
    std::filesystem::remove(path);
}

// A press, drag or wheel turn draws a new picture only where it changes a view: a highlighted button,
// a scrolled list; over a plain background the window is not drawn again.
TEST_F(WindowHostDisplayTest, PointerEventsDrawOnlyWhatTheyChange)
{
    Window window;
    window.setRootViewController(std::make_unique<ViewController>());
    window.rootViewController()->view().setBackgroundColor(Color::whiteColor());
    auto& button = window.addSubview(std::make_unique<Button>(Rect{20, 100, 200, 50}));
    button.setTitle(std::string("Press"), ControlState::Normal);
    auto& list = window.addSubview(std::make_unique<ScrollView>(Rect{0, 300, 320, 200}));
    list.setContentSize({320, 2000});
    list.addSubview(std::make_unique<View>(Rect{0, 0, 320, 2000}))
        .setBackgroundColor(Color::fromRGB255(0, 0, 220));
    window.makeKeyAndVisible();
    DrawnWindowPictures pictures(*host);
    host->present();
    ASSERT_TRUE(spinUntil([&] { return host->isMapped() && pictures.count() > 0; }));
    spinFor(std::chrono::milliseconds(50));

    int drawn = pictures.count();
    host->pointerPressed({300, 50});
    host->pointerMoved({305, 60});
    host->pointerReleased({305, 60});
    spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(pictures.count(), drawn) << "a touch of the plain background changes nothing";

    host->pointerPressed({100, 125});
    EXPECT_TRUE(button.isHighlighted());
    EXPECT_TRUE(spinUntil([&] { return pictures.count() > drawn; }))
        << "the pressed button is drawn highlighted";
    host->pointerReleased({100, 125});
    spinFor(std::chrono::milliseconds(50));

    drawn = pictures.count();
    host->scroll({100, 400}, 0, 120);
    EXPECT_GT(list.contentOffset().y, 0);
    EXPECT_TRUE(spinUntil([&] { return pictures.count() > drawn; }))
        << "the scrolled list is drawn where it now is";

    spinFor(std::chrono::milliseconds(50));
    drawn = pictures.count();
    double scrolled = list.contentOffset().y;
    host->pointerPressed({100, 480});
    for (double y = 470; y >= 330; y -= 20)
        host->pointerMoved({100, y});
    EXPECT_GT(list.contentOffset().y, scrolled);
    EXPECT_TRUE(spinUntil([&] { return pictures.count() > drawn; }))
        << "the dragged list is drawn as it moves";
    host->pointerReleased({100, 330});
}

// Start-up work waits for the first picture: nothing runs while the window is not yet shown, and
// the work still runs when the window goes away before it drew anything; work that waits only for
// the first picture runs at once, on the next turn, once there has been one. A run timed to its first
// picture (--exit-after-first-frame) leaves once the frame is on screen, before that work.
TEST_F(WindowHostDisplayTest, WorkAfterTheNextFrameWaitsForTheWindowToDrawOne)
{

    Window window;
    window.setRootViewController(std::make_unique<ViewController>());
    window.makeKeyAndVisible();
    int afterFirstFrame = 0;
    int launchWork = 0;
    ScreenRenderer::performAfterNextFrame([&] { ++afterFirstFrame; });
    ScreenRenderer::performAfterFirstFrame([&] { ++launchWork; });
    drainMainLoop();
    EXPECT_EQ(afterFirstFrame, 0) << "no frame before the window is shown";
    EXPECT_EQ(launchWork, 0) << "a launch's work waits for the first frame as well";
    host->present();
    EXPECT_TRUE(spinUntil([&] { return afterFirstFrame > 0; }));
    drainMainLoop();
    EXPECT_EQ(afterFirstFrame, 1);
    EXPECT_EQ(launchWork, 1);

    // Runs the loop until it ends as the next frame is drawn; false when none came.
    auto runUntilTheNextFrame = [] {
        ScreenRenderer::stopRunLoopAfterNextFrame();
        bool gaveUp = false;
        auto watchdog = RunLoop::main().performAfterDelay(std::chrono::seconds(30), [&] {
            gaveUp = true;
            RunLoop::main().stop();
        });
        RunLoop::main().run();
        watchdog.cancel();
        return !gaveUp;
    };

    // Once the window has drawn, work asked for after the first frame waits for no other: it runs
    // before the next frame ends the loop.
    bool ranBeforeFrame = false;
    ScreenRenderer::performAfterFirstFrame([&] { ranBeforeFrame = true; });
    EXPECT_FALSE(ranBeforeFrame) << "never inside the call";
    ASSERT_TRUE(runUntilTheNextFrame()) << "no frame was drawn";
    EXPECT_TRUE(ranBeforeFrame);

    bool workRan = false;
    ScreenRenderer::performAfterNextFrame([&] { workRan = true; });
    ASSERT_TRUE(runUntilTheNextFrame()) << "no frame was drawn";
    EXPECT_FALSE(workRan) << "the loop ended before the work waiting for the frame";
    drainMainLoop();
    EXPECT_TRUE(workRan) << "the work is only put off, not dropped";

    // Closed before the frame it asked for.
    bool ranWithoutFrame = false;
    ScreenRenderer::performAfterNextFrame([&] { ranWithoutFrame = true; });
    host.reset();
    drainMainLoop();
    EXPECT_TRUE(ranWithoutFrame);
}

} // namespace
} // namespace platform

namespace platform {
namespace {

// The desktop clipboard as another program sees it, read the only way GTK reads it.
std::optional<std::string> desktopClipboardText()
{
    GdkClipboard* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
    struct Answer {
        bool done{false};
        std::optional<std::string> text;
    } answer;
    gdk_clipboard_read_text_async(
        clipboard, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* reply = static_cast<Answer*>(data);
            if (char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr)) {
                reply->text = text;
                g_free(text);
            }
            reply->done = true;
        },
        &answer);
    EXPECT_TRUE(spinUntil([&] { return answer.done; }));
    return answer.text;
}

TEST_F(WindowHostDisplayTest, WhileTheWindowIsOpenThePasteboardIsTheDesktopClipboard)
{
    Pasteboard& pasteboard = Pasteboard::general();

    gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), "dvadebug://copied?b=1");
    EXPECT_TRUE(spinUntil([&] { return pasteboard.string() == "dvadebug://copied?b=1"; }));

    pasteboard.setString("from the app");
    EXPECT_EQ(desktopClipboardText(), "from the app");
    EXPECT_EQ(pasteboard.string(), "from the app");

    // Closed, the window no longer follows the desktop.
    host.reset();
    gdk_clipboard_set_text(gdk_display_get_clipboard(gdk_display_get_default()), "later");
    spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(pasteboard.string(), "from the app");
}

// This machine's displays run no session bus, so there is no session to keep awake: the request is
// kept by the application and the window host asks nobody.
TEST_F(WindowHostDisplayTest, WithoutASessionTheIdleTimerIsOnlyKept)
{
    host->present();
    EXPECT_TRUE(spinUntil([&] { return host->isMapped(); }));
    Application::shared().setIdleTimerDisabled(true);
    EXPECT_TRUE(Application::shared().isIdleTimerDisabled());
    EXPECT_FALSE(host->isIdleInhibitedByDesktop());
    Application::shared().setIdleTimerDisabled(false);
}

} // namespace
} // namespace platform
