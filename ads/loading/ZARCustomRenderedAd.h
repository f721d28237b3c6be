#pragma once

// The ad handed to a publisher who draws its HTML alone. Clicks and impressions the publisher records
// reach the SDK's handler only once the publisher has said the ad is on screen. Main thread only.

#include "platform/foundation/URL.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class View;
}

namespace ads {

class ZARCustomRenderedAdEventHandler {
public:
    virtual ~ZARCustomRenderedAdEventHandler() = default;
    virtual void finishedRenderingAdView(platform::View& view) = 0;
    virtual void recordClick() = 0;
    virtual void recordCustomAdImpression() = 0;
};

class ZARCustomRenderedAd {
public:
    ZARCustomRenderedAd(std::string adHTML, std::optional<platform::URL> adBaseURL,
                        std::shared_ptr<ZARCustomRenderedAdEventHandler> eventHandler);

    const std::string& adHTML() const { return m_adHTML; }
    const std::optional<platform::URL>& adBaseURL() const { return m_adBaseURL; }
    bool isRendered() const { return m_isRendered; }

    // Every call is passed on, not only the first.
    void finishedRenderingAdView(platform::View& view);
    void recordClick();
    void recordImpression();

private:
    const std::string m_adHTML;
    const std::optional<platform::URL> m_adBaseURL;
    const std::shared_ptr<ZARCustomRenderedAdEventHandler> m_eventHandler;
    bool m_isRendered{false};
};

} // namespace ads
