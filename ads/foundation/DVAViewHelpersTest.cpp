/*
 * Tests the view helpers against the platform's renderer, screen and application: snapshot size
 * and pixels at a set scale, when a picture counts as showing content, the visible rectangle under
 * clipping, hiding, scrolling and backgrounding, and the screen rectangle on old and new systems.
 * The fixture resets the shared screen, application and system version after each test, so
 * settings made in one test do not carry into the next.
 */
#include "ads/foundation/DVAViewHelpers.h"

#include "ads/foundation/DVAApplication.h"
#include "platform/foundation/SystemVersion.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TestPrinters.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <functional>

namespace ads {
namespace {

using platform::Color;
using platform::Rect;
using platform::View;

struct Pixel {
    int red, green, blue, alpha;
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Pixel& pixel)
{
    return stream << "(" << pixel.red << ", " << pixel.green << ", " << pixel.blue << ", " << pixel.alpha
                  << ")";
}

// Premultiplied RGBA bytes, four per pixel in rows of pixelWidth: at width 90, pixel (89, 59)
// starts at (59 × 90 + 89) × 4 = 21596.
Pixel pixelAt(const platform::Image& image, int x, int y)
{
    auto pixels = platform::premultipliedRGBAPixels(image);
    size_t offset = (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
    return {pixels[offset], pixels[offset + 1], pixels[offset + 2], pixels[offset + 3]};
}

// Whether our own drawing of the view's tree shows more than the view's background.
bool treeShowsContent(View* view)
{
    // A null or zero-size view gives no snapshot, which the content test answers with false.
    return DVAPictureHasRenderedContent(DVASnapshotImageOfView(view).get(), *view);
}

class DVAViewHelpersTest : public ::testing::Test {
protected:
    // The screen, the application and the system version are process-wide, so each test's changes
    // are undone here.
    void TearDown() override
    {
        platform::Screen::main().resetForTesting();
        platform::Application::shared().resetForTesting();
        platform::SystemVersion::setCurrent(std::nullopt);
    }
};

TEST_F(DVAViewHelpersTest, SnapshotDrawsTheViewAtTheScreenScale)
{
    EXPECT_EQ(DVASnapshotImageOfView(nullptr), nullptr);

    platform::Screen::main().setScale(3);
    View view(Rect(50, 50, 30, 20));
    view.setBackgroundColor(Color::whiteColor());
    view.addSubview(std::make_unique<View>(Rect(20, 10, 10, 10))).setBackgroundColor(Color::redColor());
    auto snapshot = DVASnapshotImageOfView(&view);
    ASSERT_TRUE(snapshot);
    // A 30 x 20 point view at scale 3 is 90 x 60 pixels.
    EXPECT_EQ(snapshot->scale(), 3);
    EXPECT_EQ(snapshot->pixelWidth(), 90);
    EXPECT_EQ(snapshot->pixelHeight(), 60);
    // The view's own frame origin does not move what is drawn.
    EXPECT_EQ(pixelAt(*snapshot, 1, 1), (Pixel{255, 255, 255, 255}));
    // The red subview covers points 20 to 30 by 10 to 20, which is pixels 60 to 89 by 30 to 59, so
    // the last pixel is red while (59, 59), at point x 19.67, is still white.
    EXPECT_EQ(pixelAt(*snapshot, 89, 59), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*snapshot, 59, 59), (Pixel{255, 255, 255, 255}));

    View empty(Rect(0, 0, 0, 40));
    // A zero width leaves nothing to draw, so no image is made.
    EXPECT_EQ(DVASnapshotImageOfView(&empty), nullptr);
}

TEST_F(DVAViewHelpersTest, RenderedContentIsWhatDiffersFromTheBackground)
{
    struct Case {
        const char* name;
        std::optional<Color> background;
        double alpha;
        std::optional<Rect> markFrame; // a black square drawn over the 100 x 100 view
        bool rendered;
    };
    // Each view is 100 x 100, so 10,000 pixels. Lower half: 5000 background pixels come first,
    // then content wins once differing / (5000 + differing) passes 0.1, at the 556th black pixel.
    // Mark at the end: 25 black pixels, at most 25 / 10000 = 0.0025, never enough. Mark at the
    // start: 1 of 1 differs, so true at once.
    const Case cases[] = {
        {"blank, no background", std::nullopt, 1, std::nullopt, false},
        {"blank, opaque app red", Color::fromRGB255(202, 35, 41), 1, std::nullopt, false},
        // Colours that are no whole byte value and translucent ones still match what is drawn.
        {"blank, mid grey", Color(0.5, 0.5, 0.5), 1, std::nullopt, false},
        {"blank, translucent blue", Color(0, 0, 1, 0.3), 1, std::nullopt, false},
        {"blank, faded view", Color::whiteColor(), 0.5, std::nullopt, false},
        {"covered entirely", Color::whiteColor(), 1, Rect(0, 0, 100, 100), true},
        {"lower half drawn", Color::whiteColor(), 1, Rect(0, 50, 100, 50), true},
        {"small mark at the end", Color::whiteColor(), 1, Rect(95, 95, 5, 5), false},
        // Pixels are read in order: a mark where reading starts decides at once.
        {"small mark at the start", Color::whiteColor(), 1, Rect(0, 0, 1, 1), true},
        {"drawn on no background", std::nullopt, 1, Rect(0, 0, 100, 60), true},
    };
    for (const auto& testCase : cases) {
        View view(Rect(0, 0, 100, 100));
        view.setBackgroundColor(testCase.background);
        view.setAlpha(testCase.alpha);
        if (testCase.markFrame)
            view.addSubview(std::make_unique<View>(*testCase.markFrame))
                .setBackgroundColor(Color::blackColor());
        EXPECT_EQ(treeShowsContent(&view), testCase.rendered) << testCase.name;
    }
}

TEST_F(DVAViewHelpersTest, AnImageOverTheBackgroundIsRenderedButNothingIsNot)
{
    View ad(Rect(0, 0, 40, 40));
    ad.setBackgroundColor(Color::whiteColor());
    // The image view covers the ad's bounds; the test expects its drawing to count as content over
    // the white.
    auto& image = ad.addSubview(std::make_unique<platform::ImageView>(ad.bounds()));
    image.setImage(platform::Image::createFilled({8, 8}, 0xFF3366CC));
    EXPECT_TRUE(treeShowsContent(&ad));

    View zeroSize(Rect(0, 0, 0, 0));
    zeroSize.setBackgroundColor(Color::whiteColor());
    // A 0 x 0 view yields no snapshot, and a missing picture is never content.
    EXPECT_FALSE(treeShowsContent(&zeroSize));
    EXPECT_FALSE(DVAPictureHasRenderedContent(nullptr, zeroSize));
}

// A shown 320 x 480 window holding a 320 x 100 strip at y 100, and in it an ad that hangs 20
// points off the strip's left edge and 50 points below it.
struct VisibleFixture {
    platform::Window window{Rect(0, 0, 320, 480)};
    View* strip;
    View* ad;

    VisibleFixture()
    {
        strip = &window.addSubview(std::make_unique<View>(Rect(0, 100, 320, 100)));
        ad = &strip->addSubview(std::make_unique<View>(Rect(-20, 50, 100, 100)));
        window.setVisible(true);
    }
};

TEST_F(DVAViewHelpersTest, VisibleRectIsCutByTheWindowAndClippingAncestors)
{
    VisibleFixture fixture;
    // The ad spans window x −20 to 80 and y 150 to 250 (100 + 50); the unclipped strip plays no
    // part, so only the window's 320 x 480 cuts it to (0, 150, 80, 100). Window x 0 is ad x 20,
    // hence (20, 0, 80, 100) in the ad's own coordinates.
    EXPECT_EQ(DVAVisibleRectOfViewInWindow(fixture.ad), Rect(0, 150, 80, 100));
    EXPECT_EQ(DVAVisibleRectOfView(fixture.ad), Rect(20, 0, 80, 100));

    fixture.strip->setClipsToBounds(true);
    // The clipping strip covers window y 100 to 200, so the ad's rows 150 to 250 are cut to 150 to
    // 200, height 50.
    EXPECT_EQ(DVAVisibleRectOfViewInWindow(fixture.ad), Rect(0, 150, 80, 50));
    EXPECT_EQ(DVAVisibleRectOfView(fixture.ad), Rect(20, 0, 80, 50));

    // A scrolled ancestor moves what is seen.
    fixture.strip->setBounds(Rect(0, 20, 320, 100));
    // A bounds origin at y 20 shifts the strip's content up 20 points: the ad spans window y 130
    // to 230, and the strip's 100 to 200 cuts that to height 70.
    EXPECT_EQ(DVAVisibleRectOfViewInWindow(fixture.ad), Rect(0, 130, 80, 70));
}

TEST_F(DVAViewHelpersTest, VisibleRectIsZeroWhenTheViewCannotBeSeen)
{
    struct Case {
        const char* name;
        std::function<void(VisibleFixture&)> arrange;
    };
    // The off-window case puts the ad at x 400, past the window's 320-point width.
    const Case cases[] = {
        {"hidden ancestor", [](VisibleFixture& fixture) { fixture.strip->setHidden(true); }},
        {"hidden view", [](VisibleFixture& fixture) { fixture.ad->setHidden(true); }},
        {"window not shown", [](VisibleFixture& fixture) { fixture.window.setVisible(false); }},
        {"outside the clipping strip",
         [](VisibleFixture& fixture) {
             fixture.strip->setClipsToBounds(true);
             // The strip is 100 tall, so a frame starting at y 120 lies wholly below its clip.
             fixture.ad->setFrame(Rect(0, 120, 50, 50));
         }},
        {"off the window", [](VisibleFixture& fixture) { fixture.ad->setFrame(Rect(400, 0, 50, 50)); }},
    };
    for (const auto& testCase : cases) {
        VisibleFixture fixture;
        testCase.arrange(fixture);
        EXPECT_EQ(DVAVisibleRectOfViewInWindow(fixture.ad), Rect()) << testCase.name;
        EXPECT_EQ(DVAVisibleRectOfView(fixture.ad), Rect()) << testCase.name;
    }

    // Never added to a window, so there is no window to cut against.
    View noWindow(Rect(0, 0, 100, 100));
    EXPECT_EQ(DVAVisibleRectOfViewInWindow(&noWindow), Rect());
    EXPECT_EQ(DVAVisibleRectOfView(nullptr), Rect());
}

TEST_F(DVAViewHelpersTest, VisibleRectIsZeroWhileTheAppIsInTheBackground)
{
    VisibleFixture fixture;
    auto& application = DVAApplication::sharedInstance();
    // The shared application goes through launch, background and back to active; only the active
    // state gives a rectangle, and the same fixture then gets its full one back.
    application.appDidFinishLaunching();
    application.didEnterBackground();
    EXPECT_EQ(DVAVisibleRectOfViewInWindow(fixture.ad), Rect());
    application.didBecomeActive();
    EXPECT_EQ(DVAVisibleRectOfViewInWindow(fixture.ad), Rect(0, 150, 80, 100));
}

TEST_F(DVAViewHelpersTest, ScreenRectTurnsWithTheStatusBarOnlyOnOldSystems)
{
    platform::Screen::main().setPortraitSize({320, 480});
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeRight);
    const Rect rect(10, 20, 100, 50);

    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{7, 1, 0});
    // On 7.1 the 320 x 480 portrait screen is turned to landscape right: (10, 20, 100, 50) becomes
    // (20, 210, 50, 100), width and height swapped, with 210 = 320 − 10 − 100.
    EXPECT_EQ(DVAInterfaceOrientedScreenRect(rect), Rect(20, 210, 50, 100));
    platform::SystemVersion::setCurrent(platform::OperatingSystemVersion{8, 0, 0});
    // From 8.0 on, the rectangle comes back as given.
    EXPECT_EQ(DVAInterfaceOrientedScreenRect(rect), rect);
}

} // namespace
} // namespace ads
