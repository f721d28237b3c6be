/*
 * Presents a supplemental controller attached to a loaded banner slot in a test window, closes it,
 * and checks the SDK events each page received along the way.
 */
#include "ads/formats/DVASupplementalAdAppViewController.h"

#include "ads/formats/DVAFormatsTestSupport.h"
#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVASlot.h"
#include "platform/foundation/ValuesForTesting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ads {
namespace {

using platform::values_for_testing::url;

// The page's SDK events with their "state" or "visible", e.g. "onStateChanged expanded".
std::vector<std::string> stateEvents(const platform::RecordingWebView& page)
{
    // One string per call and per key found, in the order state, visible, js; a call whose second
    // argument is no dictionary, or holds none of these keys, adds nothing. E.g.
    // onReadyEventReceived with {"js": v} gives "onReadyEventReceived v".
    std::vector<std::string> events;
    for (const auto& call : page.functionCalls()) {
        const auto& name = call.arguments.at(0).stringValue();
        const auto* parameters = call.arguments.at(1).asDictionary();
        for (const char* key : {"state", "visible", "js"}) {
            if (parameters && parameters->get(key))
                events.push_back(name + " " + parameters->valueForKey(key).stringValue());
        }
    }
    return events;
}

void finishLoad(DVAAdView& adView, platform::RecordingWebView& page)
{
    adView.loadHTMLStringBaseURL("<p>ad</p>", url("https://ads.example.test/"));
    page.simulateStartLoad(url("https://ads.example.test/"));
    page.simulateFinishLoad();
    // Runs queued main-loop work so events caused by the load are recorded before the test goes
    // on.
    platform::drainMainLoop();
}

TEST(DVASupplementalAdAppViewControllerTest, TellsBothPagesTheAdIsExpandedWhileItShows)
{
    DVAScopedSettings settings;
    DVARecordingSlotAdViews adViews;
    DVAPresentingWindow window;
    auto slot = DVASlot::create({0, 0, 320, 50});
    // lastPage() is the most recent page made, so it must be read right after each ad view is
    // created: here for the banner's, and again just after the controller's view is made.
    auto& bannerPage = adViews.lastPage();
    finishLoad(static_cast<DVAAdView&>(slot->adView()->view()), bannerPage);
    auto controller = DVASupplementalAdAppViewController::create(
        DVAAdView::create({}, {}, adViews.maker->factory.factory()));
    auto& ownPage = adViews.lastPage();
    finishLoad(*controller->adView(), ownPage);
    // The slot is attached before presenting, so that finishAppearing can reach the banner.
    controller->setSlot(slot);

    controller->presentFromViewController(&window.root(), nullptr);
    window.settle();
    EXPECT_EQ(stateEvents(ownPage),
              (std::vector<std::string>{"onAdVisibilityChanged 1",
                                        "onReadyEventReceived " + DVARequest::sdkVersion(),
                                        "onStateChanged expanded"}));
    // The banner's page hears its ad is expanded; its slot holds no MRAID ad, so no visibility.
    EXPECT_EQ(stateEvents(bannerPage), (std::vector<std::string>{"onStateChanged expanded"}));

    controller->closeButtonPressed();
    window.settle();
    EXPECT_EQ(stateEvents(ownPage).back(), "onAdVisibilityChanged 0");
    EXPECT_EQ(stateEvents(bannerPage).back(), "onStateChanged default");
    auto bannerEvents = stateEvents(bannerPage);
    // Exactly one "default", however many steps of the close reach finishDismissal.
    EXPECT_EQ(std::count(bannerEvents.begin(), bannerEvents.end(), "onStateChanged default"), 1);
}

} // namespace
} // namespace ads
