#include "ads/formats/ZARInterstitial.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVASlot.h"
#include "platform/foundation/URLParts.h"
#include "platform/runloop/MainThread.h"

namespace ads {

namespace {

// "/" resolved against the ad's base URL: the root of the ad's origin.
std::optional<platform::URL> originRootURL(const std::optional<platform::URL>& baseURL)
{
    if (!baseURL)
        return std::nullopt;
    auto parts = baseURL->parts();
    parts.path = "/";
    parts.query.reset();
    parts.fragment.reset();
    auto root = platform::URL::parse(platform::serializeURLParts(parts));
    if (root.isError())
        return std::nullopt;
    return root.releaseValue();
}

} // namespace

class ZARInterstitial::CustomRenderedAdEvents final : public ZARCustomRenderedAdEventHandler {
public:
    explicit CustomRenderedAdEvents(ZARInterstitial& interstitial) : m_interstitial(&interstitial) {}
    void finishedRenderingAdView(platform::View& view) override
    {
        if (auto* interstitial = m_interstitial.get())
            interstitial->finishedRenderingAdView(view);
    }
    void recordClick() override
    {
        if (auto* interstitial = m_interstitial.get())
            interstitial->recordClick();
    }
    void recordCustomAdImpression() override
    {
        if (auto* interstitial = m_interstitial.get())
            interstitial->recordCustomAdImpression();
    }

private:
    platform::WeakPtr<ZARInterstitial> m_interstitial;
};

ZARInterstitial::ZARInterstitial(std::string adUnitID) : DVAInterstitial(std::move(adUnitID)) {}

ZARInterstitial::~ZARInterstitial() = default;

std::shared_ptr<DVACorrelator> ZARInterstitial::correlator() const
{
    return slot() ? slot()->correlator() : nullptr;
}

void ZARInterstitial::setCorrelator(std::shared_ptr<DVACorrelator> correlator)
{
    MAIN_THREAD_ONLY();
    if (!correlator)
        return;
    createSlot();
    slot()->setCorrelator(std::move(correlator));
}

void ZARInterstitial::presentFromRootViewController(platform::ViewController& rootViewController)
{
    if (m_customAdRenderingEnabled) {
        DVALogger::sharedInstance().logPublicMessage(kCustomRenderingPresentMessage);
        return;
    }
    DVAInterstitial::presentFromRootViewController(rootViewController);
}

void ZARInterstitial::finishedRenderingAdView(platform::View&)
{
    MAIN_THREAD_ONLY();
    if (slot())
        slot()->didReceiveValidAd();
}

void ZARInterstitial::recordClick()
{
    MAIN_THREAD_ONLY();
    if (slot())
        slot()->pingClickURLs();
}

void ZARInterstitial::recordCustomAdImpression()
{
    MAIN_THREAD_ONLY();
    if (!slot())
        return;
    slot()->didMakeAdImpression();
    slot()->pingManualTrackingURLs();
}

void ZARInterstitial::slotWillLoadAdWithRequest(DVASlot& slot, const DVARequest&)
{
    m_previousCorrelationID = slot.correlator() ? slot.correlator()->correlationID() : 0;
}

// A publisher that draws a new correlation id starts a new page view: its load replaces the old one's.
bool ZARInterstitial::slotShouldPreemptInProgressRequest(DVASlot& slot)
{
    auto& correlator = slot.correlator();
    return correlator && m_previousCorrelationID != 0 &&
           correlator->correlationID() != m_previousCorrelationID;
}

void ZARInterstitial::slotDidReceiveAppEventWithInfo(DVASlot&, const std::string& name,
                                                     const std::optional<std::string>& info)
{
    if (auto* delegate = m_appEventDelegate.get())
        delegate->interstitialDidReceiveAppEventWithInfo(*this, name, info);
}

bool ZARInterstitial::slotNotifyPublisherToRenderCustomRenderingAdError(DVASlot& slot,
                                                                        const std::shared_ptr<DVAAd>& ad,
                                                                        std::optional<platform::Error>& error)
{
    MAIN_THREAD_ONLY();
    if (!ad)
        return false;
    m_customAdRenderingEnabled = true;
    auto* delegate = m_customRenderedInterstitialDelegate.get();
    if (!delegate) {
        error = DVARequestErrorWithDescription(kDVAErrorInvalidArgument,
                                               "Ignoring delegate callback. Delegate does not conform to "
                                               "ZARCustomRenderedInterstitialDelegate.\nInterstitial: " +
                                                   description() + "\nDelegate: (null)");
        return false;
    }
    auto customAd =
        std::make_shared<ZARCustomRenderedAd>(ad->adHTML().value_or(""), originRootURL(ad->adBaseURL()),
                                              std::make_shared<CustomRenderedAdEvents>(*this));
    slot.willLoadAdHTMLInWebView();
    // The publisher may let go of this interstitial as it takes the ad.
    delegate->interstitialDidReceiveCustomRenderedAd(*this, std::move(customAd));
    return true;
}

} // namespace ads
