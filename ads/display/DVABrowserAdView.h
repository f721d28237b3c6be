#pragma once

// The in-app browser's page view: an ad view whose web view is set up for ordinary web pages rather
// than ads (every data detector on, the page scaled to fit), and whose view controller can only be the
// browser that shows it.
//
// Made and owned by the browser's view tree (DVABrowserViewController); holds the browser weakly.
// Main thread only.

#include "ads/display/DVAAdView.h"

#include <memory>

namespace ads {

class DVABrowserViewController;

class DVABrowserAdView final : public DVAAdView {
public:
    // Null when the platform web view cannot be made.
    static std::unique_ptr<DVABrowserAdView> create(const platform::Rect& frame,
                                                    const DVAWebView::PlatformWebViewFactory& = nullptr);
    // The settings of the browser's web view: every data detector and scale-to-fit, on top of what
    // the settings give every web view.
    static DVAWebViewConfiguration browserConfiguration();

    std::string_view className() const override { return "DVABrowserAdView"; }

    // Anything but a browser, null included, is ignored.
    void setViewController(platform::ViewController*) override;
    // The view controller, when it is a browser.
    DVABrowserViewController* browserViewController() const;

private:
    using DVAAdView::DVAAdView;
};

} // namespace ads
