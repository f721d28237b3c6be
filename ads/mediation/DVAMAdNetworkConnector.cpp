/*
 * Links the mediation layer to one adapter instance for one ad-network entry. It builds the
 * adapter from the entry's chosen class, relays the adapter's answers onto the main queue, and
 * sends the click, impression and fill pings. The connector owns the adapter in m_adapter and
 * gives it only a weak pointer to itself. Each adapter answer passes through
 * afterHopFromAdapter(), which drops it if the connector is gone or now holds a different adapter.
 * Questions about the request, such as slot, current ad, size and presenting view controller, go
 * through the ad manager and come back empty when none is reachable.
 */
#include "ads/mediation/DVAMAdNetworkConnector.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVAAdLoaderConfiguration.h"
#include "ads/loading/DVARequest.h"
#include "ads/loading/DVASlot.h"
#include "ads/loading/VEDAderivOvo.h"
#include "ads/mediation/DVAMConnectorSupport.h"
#include "ads/mediation/DVAMEventTemplates.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

namespace ads {

namespace {

std::optional<platform::Array> nonEmpty(const std::optional<platform::Array>& list)
{
    return list && !list->empty() ? list : std::nullopt;
}

} // namespace

DVAMAdNetworkConnector::DVAMAdNetworkConnector(std::shared_ptr<const DVAMConfig> mediationConfig,
                                               std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
    : m_mediationConfig(std::move(mediationConfig)), m_networkConfig(std::move(networkConfig))
{
    // Computed once: the credentials handed on to the adapter and whether location may be shared.
    // Later changes to the entry are not seen.
    auto credentials = DVAMNetworkCredentialsOf(*m_networkConfig);
    m_strippedCredentials = std::move(credentials.credentials);
    m_isLocationShared = credentials.isLocationShared;
}

DVAMAdNetworkConnector::~DVAMAdNetworkConnector()
{
    // Tells the adapter to stop calling back before the connector that owns it goes away. Answers
    // already queued are still dropped by the weak lock in afterHopFromAdapter.
    askAdapterToStopBeingDelegate();
}

void DVAMAdNetworkConnector::setAdLoaderConfiguration(const DVAAdLoaderConfiguration& configuration)
{
    m_adLoaderAdTypes = configuration.adTypes();
    m_adLoaderClassRequestParameters = configuration.adClassRequestParameters();
    // Each call replaces the previous options. Only the map's values are kept, in the map's order,
    // and the class-name keys are dropped.
    m_adLoaderOptions.clear();
    if (const auto& options = configuration.adConfiguration().options()) {
        for (const auto& [className, option] : *options)
            m_adLoaderOptions.push_back(option);
    }
}

void DVAMAdNetworkConnector::setUpAdapter()
{
    MAIN_THREAD_ONLY();
    const auto& adapterClass = m_networkConfig->adapterClass();
    // With no class or no factory, m_adapter stays null. Every adapter answer is then dropped, and
    // manual impressions are posted without an adapter.
    if (!adapterClass || !adapterClass->makeAdapter)
        return;
    m_adapter = adapterClass->makeAdapter(weak_from_this());
}

void DVAMAdNetworkConnector::getAdFromAdapterWithType(const std::optional<DVAAdType>&)
{
    // The base connector always fails. It does so on a later main-queue turn through
    // failOwnRequest, so the manager hears of it after the caller returns, not from inside the
    // call.
    failOwnRequest(DVARequestErrorWithDescription(
        kDVAErrorInternalError, DVAFormat("Instantiated connector %@ can't request an ad.", {className()})));
}

void DVAMAdNetworkConnector::askAdapterToStopBeingDelegate()
{
    if (m_adapter)
        m_adapter->stopBeingDelegate();
}

std::string DVAMAdNetworkConnector::adapterVersion() const
{
    const auto& adapterClass = m_networkConfig->adapterClass();
    // An entry left without a class, for example after a failed custom-event resolution, reports
    // "unknown".
    if (!adapterClass)
        return "unknown";
    return DVAFormat("adapter: %@, version: %@", {adapterClass->name, adapterClass->adapterVersion});
}

void DVAMAdNetworkConnector::failOwnRequest(platform::Error error)
{
    // Holds the connector weakly: if it is destroyed before the queue runs, the failure is
    // dropped.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), error = std::move(error)] {
        if (auto self = weakSelf.lock())
            self->didFailAd(error);
    });
}

void DVAMAdNetworkConnector::afterHopFromAdapter(const DVAMAdNetworkAdapter& adapter,
                                                 std::function<void(DVAMAdNetworkConnector&)> work)
{
    // Only the address is kept: the adapter may be gone by the time the work runs.
    const void* sender = &adapter;
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), sender, work = std::move(work)] {
        auto self = weakSelf.lock();
        // Also drops answers from an adapter that setUpAdapter has since replaced, because the
        // stored address no longer matches.
        if (!self || !self->m_adapter || self->m_adapter.get() != sender)
            return;
        work(*self);
    });
}

void DVAMAdNetworkConnector::didFailAd(const platform::Error& error)
{
    // Without a manager the failure goes nowhere.
    if (auto* manager = m_adManager.get())
        manager->adRequestFailedFromConnectorWithError(*this, error);
}

void DVAMAdNetworkConnector::willLeaveApplication()
{
    // The slot is told of leaving, then of the click that caused it, then of the click itself. The
    // click ping is sent even with no slot.
    if (auto owner = slot()) {
        owner->adWillLeaveApplication();
        owner->willLeaveAppDueToClick();
        owner->adWasClicked();
    }
    reportClick();
}

// The adapter's answers.

void DVAMAdNetworkConnector::adapterDidFailAd(DVAMAdNetworkAdapter& adapter, const platform::Error& error)
{
    // This and the handlers below only hop the answer to the main queue, so the connector's own
    // handlers always run there and only for the current adapter.
    afterHopFromAdapter(adapter, [error](DVAMAdNetworkConnector& self) { self.didFailAd(error); });
}

void DVAMAdNetworkConnector::adapterDidReceiveAdView(DVAMAdNetworkAdapter& adapter,
                                                     std::unique_ptr<platform::View> view)
{
    // std::function needs a copyable capture.
    auto held = std::make_shared<std::unique_ptr<platform::View>>(std::move(view));
    afterHopFromAdapter(adapter,
                        [held](DVAMAdNetworkConnector& self) { self.didReceiveAdView(std::move(*held)); });
}

void DVAMAdNetworkConnector::adapterDidReceiveInterstitial(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.didReceiveInterstitial(); });
}

void DVAMAdNetworkConnector::adapterDidGetAdClick(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.didGetAdClick(); });
}

void DVAMAdNetworkConnector::adapterWillLeaveApplication(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.willLeaveApplication(); });
}

void DVAMAdNetworkConnector::adapterWillPresentFullScreenModal(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.willPresentFullScreenModal(); });
}

void DVAMAdNetworkConnector::adapterWillDismissFullScreenModal(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.willDismissFullScreenModal(); });
}

void DVAMAdNetworkConnector::adapterDidDismissFullScreenModal(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.didDismissFullScreenModal(); });
}

void DVAMAdNetworkConnector::adapterWillPresentInterstitial(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.willPresentInterstitial(); });
}

void DVAMAdNetworkConnector::adapterWillDismissInterstitial(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.willDismissInterstitial(); });
}

void DVAMAdNetworkConnector::adapterDidDismissInterstitial(DVAMAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](DVAMAdNetworkConnector& self) { self.didDismissInterstitial(); });
}

void DVAMAdNetworkConnector::adapterDidReceiveAppEventWithInfo(DVAMAdNetworkAdapter& adapter,
                                                               std::string name,
                                                               std::optional<std::string> info)
{
    afterHopFromAdapter(adapter,
                        [name = std::move(name), info = std::move(info)](DVAMAdNetworkConnector& self) {
                            self.didReceiveAppEventWithInfo(name, info);
                        });
}

// Pings.

void DVAMAdNetworkConnector::reportClick()
{
    MAIN_THREAD_ONLY();
    // Only the first click of this connector is pinged. Later clicks, including those reported
    // through willLeaveApplication, send nothing.
    if (m_clicked)
        return;
    m_clicked = true;
    // The response-wide and entry-specific click templates are joined, and the click template is
    // passed as the default URL.
    pingMediationURLs(DVAMJoinedTemplates(m_mediationConfig->clickURLs(), m_networkConfig->clickURLs()),
                      DVAMEventTemplates::clickTemplate(), std::nullopt, std::nullopt, std::nullopt, "_ac");
}

void DVAMAdNetworkConnector::reportImpression()
{
    MAIN_THREAD_ONLY();
    std::optional<std::string> durations;
    std::optional<std::string> exitCodes;
    // Timing is read and then reset, so the next impression in the slot starts with empty
    // durations and exit codes. Without a slot, the ping carries neither.
    if (auto owner = slot()) {
        durations = owner->slotStats().adapterDurationsParameter();
        exitCodes = owner->slotStats().adapterExitCodesParameter();
        owner->slotStats().resetTimingAdapters();
    }
    pingMediationURLs(
        DVAMJoinedTemplates(m_mediationConfig->impressionURLs(), m_networkConfig->impressionURLs()),
        DVAMEventTemplates::impressionTemplate(), std::move(durations), std::move(exitCodes), std::nullopt,
        "_ai");
}

void DVAMAdNetworkConnector::reportDownloadedImpression()
{
    MAIN_THREAD_ONLY();
    // An empty list is treated like no list, and no default template is given.
    pingMediationURLs(nonEmpty(m_mediationConfig->downloadedImpressionURLs()), std::nullopt, std::nullopt,
                      std::nullopt, std::nullopt, "");
}

void DVAMAdNetworkConnector::reportManualImpression()
{
    MAIN_THREAD_ONLY();
    platform::Dictionary userInfo;
    // Without an adapter, the notification's userInfo has no "adapter" key. The notification is
    // posted with the connector as its object.
    if (m_adapter) {
        // The value keeps the connector, the adapter's owner, alive while an observer holds it.
        std::shared_ptr<DVAMAdNetworkAdapter> adapter(shared_from_this(), m_adapter.get());
        userInfo.set("adapter", platform::Value::object(std::move(adapter), "DVAMAdNetworkAdapter"));
    }
    platform::NotificationCenter::defaultCenter().post(
        kDVAMAdNetworkConnectorDidRecordManualImpressionNotification, this, std::move(userInfo));
}

void DVAMAdNetworkConnector::reportFill(DVASlot* waterfallSlot)
{
    MAIN_THREAD_ONLY();
    std::optional<std::string> fillStatus;
    // The fill status is read and then reset on the slot passed in. A null slot gives a fill ping
    // with no status.
    if (waterfallSlot) {
        fillStatus = waterfallSlot->slotStats().adapterFillStatusParameter();
        waterfallSlot->slotStats().resetFillStatus();
    }
    pingMediationURLs(m_networkConfig->fillURLs(), std::nullopt, std::nullopt, std::nullopt,
                      std::move(fillStatus), "");
}

void DVAMAdNetworkConnector::pingMediationURLs(std::optional<platform::Array> templates,
                                               const std::optional<std::string>& defaultURL,
                                               std::optional<std::string> durations,
                                               std::optional<std::string> exitCodes,
                                               std::optional<std::string> fillStatus, std::string eventType)
{
    // Every ping carries m_didNetworkRefresh as its refresh flag.
    DVAMPingNetworkURLs(*m_mediationConfig, *m_networkConfig, templates, defaultURL,
                        {.refresh = m_didNetworkRefresh,
                         .durations = std::move(durations),
                         .exitCodes = std::move(exitCodes),
                         .fillStatus = std::move(fillStatus),
                         .eventType = std::move(eventType)});
}

// The request's answers.

std::shared_ptr<DVASlot> DVAMAdNetworkConnector::slot() const
{
    auto* manager = m_adManager.get();
    // Null when no manager is reachable, which empties every request answer below.
    return manager ? manager->slot() : nullptr;
}

std::shared_ptr<DVAAd> DVAMAdNetworkConnector::currentAd() const
{
    auto owner = slot();
    return owner ? owner->ad() : nullptr;
}

const DVARequest* DVAMAdNetworkConnector::loadingRequest() const
{
    auto owner = slot();
    return owner ? owner->loadingRequest() : nullptr;
}

std::optional<std::string> DVAMAdNetworkConnector::publisherId() const
{
    return m_networkConfig->publisherID();
}

std::optional<platform::Dictionary> DVAMAdNetworkConnector::extras() const
{
    return m_networkConfig->extras();
}

std::vector<std::vector<std::string>> DVAMAdNetworkConnector::adapterNames() const
{
    return DVAMAdapterNamesOf(*m_mediationConfig);
}

std::optional<std::string> DVAMAdNetworkConnector::currentAdapterName() const
{
    return m_networkConfig->adapterClassName();
}

platform::Size DVAMAdNetworkConnector::adSize() const
{
    auto ad = currentAd();
    return ad ? ad->size() : platform::Size();
}

double DVAMAdNetworkConnector::croppedContentThreshold() const
{
    auto ad = currentAd();
    return ad ? ad->croppedContentThreshold() : 0;
}

std::optional<platform::Dictionary> DVAMAdNetworkConnector::inlineAd() const
{
    // Nothing when the entry inlines no ad. Otherwise the ad is returned as a copy with fields
    // prefixed "_native_" added.
    const auto& given = m_networkConfig->ad();
    if (!given)
        return std::nullopt;
    platform::Dictionary inlined = *given;
    // With no current ad the size is zero, so both size texts come from 0.
    platform::Size size = adSize();
    inlined.set("_native_interstitial_size_width", DVAStringFromDouble(size.width));
    inlined.set("_native_interstitial_size_height", DVAStringFromDouble(size.height));
    inlined.set("_native_cropped_content_threshold", DVAStringFromDouble(croppedContentThreshold()));
    auto ad = currentAd();
    // Without a current ad, the copy carries the size and threshold fields but no request fields.
    if (!ad)
        return inlined;
    inlined.set("_native_original_request", ad->originalRequest());
    // The identifier field is set only when the ad has one.
    if (const auto& identifier = ad->requestIdentifier())
        inlined.set("_native_request_identifier", *identifier);
    // The inlined ad counts as one more hop of the response that carried it.
    platform::Array redirects = ad->redirects();
    // The base URL, when present, becomes the last entry of the redirect list.
    if (const auto* baseURL = given->getString("ad_base_url"))
        redirects.push_back(*baseURL);
    inlined.set("_native_request_redirects", std::move(redirects));
    return inlined;
}

platform::ViewController* DVAMAdNetworkConnector::viewControllerForPresentingModalView() const
{
    auto owner = slot();
    return owner ? owner->viewControllerForPresentingModalView() : nullptr;
}

float DVAMAdNetworkConnector::adVolume() const
{
    // Read from the shared instance on each call, not cached.
    return VEDAderivOvo::sharedInstance().clampedApplicationVolume();
}

bool DVAMAdNetworkConnector::adMuted() const
{
    return VEDAderivOvo::sharedInstance().applicationMuted();
}

} // namespace ads
