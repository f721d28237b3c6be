#pragma once

// What the display library's tests share (beside the core's in-memory settings store): platform web
// views that are recording doubles the test can reach. Main thread only.

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/loading/DVAAd.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Device.h"
#include "platform/web/RecordingWebView.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace ads {

// Makes recording platform web views and remembers each one made (the views are owned elsewhere).
class DVARecordingWebViewFactory {
public:
    platform::WebView::Factory factory()
    {
        return [this](const platform::WebViewConfiguration& configuration) {
            auto view = std::make_unique<platform::RecordingWebView>(configuration);
            made.push_back(view.get());
            return std::unique_ptr<platform::WebView>(std::move(view));
        };
    }
    platform::RecordingWebView& last() { return *made.back(); }

    std::vector<platform::RecordingWebView*> made;
};

// An ad of HTML read as coming from the base address, as the slot hands it to an ad view.
inline std::shared_ptr<const DVAAd> DVAMakeHTMLAd(std::string html, std::string_view baseURL)
{
    auto ad = std::make_shared<DVAAd>();
    ad->setAdHTML(std::move(html));
    auto url = platform::URL::parse(baseURL);
    if (!url.isError())
        ad->setAdBaseURL(url.releaseValue());
    return ad;
}

} // namespace ads
