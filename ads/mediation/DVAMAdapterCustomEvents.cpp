/*
 * Runs custom events for mediation. For each ask it reads "class_name" from the connector's
 * credentials, looks it up in the adapter registry, makes an instance through the registered
 * factory and checks by dynamic cast that it serves the kind of ad asked for. A matching event
 * gets this adapter as its delegate and is asked with the entry's "parameter" and "label" and a
 * request built from the connector. The event is then kept in the member for its kind. Its
 * callbacks are relayed to the weakly held connector and dropped once that connector is gone.
 */
#include "ads/mediation/DVAMAdapterCustomEvents.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVARequest.h"
#include "ads/mediation/DVACustomEventExtras.h"
#include "ads/mediation/DVACustomEventRequest.h"
#include "ads/mediation/DVAMAdNetworkConnectorNativeAd.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

namespace ads {

namespace {

// A string credential of the entry, or none when the connector has no credentials or getString
// finds nothing for the key.
std::optional<std::string> credential(const DVAMAdNetworkConnector& connector, std::string_view key)
{
    auto credentials = connector.credentials();
    const auto* value = credentials ? credentials->getString(key) : nullptr;
    return value ? std::optional(*value) : std::nullopt;
}

} // namespace

DVAMAdapterClass DVAMAdapterCustomEvents::adapterClass()
{
    // Registered under kClassName with the SDK's own version; its factory makes one adapter per
    // connector and sets no makeCustomEvent, so naming this adapter as a custom-event class fails
    // in makeCustomEvent.
    return {.name = kClassName,
            .adapterVersion = DVARequest::sdkVersion(),
            .networkExtrasClassName = DVACustomEventExtras::kClassName,
            .makeAdapter =
                [](std::weak_ptr<DVAMAdNetworkConnector> connector) -> std::unique_ptr<DVAMAdNetworkAdapter> {
                return std::make_unique<DVAMAdapterCustomEvents>(std::move(connector));
            }};
}

void DVAMAdapterCustomEvents::registerCustomEventClass(
    std::string name, std::function<std::unique_ptr<DVACustomEvent>()> factory)
{
    // Custom events share the adapter registry, marked as interface Other and carrying only their
    // factory, so makeCustomEvent finds them by name through adapterClassNamed.
    DVAMAdapterRegistry::sharedInstance().registerAdapterClass(
        std::make_shared<const DVAMAdapterClass>(DVAMAdapterClass{.name = std::move(name),
                                                                  .interface = DVAMAdapterInterface::Other,
                                                                  .makeCustomEvent = std::move(factory)}));
}

DVAMAdapterCustomEvents::DVAMAdapterCustomEvents(std::weak_ptr<DVAMAdNetworkConnector> connector)
    : m_connector(std::move(connector))
{
}

DVAMAdapterCustomEvents::~DVAMAdapterCustomEvents()
{
    // Clears the banner and interstitial delegates before the owned custom events are destroyed
    // along with the members.
    stopBeingDelegate();
}

template<typename Call> void DVAMAdapterCustomEvents::withConnector(Call call)
{
    // Every relay goes through here, so calls after the connector is released do nothing.
    if (auto connector = m_connector.lock())
        call(*connector);
}

void DVAMAdapterCustomEvents::fail(const std::string& message, bool alsoLog)
{
    // Logging is optional, but the connector is told in either case if it still exists.
    if (alsoLog)
        DVALogger::sharedInstance().logPublicMessage(message);
    withConnector([&](DVAMAdNetworkConnector& connector) {
        // Always code 1 in the adapter's domain, whatever the message.
        connector.adapterDidFailAd(*this, DVAErrorWithDomainCodeDescription(kErrorDomain, 1, message));
    });
}

void DVAMAdapterCustomEvents::failWithCustomEventError(const std::optional<platform::Error>& error)
{
    // A custom event that fails without saying why failed all the same: an error of its own, not a
    // no-fill, for the waterfall's exit codes and fill pings.
    withConnector([&](DVAMAdNetworkConnector& connector) {
        // Code 0 applies only when the custom event gave no error; a given error is passed on
        // unchanged.
        connector.adapterDidFailAd(*this, error.value_or(DVAErrorWithDomainCodeDescription(
                                              kErrorDomain, 0, "The custom event failed without an error.")));
    });
}

std::unique_ptr<DVACustomEvent> DVAMAdapterCustomEvents::makeCustomEvent(std::string& className)
{
    // When the connector is gone the name counts as missing, and the failure then reaches no one.
    auto connector = m_connector.lock();
    auto name = connector ? credential(*connector, "class_name") : std::nullopt;
    if (!name) {
        // Not logged, unlike the failures below.
        fail("No class name for the Custom Event.", false);
        return nullptr;
    }
    // Handed back through the out-parameter so callers can name the class in their own failure
    // texts.
    className = *name;
    // Only classes the app registered in code; a name from the server never loads anything else.
    auto registered = DVAMAdapterRegistry::sharedInstance().adapterClassNamed(className);
    // An adapter class found under the name has no makeCustomEvent and gives null, as does a
    // factory that returns null.
    auto customEvent = registered && registered->makeCustomEvent ? registered->makeCustomEvent() : nullptr;
    if (!customEvent)
        fail("Cannot find Custom Event class named " + className + ".", true);
    return customEvent;
}

namespace {

// The custom event as the kind of ad asked for, when its class implements that kind: the app
// registers a class by name, and what it made is known only now.
template<typename Kind> std::unique_ptr<Kind> customEventOfKind(std::unique_ptr<DVACustomEvent> customEvent)
{
    // Ownership moves to the returned pointer only on a match; otherwise customEvent still owns
    // the object and destroys it on return, so a mismatched event is never asked for anything.
    auto* ofKind = dynamic_cast<Kind*>(customEvent.get());
    if (!ofKind)
        return nullptr;
    // Released only after the cast succeeded, so the object lives on in exactly one owner of its
    // own kind.
    customEvent.release();
    return std::unique_ptr<Kind>(ofKind);
}

} // namespace

void DVAMAdapterCustomEvents::getBannerWithSize(const DVAAdSize& adSize)
{
    MAIN_THREAD_ONLY();
    std::string className;
    auto customEvent = makeCustomEvent(className);
    auto connector = m_connector.lock();
    if (!customEvent || !connector)
        return;
    // The request the custom event reads, built from the connector.
    DVACustomEventRequest request(*connector);
    auto banner = customEventOfKind<DVACustomEventBanner>(std::move(customEvent));
    if (!banner) {
        fail("Custom Event class " + className + " does not conform to the DVACustomEventBanner protocol.",
             true);
        return;
    }
    // The delegate is set before the request because a custom event may answer inside the request
    // call, and that answer must reach this adapter.
    banner->setDelegate(this);
    banner->requestBannerAdParameterLabelRequest(adSize, credential(*connector, "parameter"),
                                                 credential(*connector, "label"), request);
    // Kept once the request returns, so the adapter owns the event for as long as it may call
    // back.
    m_customEventBanner = std::move(banner);
}

void DVAMAdapterCustomEvents::getInterstitial()
{
    MAIN_THREAD_ONLY();
    std::string className;
    auto customEvent = makeCustomEvent(className);
    auto connector = m_connector.lock();
    if (!customEvent || !connector)
        return;
    DVACustomEventRequest request(*connector);
    auto interstitial = customEventOfKind<DVACustomEventInterstitial>(std::move(customEvent));
    if (!interstitial) {
        fail("Custom Event class " + className +
                 " does not conform to the DVACustomEventInterstitial protocol.",
             true);
        return;
    }
    // As with banners, the delegate must be in place before the event can answer inside the
    // request.
    interstitial->setDelegate(this);
    interstitial->requestInterstitialAdWithParameterLabelRequest(credential(*connector, "parameter"),
                                                                 credential(*connector, "label"), request);
    m_customEventInterstitial = std::move(interstitial);
}

void DVAMAdapterCustomEvents::getNativeAdWithAdTypesOptions(
    const std::vector<std::string>& adTypes,
    const std::vector<std::shared_ptr<const DVAAdLoaderOptions>>& options)
{
    MAIN_THREAD_ONLY();
    auto connector = m_connector.lock();
    // Checked first, so an ask through a non-native connector fails before any custom event is
    // made; a connector that is gone also fails here, though no one hears it.
    if (!dynamic_cast<DVAMAdNetworkConnectorNativeAd*>(connector.get())) {
        fail("Connector used DVAMAdNetworkConnectorNativeAd isn't a valid connector for requesting native ad",
             false);
        return;
    }
    std::string className;
    auto customEvent = makeCustomEvent(className);
    if (!customEvent)
        return;
    auto nativeAd = customEventOfKind<DVACustomEventNativeAd>(std::move(customEvent));
    if (!nativeAd) {
        fail("Custom event class " + className +
                 " doesn't implement method "
                 "requestNativeAdWithParameterRequestAdTypesOptionsRootViewController.",
             true);
        return;
    }
    // Built only after both checks pass; the native event also receives the connector's presenting
    // view controller.
    DVACustomEventRequest request(*connector);
    nativeAd->setDelegate(this);
    nativeAd->requestNativeAdWithParameterRequestAdTypesOptionsRootViewController(
        credential(*connector, "parameter"), request, adTypes, options,
        connector->viewControllerForPresentingModalView());
    // Kept after the request so later callbacks and the click and impression answers have their
    // source.
    m_customEventNativeAd = std::move(nativeAd);
}

void DVAMAdapterCustomEvents::stopBeingDelegate()
{
    if (m_customEventBanner)
        m_customEventBanner->setDelegate(nullptr);
    if (m_customEventInterstitial)
        m_customEventInterstitial->setDelegate(nullptr);
}

void DVAMAdapterCustomEvents::presentInterstitialFromRootViewController(
    platform::ViewController& rootViewController)
{
    // Does nothing when no interstitial custom event was made.
    if (m_customEventInterstitial)
        m_customEventInterstitial->presentFromRootViewController(rootViewController);
}

std::optional<bool> DVAMAdapterCustomEvents::handlesUserClicks() const
{
    // Gives false, never an empty optional, when no native custom event was made.
    return m_customEventNativeAd && m_customEventNativeAd->handlesUserClicks();
}

std::optional<bool> DVAMAdapterCustomEvents::handlesUserImpressions() const
{
    return m_customEventNativeAd && m_customEventNativeAd->handlesUserImpressions();
}

platform::ViewController* DVAMAdapterCustomEvents::viewControllerForPresentingModalView()
{
    auto connector = m_connector.lock();
    // Null once the connector is gone.
    return connector ? connector->viewControllerForPresentingModalView() : nullptr;
}

void DVAMAdapterCustomEvents::customEventBannerDidReceiveAd(DVACustomEventBanner&,
                                                            std::unique_ptr<platform::View> view)
{
    withConnector([&](DVAMAdNetworkConnector& connector) {
        // The custom event's view is moved on to the connector.
        connector.adapterDidReceiveAdView(*this, std::move(view));
    });
}

void DVAMAdapterCustomEvents::customEventBannerDidFailAd(DVACustomEventBanner&,
                                                         const std::optional<platform::Error>& error)
{
    // A missing error becomes the adapter's code-0 error in failWithCustomEventError.
    failWithCustomEventError(error);
}

void DVAMAdapterCustomEvents::customEventBannerWasClicked(DVACustomEventBanner&)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidGetAdClick(*this); });
}

void DVAMAdapterCustomEvents::customEventBannerClickDidOccurInAd(DVACustomEventBanner& banner,
                                                                 platform::View*)
{
    // A click inside the ad counts as one click, through the same relay as
    // customEventBannerWasClicked.
    customEventBannerWasClicked(banner);
}

void DVAMAdapterCustomEvents::customEventBannerWillPresentModal(DVACustomEventBanner&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillPresentFullScreenModal(*this); });
}

void DVAMAdapterCustomEvents::customEventBannerWillDismissModal(DVACustomEventBanner&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillDismissFullScreenModal(*this); });
}

void DVAMAdapterCustomEvents::customEventBannerDidDismissModal(DVACustomEventBanner&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterDidDismissFullScreenModal(*this); });
}

void DVAMAdapterCustomEvents::customEventBannerWillLeaveApplication(DVACustomEventBanner&)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterWillLeaveApplication(*this); });
}

void DVAMAdapterCustomEvents::customEventInterstitialDidReceiveAd(DVACustomEventInterstitial&)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidReceiveInterstitial(*this); });
}

void DVAMAdapterCustomEvents::customEventInterstitialDidReceiveAd(DVACustomEventInterstitial& interstitial,
                                                                  const platform::Value&)
{
    // The ad value of the older form is ignored, so it counts as the plain receive.
    customEventInterstitialDidReceiveAd(interstitial);
}

void DVAMAdapterCustomEvents::customEventInterstitialDidFailAd(DVACustomEventInterstitial&,
                                                               const std::optional<platform::Error>& error)
{
    failWithCustomEventError(error);
}

void DVAMAdapterCustomEvents::customEventInterstitialWasClicked(DVACustomEventInterstitial&)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidGetAdClick(*this); });
}

void DVAMAdapterCustomEvents::customEventInterstitialWillPresent(DVACustomEventInterstitial&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillPresentInterstitial(*this); });
}

void DVAMAdapterCustomEvents::customEventInterstitialWillDismiss(DVACustomEventInterstitial&)
{
    withConnector(
        [&](DVAMAdNetworkConnector& connector) { connector.adapterWillDismissInterstitial(*this); });
}

void DVAMAdapterCustomEvents::customEventInterstitialDidDismiss(DVACustomEventInterstitial&)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterDidDismissInterstitial(*this); });
}

void DVAMAdapterCustomEvents::customEventInterstitialWillLeaveApplication(DVACustomEventInterstitial&)
{
    withConnector([&](DVAMAdNetworkConnector& connector) { connector.adapterWillLeaveApplication(*this); });
}

void DVAMAdapterCustomEvents::customEventNativeAdDidReceiveMediatedNativeAd(
    DVACustomEventNativeAd&, std::shared_ptr<DVAMAdapterNativeAd> ad)
{
    forwardNativeAd(std::move(ad), &DVAMAdNetworkConnectorNativeAd::adapterDidReceiveMediatedNativeAd);
}

void DVAMAdapterCustomEvents::customEventNativeAdDidReceiveMediatedUnifiedNativeAd(
    DVACustomEventNativeAd&, std::shared_ptr<DVAMAdapterNativeAd> ad)
{
    forwardNativeAd(std::move(ad), &DVAMAdNetworkConnectorNativeAd::adapterDidReceiveMediatedUnifiedNativeAd);
}

void DVAMAdapterCustomEvents::forwardNativeAd(std::shared_ptr<DVAMAdapterNativeAd> ad,
                                              NativeAdDelivery delivery)
{
    withConnector([&](DVAMAdNetworkConnector& connector) {
        // Only a native connector can take the ad; delivery picks which of its two receive methods
        // gets it.
        if (auto* native = dynamic_cast<DVAMAdNetworkConnectorNativeAd*>(&connector))
            return (native->*delivery)(*this, std::move(ad));
        // Any other connector fails the entry with the internal-error code rather than dropping
        // the ad silently.
        connector.adapterDidFailAd(
            *this, DVARequestErrorWithDescription(
                       kDVAErrorInternalError,
                       "Native ad response received for connector which can't processed native ad."));
    });
}

void DVAMAdapterCustomEvents::customEventNativeAdDidFailToLoadWithError(
    DVACustomEventNativeAd&, const std::optional<platform::Error>& error)
{
    // Same rule as banners and interstitials: a missing error becomes the adapter's code-0 error.
    failWithCustomEventError(error);
}

} // namespace ads
