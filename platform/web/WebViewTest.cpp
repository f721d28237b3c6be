/*
 * Checks, case by case, that a touch on a recording web view becomes a page click only when it
 * both begins and ends inside the view's frame, at the lift point in the view's own coordinates.
 */
#include "platform/web/WebView.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/RecordingWebView.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// The web view sits at (20, 100) in the window, 300 × 50; points below are in the window.
TEST(WebViewTest, OnlyATapThatBeginsAndEndsOnThePageClicksItWhereTheFingerLifted)
{
    struct Case {
        const char* name;
        std::vector<Point> touch;  // began, moved…, ended
        std::vector<Point> clicks; // in the web view
    };
    // Worked click: a tap at window (60, 110) minus the frame origin (20, 100) gives (40, 10), and
    // the settled case lifts at (66, 118), giving (46, 18). The "beside" cases fall outside the
    // frame's y range of 100 to 150: one lifts at y 153, the other begins at y 95.
    const Case cases[] = {
        {"tap", {{60, 110}, {60, 110}}, {{40, 10}}},
        {"finger settles a little", {{60, 110}, {63, 114}, {66, 118}}, {{46, 18}}},
        {"drag", {{60, 110}, {120, 110}, {180, 110}}, {}},
        {"lifted just beside the page", {{300, 146}, {302, 153}}, {}},
        {"began beside the page", {{60, 95}, {60, 102}}, {}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // Each case gets a fresh window, so no touch state or click from an earlier case carries
        // over.
        Window window;
        window.setRootViewController(std::make_unique<ViewController>());
        window.makeKeyAndVisible();
        auto& page = window.rootViewController()->view().addSubview(std::make_unique<RecordingWebView>());
        page.setFrame({20, 100, 300, 50});
        window.layoutIfNeeded();
        double time = 1;
        window.sendTouch(TouchPhase::Began, example.touch.front(), time);
        // Only the points between the first and the last are sent as moves, so a two-point case
        // sends none; each touch is stamped 0.016 later than the one before.
        for (size_t step = 1; step + 1 < example.touch.size(); ++step)
            window.sendTouch(TouchPhase::Moved, example.touch[step], time += 0.016);
        window.sendTouch(TouchPhase::Ended, example.touch.back(), time += 0.016);
        EXPECT_EQ(page.pageClicks(), example.clicks);
    }
}

} // namespace
} // namespace platform
