/*
 * Holds an ad's HTML and base URL and forwards the publisher's render, click and impression
 * reports to a handler that may be null. Clicks and impressions are dropped until a render report
 * sets the rendered flag.
 */
#include "ads/loading/ZARCustomRenderedAd.h"

namespace ads {

ZARCustomRenderedAd::ZARCustomRenderedAd(std::string adHTML, std::optional<platform::URL> adBaseURL,
                                         std::shared_ptr<ZARCustomRenderedAdEventHandler> eventHandler)
    : m_adHTML(std::move(adHTML)), m_adBaseURL(std::move(adBaseURL)), m_eventHandler(std::move(eventHandler))
{
}

void ZARCustomRenderedAd::finishedRenderingAdView(platform::View& view)
{
    if (m_eventHandler)
        m_eventHandler->finishedRenderingAdView(view);
    // Set even without a handler, so later clicks and impressions count once any render report has
    // arrived.
    m_isRendered = true;
}

void ZARCustomRenderedAd::recordClick()
{
    if (m_isRendered && m_eventHandler)
        m_eventHandler->recordClick();
}

void ZARCustomRenderedAd::recordImpression()
{
    if (m_isRendered && m_eventHandler)
        m_eventHandler->recordCustomAdImpression();
}

} // namespace ads
