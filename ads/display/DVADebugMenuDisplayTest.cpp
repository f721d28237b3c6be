// The debug menu on the full engine under the display ./test provides: two fingers held on an ad that
// a real WebKitWebView shows in the window open the menu over the screen, and its dialog closes it.

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVADebugOptionsViewController.h"
#include "ads/display/DVADisplayHostWindow.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVARecordingOpener.h"
#include "ads/loading/DVASlot.h"
#include "platform/runloop/ManualClock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace ads {
namespace {

using namespace std::chrono_literals;

TEST(DVADebugMenuDisplayTest, ATwoFingerLongPressOnTheAdOpensTheMenu)
{
    // The scoped settings give no linking URL, so the menu opens straight on the ad's information.
    DVAScopedSettings settings;
    platform::ScopedManualClock clock;
    // The shared application is reset both before and after the test, so that no presented
    // controllers or state carry between tests.
    platform::Application::shared().resetForTesting();
    DVADisplayHostWindow host(320, 480);
    {
        // The ad view sits at y 100 to 150 across the window's full width; the touches below fall
        // inside it.
        platform::Window window({0, 0, 320, 480});
        window.setRootViewController(std::make_unique<platform::ViewController>());
        window.makeKeyAndVisible();
        auto& root = *window.rootViewController();
        // The recording opener is hooked to a slot with no ad view only so that the delegate has
        // an opener; nothing it records is checked here.
        auto slot = DVASlot::initWithoutAdView();
        slot->setAdUnitID("/1/banner");
        std::vector<std::string> opened;
        auto opener = std::make_unique<DVARecordingOpener>(opened);
        DVARecordingOpenerSlot openerSlot;
        openerSlot.owner = slot;
        opener->setSlot(&openerSlot);
        DVAAdViewDelegate delegate(std::move(opener));
        platform::Dictionary options{{"class_key", "wk"}};
        // The factory gives the ad a real WebKitGtk web view, so loading the HTML is real work;
        // that is why the wait for it can take up to 20 seconds.
        auto made = DVAAdView::create({0, 100, 320, 50}, DVAWebViewConfiguration(&options),
                                      [](const platform::WebViewConfiguration& configuration) {
                                          return std::unique_ptr<platform::WebView>(
                                              new platform::WebKitGtkWebView(configuration));
                                      });
        ASSERT_TRUE(made);
        auto& adView = root.view().addSubview(std::move(made));
        adView.setDelegate(&delegate);
        adView.setViewController(&root);
        // This text becomes the creative information dialog's message, and because it is not
        // empty, that dialog gets OK, Copy and Report.
        adView.setAdDebugDialogString("Creative: 12");
        adView.setAd(DVAMakeHTMLAd("<!DOCTYPE html><html><body><p>ad</p></body></html>",
                                   "https://ads.example.test/creative"));
        ASSERT_TRUE(platform::spinUntil([&] { return adView.hasLoadedAtLeastOnce(); }, 20s));

        // Touches 1 and 2 go down together at time 0, which is what the two-finger recognizer
        // needs.
        window.sendTouches(platform::TouchPhase::Began, {{1, {100, 120}}, {2, {200, 130}}}, 0);
        clock.advance(2s);
        platform::drainMainLoop();
        EXPECT_EQ(root.presentedViewController(), nullptr) << "two seconds are not yet a long press";
        // Each finger moves by at most 3 points, within the per-step threshold, so the press
        // continues.
        window.sendTouches(platform::TouchPhase::Moved, {{1, {102, 121}}, {2, {203, 130}}}, 2);
        // The clock reaches three seconds, the long-press duration. No drain follows, because the
        // spins in showing run the loop.
        clock.advance(1s);
        auto showing = [&](const char* label) {
            return platform::spinUntil([&] {
                // Finishing animations on every spin lets presentation complete without waiting on
                // real time.
                platform::Animation::finishAllForTesting();
                return window.viewWithAccessibilityLabel(label) != nullptr;
            });
        };
        EXPECT_TRUE(showing("Close Debug Options"));
        // The menu itself is presented over the root controller, and the ad information dialog is
        // presented over it in turn.
        EXPECT_NE(dynamic_cast<DVADebugOptionsViewController*>(root.presentedViewController()), nullptr);
        EXPECT_TRUE(showing("Debug Ad Information")) << "the menu opens on the ad's information";
        EXPECT_TRUE(showing("Creative: 12"));
        // The fingers lift after recognition, which must not undo the open menu.
        window.sendTouches(platform::TouchPhase::Ended, {{1, {102, 121}}, {2, {203, 130}}}, 3.1);

        ASSERT_TRUE(showing("OK"));
        auto* ok = window.viewWithAccessibilityLabel("OK");
        // OK's centre is converted out of its own coordinates so that the tap lands on the button.
        platform::Point center = ok->convertPointToView(ok->bounds().center(), nullptr);
        window.sendTouch(platform::TouchPhase::Began, center, 4);
        window.sendTouch(platform::TouchPhase::Ended, center, 4.1);
        // OK ends the flow: the menu dismisses itself, so the root is left presenting nothing.
        ASSERT_TRUE(platform::spinUntil(
            [&] {
                platform::Animation::finishAllForTesting();
                return !root.presentedViewController();
            },
            5s));
        // The close button went with the menu.
        EXPECT_EQ(window.viewWithAccessibilityLabel("Close Debug Options"), nullptr);
    }
    platform::Application::shared().resetForTesting();
}

} // namespace
} // namespace ads
