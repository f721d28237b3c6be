/*
 * Carries out one adapter-less mediation request. getBannerWithSize or getInterstitial creates the
 * adapter's own format object, then gives SDKCoreClient to the registered SDK-core URL builder.
 * The builder's callbacks return through that client to requestParameters, setRequestID and the
 * load and failure methods. loadAdHeaders turns the page's ad dictionary into a render request for
 * that banner or interstitial, whose delegate callbacks are then forwarded to the connector while
 * it still exists. Page answers are honoured only while m_shouldRespondToSDKCore is set, and
 * failures are reported only once an ad object exists.
 */
#include "ads/mediation/DVAMAdURLAdapter.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVABannerAd.h"
#include "ads/loading/DVASlot.h"
#include "ads/mediation/DVAMAdNetworkConnector.h"
#include "ads/mediation/DVAMMediationRequest.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/ViewController.h"

namespace ads {

// The adapter as the SDK-core page's requester: a shared object the page holds weakly, which lives as
// long as the adapter and passes the page's questions and answers to it.
class DVAMAdURLAdapter::SDKCoreClient final : public DVASDKCoreControllerDelegate {
public:
    explicit SDKCoreClient(DVAMAdURLAdapter& adapter) : m_adapter(adapter) {}

    // No load-time recorder is supplied for mediated requests.
    std::shared_ptr<DVACSITimeRecorder> adLoadActionTimeRecorder() const override { return nullptr; }
    platform::Dictionary requestParameters() override
    {
        return m_adapter ? m_adapter->requestParameters() : platform::Dictionary();
    }
    int64_t requestedAdType() const override { return m_adapter ? m_adapter->requestedAdType() : 0; }
    void setRequestID(std::string requestID) override
    {
        if (m_adapter)
            m_adapter->setRequestID(std::move(requestID));
    }
    void loadAdURLWithParameters(const platform::Dictionary& parameters) override
    {
        if (m_adapter)
            m_adapter->loadAdURLWithParameters(parameters);
    }
    void loadAdHeaders(const platform::Dictionary& ad, const platform::Dictionary& headers) override
    {
        if (m_adapter)
            m_adapter->loadAdHeaders(ad, headers);
    }
    void invalidJavaScriptRequest() override
    {
        if (m_adapter)
            m_adapter->invalidJavaScriptRequest();
    }
    void failedJavaScriptFile() override
    {
        if (m_adapter)
            m_adapter->failedJavaScriptFile();
    }

private:
    // Built from the adapter, which is Weakable, so it clears when the adapter goes even though
    // the client itself lives on in the page.
    platform::WeakPtr<DVAMAdURLAdapter> m_adapter;
};

// The registry entry. makeAdapter gets the connector as a weak pointer, so the adapter never keeps
// its owning connector alive.
DVAMAdapterClass DVAMAdURLAdapter::adapterClass()
{
    return {.name = kClassName,
            .adapterVersion = "1.0.0",
            .networkExtrasClassName = DVAExtras::kClassName,
            .makeAdapter =
                [](std::weak_ptr<DVAMAdNetworkConnector> connector) -> std::unique_ptr<DVAMAdNetworkAdapter> {
                return std::make_unique<DVAMAdURLAdapter>(std::move(connector));
            }};
}

// m_sdkCoreClient is declared after m_connector, so the client is built with the connector already
// in place.
DVAMAdURLAdapter::DVAMAdURLAdapter(std::weak_ptr<DVAMAdNetworkConnector> connector)
    : m_connector(std::move(connector)), m_sdkCoreClient(std::make_shared<SDKCoreClient>(*this))
{
}

DVAMAdURLAdapter::~DVAMAdURLAdapter() = default;

// The connector stays locked while call runs. Once the connector is gone, every forwarded event is
// silently dropped.
template<typename Call> void DVAMAdURLAdapter::withConnector(Call call)
{
    if (auto connector = m_connector.lock())
        call(*connector);
}

void DVAMAdURLAdapter::getBannerWithSize(const DVAAdSize& adSize)
{
    MAIN_THREAD_ONLY();
    // A second get on the same adapter, banner or interstitial, fails with AlreadyInitialized
    // instead of replacing the first ad object.
    if (hasAd())
        return reportAdLoadFailureWithCodeErrorMessage(AlreadyInitialized,
                                                       "Adapter already initialized. Create a new instance.");
    // m_ownedBanner holds the view until the connector takes it, and m_banner keeps pointing at it
    // afterwards.
    m_ownedBanner = std::make_unique<DVABannerView>(adSize);
    m_banner = m_ownedBanner.get();
    if (auto connector = m_connector.lock())
        m_ownedBanner->setRootViewController(connector->viewControllerForPresentingModalView());
    // The banner does not reload itself, so it only ever shows the one ad the page hands over.
    m_ownedBanner->slot().setReloadable(false);
    // The delegate is set before the request starts, so no answer arrives before the adapter
    // listens.
    m_ownedBanner->setDelegate(this);
    startSDKCoreRequest();
}

void DVAMAdURLAdapter::getInterstitial()
{
    MAIN_THREAD_ONLY();
    if (hasAd())
        return reportAdLoadFailureWithCodeErrorMessage(AlreadyInitialized,
                                                       "Adapter already initialized. Create a new instance.");
    m_interstitial = std::make_unique<DVAInterstitial>("");
    m_interstitial->setDelegate(this);
    startSDKCoreRequest();
}

void DVAMAdURLAdapter::startSDKCoreRequest()
{
    auto builder = DVARegisteredSDKCoreAdURLBuilder();
    // With no builder registered, the entry fails as ScriptFileFailed through the same path as a
    // failed page script.
    if (!builder)
        return failedJavaScriptFile();
    builder->buildAdURL(m_sdkCoreClient);
}

void DVAMAdURLAdapter::stopBeingDelegate()
{
    // m_banner is null here if the banner was destroyed after the handoff.
    if (auto* banner = m_banner.get())
        banner->setDelegate(nullptr);
    if (m_interstitial)
        m_interstitial->setDelegate(nullptr);
    // Late page answers are dropped from now on; the load and failure methods all check this flag.
    m_shouldRespondToSDKCore = false;
}

void DVAMAdURLAdapter::presentInterstitialFromRootViewController(platform::ViewController& rootViewController)
{
    if (m_interstitial)
        m_interstitial->presentFromRootViewController(rootViewController);
}

void DVAMAdURLAdapter::changeAdSizeTo(const DVAAdSize& adSize)
{
    // Only a banner resizes; for an interstitial this does nothing.
    if (auto* banner = m_banner.get())
        banner->setAdSize(adSize);
}

int64_t DVAMAdURLAdapter::requestedAdType() const
{
    if (m_banner)
        return 1;
    // Banner is checked first; hasAd prevents both from existing anyway.
    return m_interstitial ? 2 : 0;
}

// Starts from the parameters of the request rebuilt from the connector, so the page sees the
// request marked as mediated, and adds format and geometry. For example, a full-width smart banner
// gets smart_w "full" and smart_h "auto", while a full-width banner that is not smart gets only
// smart_w. Without a connector, data and network_id are empty. request_id stays empty until the
// page calls setRequestID.
platform::Dictionary DVAMAdURLAdapter::requestParameters() const
{
    auto connector = m_connector.lock();
    platform::Dictionary requestParameter;
    if (connector)
        requestParameter = DVARequestWithMediationAdRequest(*connector)->parameters();
    if (auto* banner = m_banner.get()) {
        requestParameter.set("format", "banner");
        requestParameter.set("ad_frame", DVADictionaryFromRect(banner->frame().standardized()));
        requestParameter.set("ad_bounds", DVADictionaryFromRect(banner->bounds().standardized()));
        if (DVAIsFullWidthAdSize(banner->adSize())) {
            requestParameter.set("smart_w", "full");
            if (DVAIsSmartBannerAdSize(banner->adSize()))
                requestParameter.set("smart_h", "auto");
        }
    } else if (m_interstitial) {
        requestParameter.set("format", "interstitial_mb");
    }
    auto credentials = connector ? connector->credentials() : std::nullopt;
    auto& device = DVADevice::sharedInstance();
    return platform::Dictionary{
        {"request_param", std::move(requestParameter)},
        {"lat", device.limitAdTrackingString()},
        {"adid", device.rawDeviceIdentifier()},
        {"data", credentials.value_or(platform::Dictionary())},
        {"network_id", connector ? connector->networkConfig()->networkID() : std::string()},
        {"request_id", m_requestID.value_or("")},
        {"doruva-ad-url-mediation", "1"},
    };
}

// An ad URL is never followed; any such answer fails the entry with CannotLoadAdURL, whatever its
// parameters.
void DVAMAdURLAdapter::loadAdURLWithParameters(const platform::Dictionary&)
{
    if (m_shouldRespondToSDKCore)
        reportAdLoadFailureWithCodeErrorMessage(CannotLoadAdURL, "Adapter can't load ad URL.");
}

void DVAMAdURLAdapter::invalidJavaScriptRequest()
{
    if (m_shouldRespondToSDKCore)
        reportAdLoadFailureWithCodeErrorMessage(InvalidRequest,
                                                "Failed to load ad. Check network connection.");
}

void DVAMAdURLAdapter::failedJavaScriptFile()
{
    if (m_shouldRespondToSDKCore)
        reportAdLoadFailureWithCodeErrorMessage(ScriptFileFailed,
                                                "Failed to load ad. Check network connection.");
}

void DVAMAdURLAdapter::loadAdHeaders(const platform::Dictionary& adDictionary,
                                     const platform::Dictionary& headers)
{
    MAIN_THREAD_ONLY();
    // Returns without a report once stopped or when there is no ad object to render into.
    if (!m_shouldRespondToSDKCore || !hasAd())
        return;
    if (adDictionary.isEmpty())
        return reportAdLoadFailureWithCodeErrorMessage(EmptyAd, "Received empty ad.");
    std::shared_ptr<DVAAd> ad;
    // A banner gets a banner ad, and an interstitial gets the plain ad type.
    if (m_banner)
        ad = DVABannerAd::initWithDictionary(adDictionary);
    else
        ad = DVAAd::initWithDictionary(adDictionary);
    // The request identifier comes from the connector's inlined ad and is cleared when that ad or
    // key is missing. With no connector it is left as the dictionary set it.
    if (auto connector = m_connector.lock()) {
        auto inlined = connector->inlineAd();
        const auto* identifier = inlined ? inlined->getString("_native_request_identifier") : nullptr;
        ad->setRequestIdentifier(identifier ? std::optional(*identifier) : std::nullopt);
    }
    auto request = DVARequest::requestToRenderAdWithHeaders(std::move(ad), headers);
    // The ad is this waterfall entry's: a mediation response in its place must not start another.
    if (auto extras =
            std::dynamic_pointer_cast<DVAExtras>(request.adNetworkExtrasFor(DVAExtras::kClassName))) {
        // auto makes a copy, so the changed parameters must be set back on the extras for gw to
        // take effect.
        auto parameters = extras->additionalParameters();
        parameters.set("gw", "1");
        extras->setAdditionalParameters(std::move(parameters));
    }
    if (auto* banner = m_banner.get())
        banner->loadRequest(request);
    else
        m_interstitial->loadRequest(request);
}

// Without an ad object or a live connector, nothing is reported.
void DVAMAdURLAdapter::reportAdLoadFailureWithCodeErrorMessage(ErrorCode code, const std::string& message)
{
    if (!hasAd())
        return;
    withConnector([&](DVAMAdNetworkConnector& connector) {
        connector.adapterDidFailAd(*this, DVAErrorWithDomainCodeDescription(kErrorDomain, code, message));
    });
}

void DVAMAdURLAdapter::adViewDidReceiveAd(DVABannerView& banner)
{
    // Callbacks from any banner other than the adapter's own are ignored.
    if (&banner != m_banner.get())
        return;
    // The connector's owner shows the banner from now on; a later ad of it (none: it does not reload)
    // would find it there.
    if (!m_ownedBanner)
        return;
    // The owned banner is handed to the connector, which holds the view m_banner watches from then
    // on.
    withConnector([&](DVAMAdNetworkConnector& connector) {
        connector.adapterDidReceiveAdView(*this, std::move(m_ownedBanner));
    });
}

void DVAMAdURLAdapter::adViewDidFailToReceiveAdWithError(DVABannerView&, const platform::Error& error)
{
    // Unlike the receive callback, this and the banner's other callbacks are forwarded without
    // checking which banner sent them.
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidFailAd(*this, error); });
}

void DVAMAdURLAdapter::adViewWillPresentScreen(DVABannerView&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillPresentFullScreenModal(*this); });
}

void DVAMAdURLAdapter::adViewWillDismissScreen(DVABannerView&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillDismissFullScreenModal(*this); });
}

void DVAMAdURLAdapter::adViewDidDismissScreen(DVABannerView&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterDidDismissFullScreenModal(*this); });
}

void DVAMAdURLAdapter::adViewWillLeaveApplication(DVABannerView&)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterWillLeaveApplication(*this); });
}

void DVAMAdURLAdapter::interstitialDidReceiveAd(DVAInterstitial&)
{
    // Interstitial events go to the connector's interstitial callbacks rather than the full-screen
    // modal ones the banner uses.
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidReceiveInterstitial(*this); });
}

void DVAMAdURLAdapter::interstitialDidFailToReceiveAdWithError(DVAInterstitial&, const platform::Error& error)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidFailAd(*this, error); });
}

void DVAMAdURLAdapter::interstitialWillPresentScreen(DVAInterstitial&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillPresentInterstitial(*this); });
}

void DVAMAdURLAdapter::interstitialWillDismissScreen(DVAInterstitial&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillDismissInterstitial(*this); });
}

void DVAMAdURLAdapter::interstitialDidDismissScreen(DVAInterstitial&)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidDismissInterstitial(*this); });
}

void DVAMAdURLAdapter::interstitialWillLeaveApplication(DVAInterstitial&)
{
    // Leaving the application is reported the same way for both formats.
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterWillLeaveApplication(*this); });
}

void DVAMAdURLAdapter::interstitialDidReceiveAdClick(DVAInterstitial&)
{
    // Only the interstitial forwards a click to the connector.
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidGetAdClick(*this); });
}

} // namespace ads
