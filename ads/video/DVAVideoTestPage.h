#pragma once

// Test support for the video tests: an ad view on the recording web engine showing a page, the
// page's messages sent as its script sends them, and what the page was told back. Main thread only.

#include "ads/display/DVAAdView.h"
#include "ads/display/DVAAdViewDelegate.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "platform/runloop/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

inline platform::URL DVATestURL(std::string_view text)
{
    return platform::URL::parse(text).releaseValue();
}

class DVAVideoTestPage {
public:
    // The delegate outlives the page.
    explicit DVAVideoTestPage(DVAAdViewDelegate& delegate, platform::Rect frame = {0, 0, 320, 180})
        : adView(DVAAdView::create(frame, {}, m_factory.factory()))
    {
        adView->setDelegate(&delegate);
        load();
    }
    ~DVAVideoTestPage()
    {
        adView.reset();
        platform::drainMainLoop();
    }

    void load()
    {
        adView->loadHTMLStringBaseURL("<p>ad</p>", DVATestURL("https://ads.example.test/creative"));
        page().simulateStartLoad(DVATestURL("https://ads.example.test/creative"));
        page().simulateFinishLoad();
        platform::drainMainLoop();
    }
    // A message of the page's, as its script sends it.
    void send(std::string_view message)
    {
        EXPECT_FALSE(page().simulateNavigation({.request = platform::URLRequest(DVATestURL(message)),
                                                .navigationType = platform::NavigationType::Other}));
        platform::drainMainLoop();
    }
    platform::RecordingWebView& page() { return m_factory.last(); }
    // What the page got through its message function under `name`, in order.
    std::vector<platform::Dictionary> messages(std::string_view name)
    {
        std::vector<platform::Dictionary> found;
        for (const auto& call : page().functionCalls()) {
            if (call.arguments.size() == 2 && call.arguments[0].stringValue() == name &&
                call.arguments[1].asDictionary())
                found.push_back(*call.arguments[1].asDictionary());
        }
        return found;
    }
    // The names of the video events the page heard, but for the time updates.
    std::vector<std::string> videoEvents()
    {
        std::vector<std::string> names;
        for (const auto& event : messages("onVideoEvent")) {
            if (auto name = event.valueForKey("event").stringValue(); name != "timeupdate")
                names.push_back(name);
        }
        return names;
    }

private:
    DVARecordingWebViewFactory m_factory;

public:
    std::unique_ptr<DVAAdView> adView;
};

} // namespace ads
