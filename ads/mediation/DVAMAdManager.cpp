/*
 * Runs a mediation waterfall for one slot. Networks from the config are dequeued in order, each
 * gets a connector of the kind the ad's mediation delegate names, and a one-shot timer bounds how
 * long each may take. Connectors answer with a view, an interstitial, a mediated ad or an error: a
 * first fill is adopted as the received connector and reported, while errors and timeouts move on
 * to the next network until the queue empties and a no-fill is reported. Incrementing
 * m_pendingActionGroup makes stale timer callbacks do nothing, and CSI timings record the winner
 * and the networks that failed before it.
 */
#include "ads/mediation/DVAMAdManager.h"

#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVAAdMediationDelegate.h"
#include "ads/loading/DVASlot.h"
#include "ads/mediation/DVAMAdNetworkConnectorBanner.h"
#include "ads/mediation/DVAMAdNetworkConnectorInterstitial.h"
#include "ads/mediation/DVAMAdNetworkConnectorNativeAd.h"
#include "ads/mediation/DVAMEventTemplates.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"

namespace ads {

namespace {

constexpr const char* kMediationTimingAction = "load_med";
constexpr const char* kSucceededTimingVariable = "mls";
constexpr const char* kFailedTimingVariable = "mlf";

// Makes the connector of the delegate's kind for one network. The trailing null return covers a
// kind value outside the three enumerators.
std::shared_ptr<DVAMAdNetworkConnector> connectorOfKind(DVAMediationConnectorKind kind,
                                                        std::shared_ptr<const DVAMConfig> config,
                                                        std::shared_ptr<const DVAMAdNetworkConfig> network)
{
    switch (kind) {
    case DVAMediationConnectorKind::Banner:
        return DVAMAdNetworkConnectorBanner::initWithConfigNetworkConfig(std::move(config),
                                                                         std::move(network));
    case DVAMediationConnectorKind::Interstitial:
        return DVAMAdNetworkConnectorInterstitial::initWithConfigNetworkConfig(std::move(config),
                                                                               std::move(network));
    case DVAMediationConnectorKind::NativeAd:
        return DVAMAdNetworkConnectorNativeAd::initWithConfigNetworkConfig(std::move(config),
                                                                           std::move(network));
    }
    return nullptr;
}

} // namespace

DVAMAdManager::DVAMAdManager(std::weak_ptr<DVASlot> slot) : m_slot(std::move(slot)) {}

// Stops the timer and detaches both connectors, so neither a timer callback nor a connector answer
// reaches this manager after destruction.
DVAMAdManager::~DVAMAdManager()
{
    if (m_adNetworkTimeoutTimer)
        m_adNetworkTimeoutTimer->invalidate();
    for (const auto& connector : {m_requestingConnector, m_receivedConnector})
        if (connector)
            connector->setAdManager(nullptr);
}

// The stored config is replaced only on success; on a parse error the previous config stays and
// the error is returned.
platform::ErrorOr<void> DVAMAdManager::readMediationResponse(const std::string& appKey,
                                                             const platform::Dictionary& response)
{
    auto config = DVAMConfig::initWithAppKeyConfigDict(appKey, response);
    if (config.isError())
        return config.releaseError();
    m_config = config.releaseValue();
    return {};
}

// Stores the type and config even while a request is running, but starts a new waterfall only when
// idle. A null config is stored and nothing is requested.
void DVAMAdManager::mediateForAdTypeConfig(const DVAAdType& adType, std::shared_ptr<const DVAMConfig> config)
{
    MAIN_THREAD_ONLY();
    m_adType = adType;
    m_config = std::move(config);
    if (m_requestInProgress || !m_config)
        return;
    // Copies the networks into the queue, so dequeuing consumes this waterfall's copy and not the
    // config.
    m_adNetworkConfigQueue.assign(m_config->adNetworkConfigs().begin(), m_config->adNetworkConfigs().end());
    if (auto owner = slot()) {
        owner->slotStats().resetTimingAdapters();
        owner->slotStats().resetFillStatus();
    }
    // Cleared so that this waterfall sends its own fill or no-fill ping exactly once.
    m_fillStatusPingsSent = false;
    // Failures name the networks that failed before a success of this waterfall, not of earlier ones.
    m_failedAdapterNamesAndDurations.clear();
    makeAdRequest();
}

// Asks the next network that has an adapter. An empty queue ends the waterfall with a no-fill
// error, and a missing slot ends the call silently.
void DVAMAdManager::makeAdRequest()
{
    MAIN_THREAD_ONLY();
    auto owner = slot();
    if (!owner)
        return;
    auto network = dequeueAdNetworkConfig();
    if (!network)
        return failWaterfallWithError(DVARequestErrorWithDefaultDescription(kDVAErrorMediationNoFill));

    // A missing delegate counts the same as an unnamed kind, failing the whole waterfall with an
    // adapter error.
    auto* delegate = mediationDelegate();
    auto kind = delegate ? delegate->mediationConnectorKindForNetwork(*network) : std::nullopt;
    // Without a connector no later network can be asked either: the owner names the kind of them all.
    if (!kind)
        return failWaterfallWithError(DVARequestErrorWithDefaultDescription(kDVAErrorMediationAdapterError));

    auto connector = connectorOfKind(*kind, m_config, network);
    // From here until resetRequestingState runs, mediateForAdTypeConfig only stores its arguments
    // and starts no second waterfall.
    m_requestInProgress = true;
    // An optional loader configuration from the delegate is applied before the adapter is set up.
    if (const auto* loaderConfiguration =
            delegate->adLoaderConfigurationForAdNetworkConfiguration(*owner->ad(), *network))
        connector->setAdLoaderConfiguration(*loaderConfiguration);
    connector->setUpAdapter();
    connector->setAdManager(this);
    m_requestingConnector = connector;

    // The last network gets the final time limit, unless a network has its own.
    double timeout = network->timeout() > 0            ? network->timeout()
                     : !m_adNetworkConfigQueue.empty() ? m_config->adNetworkTimeout()
                                                       : m_config->finalAdNetworkTimeout();
    if (m_adNetworkTimeoutTimer)
        m_adNetworkTimeoutTimer->invalidate();
    // The timeout comes from the network's own value if it is positive; otherwise adNetworkTimeout
    // while networks remain queued, and finalAdNetworkTimeout for the last. The callback captures
    // the current pending-action group, so a timer firing after cancelPendingActions finds a
    // different group and does nothing. Its weak captures keep the timer from holding the manager
    // or connector alive.
    m_adNetworkTimeoutTimer = DVACreateBlockTimer(
        platform::Repeats::No,
        [manager = platform::WeakPtr<DVAMAdManager>(this), weakConnector = std::weak_ptr(connector),
         group = m_pendingActionGroup](platform::Timer&) {
            auto timedOut = weakConnector.lock();
            if (manager && timedOut && manager->m_pendingActionGroup == group)
                manager->adNetworkTimeoutHandler(timedOut);
        },
        timeout, kDVAOneShotTimerToleranceSeconds);
    // Asked last, so even an answer given during this call finds the connector already recorded as
    // requesting and the timer running.
    connector->getAdFromAdapterWithType(m_adType);
}

// Expects a live slot, which makeAdRequest checks first. Each network without an adapter class is
// recorded as NoAdapter in exit code and fill status and skipped, and CSI timing starts only for
// the one returned. Example: queue [A without adapter, B with one] records A as no-adapter and
// returns B.
std::shared_ptr<const DVAMAdNetworkConfig> DVAMAdManager::dequeueAdNetworkConfig()
{
    auto owner = slot();
    while (!m_adNetworkConfigQueue.empty()) {
        auto network = m_adNetworkConfigQueue.front();
        m_adNetworkConfigQueue.pop_front();
        owner->slotStats().startTimingAdapter();
        if (network->adapterClass()) {
            startCSITiming();
            return network;
        }
        owner->slotStats().endTimingAdapterWithExitCode(NoAdapter);
        owner->slotStats().endTimingAdapterWithFillStatusAllocationID(FillNoAdapter, network->allocationID());
    }
    return nullptr;
}

// Stops the timer, sends the no-fill ping with the timings collected so far, then tells the slot
// the load failed without cancelling pending actions.
void DVAMAdManager::failWaterfallWithError(const platform::Error& error)
{
    if (m_adNetworkTimeoutTimer)
        m_adNetworkTimeoutTimer->invalidate();
    m_adNetworkTimeoutTimer.reset();
    reportNoFill();
    if (auto owner = slot())
        owner->didFailToReceiveAdWithErrorShouldCancelPendingActions(error, false);
}

// Marks the outcome as reported even without a config, so a later fill does not report again.
// Durations and exit codes are read before the timing reset, and fill status before its own reset,
// so the ping carries this waterfall's values and the next one starts empty.
void DVAMAdManager::reportNoFill()
{
    m_fillStatusPingsSent = true;
    if (!m_config)
        return;
    std::optional<std::string> durations;
    std::optional<std::string> exitCodes;
    std::optional<std::string> fillStatus;
    if (auto owner = slot()) {
        auto& statistics = owner->slotStats();
        durations = statistics.adapterDurationsParameter();
        exitCodes = statistics.adapterExitCodesParameter();
        statistics.resetTimingAdapters();
        fillStatus = statistics.adapterFillStatusParameter();
        statistics.resetFillStatus();
    }
    // A missing qdata is sent as empty text.
    DVAClickTrackerCollection::sharedInstance().trackMediationURLsFromTemplates(
        m_config->noFillURLs(), DVAMEventTemplates::noFillTemplate(),
        {.qData = m_config->qdata().value_or(""),
         .appKey = m_config->appKey(),
         .durations = std::move(durations),
         .exitCodes = std::move(exitCodes),
         .fillStatus = std::move(fillStatus)});
}

// Clears only the timer and the in-progress flag; connectors and the pending-action group are left
// as they are.
void DVAMAdManager::resetRequestingState()
{
    if (m_adNetworkTimeoutTimer)
        m_adNetworkTimeoutTimer->invalidate();
    m_adNetworkTimeoutTimer.reset();
    m_requestInProgress = false;
}

// Records the timeout for the network and stops it answering, then asks the next network. A
// timed-out connector that is also the received one keeps its manager, since the slot may still
// show its ad.
void DVAMAdManager::adNetworkTimeoutHandler(const std::shared_ptr<DVAMAdNetworkConnector>& connector)
{
    if (auto owner = slot())
        owner->slotStats().endTimingAdapterWithExitCode(TimedOut);
    endTimingAdapterWithFillStatus(*connector, FillTimedOut);
    endCSITimingWithFailedAdapter(connector->currentAdapterName());
    resetRequestingState();
    connector->askAdapterToStopBeingDelegate();
    // A late answer of the timed-out network reaches nobody.
    if (connector != m_receivedConnector) {
        cancelPendingActions();
        connector->setAdManager(nullptr);
    }
    m_requestingConnector.reset();
    makeAdRequest();
}

// Every answer first stops the timer and clears the in-progress flag, even one that is then
// ignored. Only the requesting or the received connector is processed further.
bool DVAMAdManager::shouldProcessResponseFromConnector(const DVAMAdNetworkConnector& connector)
{
    resetRequestingState();
    return &connector == m_requestingConnector.get() || &connector == m_receivedConnector.get();
}

// Incrementing the group invalidates any timer callback captured under the old value, in addition
// to stopping the current timer.
void DVAMAdManager::cancelPendingActions()
{
    ++m_pendingActionGroup;
    if (m_adNetworkTimeoutTimer)
        m_adNetworkTimeoutTimer->invalidate();
    m_adNetworkTimeoutTimer.reset();
}

// If nothing was reported yet and a network was being asked, that network is recorded as Cancelled
// and a no-fill ping is sent, so a cancelled waterfall still reports once. Both connectors are
// then detached and released.
void DVAMAdManager::cancel()
{
    MAIN_THREAD_ONLY();
    cancelPendingActions();
    for (const auto& connector : {m_requestingConnector, m_receivedConnector})
        if (connector)
            connector->askAdapterToStopBeingDelegate();
    if (!m_fillStatusPingsSent && m_requestingConnector) {
        endTimingAdapterWithFillStatus(*m_requestingConnector, Cancelled);
        reportNoFill();
    }
    for (const auto& connector : {m_requestingConnector, m_receivedConnector})
        if (connector)
            connector->setAdManager(nullptr);
    m_requestingConnector.reset();
    m_receivedConnector.reset();
    resetRequestingState();
}

// Returns whether the fill should be shown. If this waterfall already sent its fill status, the
// connector is still kept as received but nothing is reported and false is returned. An earlier
// received connector is detached, with pending actions cancelled, before it is replaced.
bool DVAMAdManager::adoptFillingConnector(DVAMAdNetworkConnector& connector)
{
    endTimingAdapterWithFillStatus(connector, Filled);
    if (m_receivedConnector) {
        cancelPendingActions();
        m_receivedConnector->setAdManager(nullptr);
    }
    // The connector must already be owned by a shared_ptr, as shared_from_this requires; the
    // manager then holds its own reference.
    m_receivedConnector = std::static_pointer_cast<DVAMAdNetworkConnector>(connector.shared_from_this());
    if (m_fillStatusPingsSent)
        return false;
    m_receivedConnector->reportFill(slot().get());
    m_fillStatusPingsSent = true;
    return true;
}

// Handles a banner answer. Timing always ends as AdReceived, but the view goes to the slot only if
// the connector is already the received one or is newly adopted with its fill reported.
void DVAMAdManager::adRequestReturnsFromConnectorWithView(DVAMAdNetworkConnector& connector,
                                                          std::unique_ptr<platform::View> view)
{
    MAIN_THREAD_ONLY();
    if (!shouldProcessResponseFromConnector(connector))
        return;
    // Held across the calls below, which may let go of the connector.
    auto held = connector.shared_from_this();
    if (auto owner = slot())
        owner->slotStats().endTimingAdapterWithExitCode(AdReceived);
    endCSITimingWithSucceededAdapter(connector.currentAdapterName());
    // A first fill is shown; a network that fills after this waterfall reported its outcome is not.
    if (&connector != m_receivedConnector.get() && !adoptFillingConnector(connector))
        return;
    if (auto owner = slot()) {
        owner->setViewForAdTakingView(std::move(view));
        owner->didReceiveValidAd();
        owner->adFinishedLoadingContent();
    }
    // Reported for every view shown, including later views from the received connector.
    connector.reportDownloadedImpression();
}

// An answer from the already received connector skips timing and adoption and only tells the slot
// again. The requesting reference is dropped at the end, leaving the received connector as the one
// held.
void DVAMAdManager::adRequestReturnsFromConnectorWithInterstitial(DVAMAdNetworkConnector& connector)
{
    MAIN_THREAD_ONLY();
    if (!shouldProcessResponseFromConnector(connector))
        return;
    auto held = connector.shared_from_this();
    if (&connector != m_receivedConnector.get()) {
        if (auto owner = slot())
            owner->slotStats().endTimingAdapterWithExitCode(AdReceived);
        endCSITimingWithSucceededAdapter(connector.currentAdapterName());
        if (!adoptFillingConnector(connector))
            return;
    }
    if (auto owner = slot()) {
        owner->didReceiveValidAd();
        owner->adFinishedLoadingContent();
    }
    connector.reportDownloadedImpression();
    m_requestingConnector.reset();
}

// Accepts a non-null mediated ad only while nothing has been received. If the delegate does not
// process mediated ads, the next network is asked. Otherwise the ad gets handlers that report
// through the connector, and the delegate's completion decides between fill and the next network.
void DVAMAdManager::adRequestReturnsFromConnectorWithMediatedAd(DVAMAdNetworkConnector& connector,
                                                                std::shared_ptr<DVAMediatedAd> mediatedAd)
{
    MAIN_THREAD_ONLY();
    if (!shouldProcessResponseFromConnector(connector) || &connector == m_receivedConnector.get() ||
        m_receivedConnector || !mediatedAd)
        return;
    auto held = std::static_pointer_cast<DVAMAdNetworkConnector>(connector.shared_from_this());
    // The network answered with an ad, as a banner or an interstitial network does: its timing ends
    // here, so the fill and impression pings list it with the networks before it.
    if (auto owner = slot())
        owner->slotStats().endTimingAdapterWithExitCode(AdReceived);
    endCSITimingWithSucceededAdapter(connector.currentAdapterName());
    auto owner = slot();
    auto* delegate = mediationDelegate();
    if (!owner || !delegate || !delegate->processesMediatedAds())
        return makeAdRequest();

    // The handlers hold the connector strongly, so it lives as long as the mediated ad keeps them.
    mediatedAd->addClickHandler([held] { held->reportClick(); });
    mediatedAd->addImpressionHandler([held] { held->reportImpression(); });
    mediatedAd->addDownloadedImpressionHandler([held] { held->reportDownloadedImpression(); });
    delegate->adProcessMediatedAdWithCompletionHandler(
        owner->ad(), mediatedAd,
        [manager = platform::WeakPtr<DVAMAdManager>(this), weakConnector = std::weak_ptr(held),
         weakAd = std::weak_ptr(mediatedAd)](std::optional<platform::Error> error) {
            // The completion holds only weak references, so if the manager or connector is gone by
            // then, its result is ignored.
            auto filled = weakConnector.lock();
            if (!manager || !filled)
                return;
            if (error) {
                manager->endTimingAdapterWithFillStatus(*filled, FillError);
                return manager->makeAdRequest();
            }
            manager->endTimingAdapterWithFillStatus(*filled, Filled);
            manager->m_receivedConnector = filled;
            if (auto filledSlot = manager->slot()) {
                filledSlot->didReceiveValidAd();
                filledSlot->adFinishedLoadingContent();
            }
            manager->m_requestingConnector.reset();
            // Fill and downloaded impression are reported at most once per waterfall, even though
            // the slot is told of every accepted ad.
            if (manager->m_fillStatusPingsSent)
                return;
            filled->reportFill(manager->slot().get());
            manager->m_fillStatusPingsSent = true;
            if (auto ad = weakAd.lock())
                ad->reportDownloadedImpression();
        });
}

// The CSI failure is recorded before the relevance check, so even an ignored connector's failure
// joins the failed-network list.
void DVAMAdManager::adRequestFailedFromConnectorWithError(DVAMAdNetworkConnector& connector,
                                                          const platform::Error& error)
{
    MAIN_THREAD_ONLY();
    endCSITimingWithFailedAdapter(connector.currentAdapterName());
    if (!shouldProcessResponseFromConnector(connector))
        return;
    auto held = connector.shared_from_this();
    // A requesting connector other than the received one is detached and pending actions
    // cancelled, whichever connector failed.
    if (m_requestingConnector && m_requestingConnector != m_receivedConnector) {
        cancelPendingActions();
        m_requestingConnector->setAdManager(nullptr);
    }
    m_requestingConnector.reset();

    // A banner network that fails its own refresh keeps the waterfall where it is.
    if (connector.didNetworkRefresh() && m_adType && !m_adType->isInterstitial()) {
        // The network's error is rewrapped as a server error that keeps its description, and no
        // other network is asked.
        if (auto owner = slot()) {
            owner->mediatedAdNetworkAutoRefreshed();
            owner->adFailedToReceiveContentWithError(
                DVARequestErrorWithDescription(kDVAErrorServerError, error.localizedDescription()));
        }
        return;
    }
    // The network whose ad the slot holds lost it (its page ended): the ad is gone, and the waterfall,
    // whose fill was reported, shows no other.
    if (&connector == m_receivedConnector.get()) {
        if (auto owner = slot())
            owner->shownAdDidEnd(error);
        return;
    }
    // Otherwise a requesting network failed: its timings are closed and the next network is asked.
    updateAdapterTimingsForConnectorError(connector, error);
    makeAdRequest();
}

// True only when the ad's delegate exists and processes mediated ads.
bool DVAMAdManager::connectorShouldReturnMediatedAd(DVAMAdNetworkConnector&)
{
    auto* delegate = mediationDelegate();
    return delegate && delegate->processesMediatedAds();
}

// Only the DVA domain's no-fill code counts as a no-fill; any other error, from any domain, is
// recorded as Error and FillError.
void DVAMAdManager::updateAdapterTimingsForConnectorError(const DVAMAdNetworkConnector& connector,
                                                          const platform::Error& error)
{
    bool noFill = error.domain() == kDVAErrorDomain && error.code() == kDVAErrorNoFill;
    if (auto owner = slot())
        owner->slotStats().endTimingAdapterWithExitCode(noFill ? NoFill : Error);
    endTimingAdapterWithFillStatus(connector, noFill ? NotFilled : FillError);
}

void DVAMAdManager::endTimingAdapterWithFillStatus(const DVAMAdNetworkConnector& connector, FillStatus status)
{
    if (auto owner = slot())
        owner->slotStats().endTimingAdapterWithFillStatusAllocationID(
            status, connector.networkConfig()->allocationID());
}

// The new type is stored regardless. Returns true only when a received adapter exists and responds
// to size changes.
bool DVAMAdManager::changeAdTypeTo(const DVAAdType& adType)
{
    MAIN_THREAD_ONLY();
    m_adType = adType;
    auto* adapter = m_receivedConnector ? m_receivedConnector->adapter() : nullptr;
    if (!adapter || !adapter->respondsToChangeAdSizeTo())
        return false;
    adapter->changeAdSizeTo(adType.adSize());
    return true;
}

std::optional<std::string> DVAMAdManager::receivedAdapterClassName() const
{
    return m_receivedConnector ? m_receivedConnector->currentAdapterName() : std::nullopt;
}

void DVAMAdManager::reportManualImpression()
{
    if (m_receivedConnector)
        m_receivedConnector->reportManualImpression();
}

// Does nothing before a fill or when the received connector has no adapter.
void DVAMAdManager::presentInterstitialFromRootViewController(platform::ViewController& rootViewController)
{
    MAIN_THREAD_ONLY();
    if (auto* adapter = m_receivedConnector ? m_receivedConnector->adapter() : nullptr)
        adapter->presentInterstitialFromRootViewController(rootViewController);
}

// Takes over a connector filled under another slot and routes its answers here; a connector of any
// other type is ignored.
void DVAMAdManager::adoptReceivedConnector(std::shared_ptr<DVAMediationConnector> connector)
{
    MAIN_THREAD_ONLY();
    // Every connector is this library's; it came back through the slot, which carries it as loading's
    // interface from the slot that filled to this one.
    auto adopted = std::dynamic_pointer_cast<DVAMAdNetworkConnector>(std::move(connector));
    if (!adopted)
        return;
    m_receivedConnector = adopted;
    adopted->setAdManager(this);
}

// Null when the slot or its ad is gone; callers treat that as having no delegate.
DVAAdMediationDelegate* DVAMAdManager::mediationDelegate() const
{
    auto owner = slot();
    return owner && owner->ad() ? owner->ad()->mediationDelegate() : nullptr;
}

// CSI timings of the action "load_med": each network asked runs "mls" (until it succeeds) and "mlf"
// (until it fails); the report names the winner and the networks that failed before it, with their
// times.

std::shared_ptr<DVACSITimeRecorder> DVAMAdManager::mediationTimeRecorder() const
{
    auto owner = slot();
    return owner ? owner->CSI()->timeRecorderForAction(kMediationTimingAction) : nullptr;
}

// Both variables start together for each network asked; whichever way it ends, the other variable
// is cancelled.
void DVAMAdManager::startCSITiming()
{
    if (auto recorder = mediationTimeRecorder()) {
        recorder->startTimingVariableWithName(kSucceededTimingVariable);
        recorder->startTimingVariableWithName(kFailedTimingVariable);
    }
}

// Example: winner B after 120 with A failed after 300 sets mediation_network_succeed to "B.120"
// and mediation_networks_fail to "A.300", then empties the failure list.
void DVAMAdManager::endCSITimingWithSucceededAdapter(const std::optional<std::string>& adapterName)
{
    auto recorder = mediationTimeRecorder();
    if (!adapterName || !recorder)
        return;
    int64_t duration = recorder->durationAfterEndTimingVariableWithName(kSucceededTimingVariable);
    recorder->cancelTimingVariableWithName(kFailedTimingVariable);
    recorder->setCustomizedParameterValueForKey(
        platform::Value(*adapterName + "." + std::to_string(duration)), "mediation_network_succeed");
    if (m_failedAdapterNamesAndDurations.empty())
        return;
    recorder->setCustomizedParameterValueForKey(
        platform::Value(platform::joined(m_failedAdapterNamesAndDurations, ".")), "mediation_networks_fail");
    m_failedAdapterNamesAndDurations.clear();
}

// Each failure appends its name and its duration as two entries, which the success report joins
// with dots. Without a recorder or a name, nothing is recorded.
void DVAMAdManager::endCSITimingWithFailedAdapter(const std::optional<std::string>& adapterName)
{
    auto recorder = mediationTimeRecorder();
    if (!adapterName || !recorder)
        return;
    recorder->cancelTimingVariableWithName(kSucceededTimingVariable);
    int64_t duration = recorder->durationAfterEndTimingVariableWithName(kFailedTimingVariable);
    m_failedAdapterNamesAndDurations.push_back(*adapterName);
    m_failedAdapterNamesAndDurations.push_back(std::to_string(duration));
}

} // namespace ads
