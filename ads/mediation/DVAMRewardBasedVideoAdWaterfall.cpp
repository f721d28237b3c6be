/*
 * Runs the rewarded-ad mediation waterfall over one server response and keeps adapter connectors
 * alive between loads. A load decodes the response into m_mediationConfig, sets up one connector
 * per adapter class (reusing live ones and dropping those whose set-up has run past the network
 * time limit), queues the response's entries that have a connector, and then makeNextAdRequest
 * asks them one at a time under a one-shot timer. Connector callbacks drive the next step: a
 * finished set-up sends a deferred request, while a failure or time-out moves to the next entry.
 * The first fill ends the walk and keeps that connector for presenting and for relaying events.
 * m_allocationIDs and m_adStatistics gather per-network fill statuses for the fill or no-fill
 * ping, and a separate path sets adapters up early from the app configuration.
 */
#include "ads/mediation/DVAMRewardBasedVideoAdWaterfall.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVABlockTimer.h"
#include "ads/foundation/DVAClocks.h"
#include "ads/foundation/DVAConfiguration.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/loading/DVAAd.h"
#include "ads/mediation/DVAMEventTemplates.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "ads/telemetry/DVAClickTrackerCollection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

#include <cmath>

namespace ads {

namespace {

// Codes written into m_adStatistics for each network asked; the value is passed through unchanged,
// and 4 and 5 are not used here.
enum FillStatus : int64_t { Filled = 0, NotFilled = 1, TimedOut = 2, NoAdapter = 3, OtherError = 6 };

// The first entry of the response's "rewards", when it names a type and a finite amount.
std::optional<DVAAdReward> rewardOfConfig(const DVAMConfig& config)
{
    const auto& rewards = config.rewards();
    if (!rewards || rewards->empty() || !rewards->front().isDictionary())
        return std::nullopt;
    const platform::Dictionary& entry = *rewards->front().asDictionary();
    const std::string* type = entry.getString("rb_type");
    const platform::Value* amount = entry.get("rb_amount");
    // A missing type, or an amount that is not a number, is NaN or is infinite, gives no reward,
    // so the caller falls back to the adapter's reward.
    if (!type || !amount || !amount->isNumber() || !std::isfinite(amount->doubleValue()))
        return std::nullopt;
    return DVAAdReward{*type, amount->doubleValue()};
}

} // namespace

DVAMRewardBasedVideoAdWaterfall::DVAMRewardBasedVideoAdWaterfall(DVARewardBasedVideoAdMediationHost& host)
    : m_host(host)
{
}

DVAMRewardBasedVideoAdWaterfall::~DVAMRewardBasedVideoAdWaterfall()
{
    // Each connector is detached from its adapter and its delegate pointer is cleared, so no later
    // adapter callback reaches this destroyed object.
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    for (auto& [name, connector] : m_connectors) {
        connector->askAdapterToStopBeingDelegate();
        connector->setDelegate(nullptr);
    }
}

// A response.

void DVAMRewardBasedVideoAdWaterfall::processMediationAd(const std::shared_ptr<DVAAd>& ad)
{
    MAIN_THREAD_ONLY();
    auto decoded = DVADecodedMediationResponse(ad->adHTML().value_or(""));
    // A bad response is reported before any state is replaced, so the previous config, ad and
    // connectors stay as they were.
    if (decoded.isError())
        return m_host.mediationDidFailToLoadWithError(
            DVARequestErrorWithDescription(kDVAErrorReceivedInvalidResponse, "Invalid server response."));
    auto config = DVAMConfig::initWithAppKeyConfigDict(m_host.adUnitID(), *decoded);
    if (config.isError())
        return m_host.mediationDidFailToLoadWithError(config.error());
    // The config must be stored before the set-up steps below, because removeStaleConnectors reads
    // its network time limit and each connector is handed this config.
    m_mediationConfig = config.releaseValue();
    m_ad = ad;
    // From here on, events from a previously shown ad's connector are no longer relayed, because
    // isReceivedConnector fails for them.
    m_receivedConnector = nullptr;
    // The reset must come before buildPendingAdRequestConnectorsList, which appends this
    // response's allocation IDs; in the other order the IDs would be wiped.
    resetFillStatus();
    setUpAdaptersForAdNetworkConfigs();
    buildPendingAdRequestConnectorsList();
    makeNextAdRequest();
}

void DVAMRewardBasedVideoAdWaterfall::resetFillStatus()
{
    m_adStatistics.resetFillStatus();
    m_allocationIDs.clear();
}

void DVAMRewardBasedVideoAdWaterfall::setUpAdaptersForAdNetworkConfigs()
{
    // Stale connectors are removed first, so a class whose set-up hung gets a fresh connector in
    // the loop below instead of being skipped as already present.
    removeStaleConnectors();
    for (const auto& networkConfig : m_mediationConfig->adNetworkConfigs()) {
        // An adapter class that fails the check records a NoAdapter status and gets no connector,
        // so buildPendingAdRequestConnectorsList leaves its entry out.
        if (!DVACheckAdapterClassForNetworkConfig(*networkConfig)) {
            adapterDidFailToSetUpWithNetworkConfig(*networkConfig);
            continue;
        }
        auto name = *networkConfig->adapterClassName();
        // A live connector is reused, and the entry it serves is set again in
        // requestAdFromConnector; several entries of one class share the same connector.
        if (m_connectors.contains(name))
            continue;
        auto connector = DVAMRewardBasedVideoAdNetworkConnector::create();
        connector->setAdNetworkConfig(networkConfig);
        connector->setMediationConfig(m_mediationConfig);
        if (const auto* request = m_host.request())
            connector->setRequest(*request);
        setUpConnector(name, connector);
    }
}

void DVAMRewardBasedVideoAdWaterfall::setUpConnector(
    const std::string& adapterClassName,
    const std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector>& connector)
{
    connector->setDelegate(this);
    m_connectors[adapterClassName] = connector;
    // The mark is recorded before setUpAdapter, so a set-up that reports back during that call
    // still finds and erases it.
    m_pendingSetUpConnectorsTimestamp[adapterClassName] = DVAMonotonicMilliseconds();
    connector->setUpAdapter();
}

void DVAMRewardBasedVideoAdWaterfall::removeStaleConnectors()
{
    const uint64_t now = DVAMonotonicMilliseconds();
    // Milliseconds from the config's seconds, e.g. 10 gives 10000: a set-up begun 10000 ms ago is
    // kept (<=) and one begun 12000 ms ago is dropped.
    const double limit = m_mediationConfig->adNetworkTimeout() * 1000;
    for (auto pending = m_pendingSetUpConnectorsTimestamp.begin();
         pending != m_pendingSetUpConnectorsTimestamp.end();) {
        if (static_cast<double>(now - pending->second) <= limit) {
            ++pending;
            continue;
        }
        // The pending mark is dropped whether or not a connector still exists for it.
        if (auto found = m_connectors.find(pending->first); found != m_connectors.end()) {
            found->second->askAdapterToStopBeingDelegate();
            found->second->setDelegate(nullptr);
            m_connectors.erase(found);
        }
        // erase returns the next iterator, so the loop goes on without using an invalidated one.
        pending = m_pendingSetUpConnectorsTimestamp.erase(pending);
    }
}

void DVAMRewardBasedVideoAdWaterfall::buildPendingAdRequestConnectorsList()
{
    m_pendingAdNetworkConfigurations.clear();
    for (const auto& networkConfig : m_mediationConfig->adNetworkConfigs()) {
        // IDs are collected for every entry, including ones with no connector, so the statuses
        // cover networks that never got a request.
        if (networkConfig->allocationID())
            m_allocationIDs.push_back(*networkConfig->allocationID());
        auto name = networkConfig->adapterClassName();
        // Entries with no class name or no connector are not queued, and an entry queues once per
        // occurrence even when its class repeats.
        if (name && m_connectors.contains(*name))
            m_pendingAdNetworkConfigurations.push_back(networkConfig);
    }
}

// The steps.

DVAMRewardBasedVideoAdNetworkConnector* DVAMRewardBasedVideoAdWaterfall::requestingConnector() const
{
    // The lookup is by class name, so it yields nullptr once the entry's connector has been
    // removed from m_connectors.
    if (!m_requestingConfiguration)
        return nullptr;
    auto found = m_connectors.find(m_requestingConfiguration->adapterClassName().value_or(""));
    return found == m_connectors.end() ? nullptr : found->second.get();
}

void DVAMRewardBasedVideoAdWaterfall::makeNextAdRequest()
{
    // Any earlier step's timer is stopped before a new step starts.
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    m_timeoutTimer.reset();
    // The current entry is kept while its connector is live; otherwise entries are popped until
    // one has a live connector. Callers advance by clearing m_requestingConfiguration first.
    while (!m_requestingConfiguration || !requestingConnector()) {
        if (m_pendingAdNetworkConfigurations.empty()) {
            m_requestingConfiguration = nullptr;
            // The no-fill ping is sent before the host hears of the failure, and it also resets
            // the statistics.
            pingNoFillURLs();
            return m_host.mediationDidFailToLoadWithError(DVARequestErrorWithDescription(
                kDVAErrorMediationNoFill, "No ad returned from any ad server."));
        }
        m_requestingConfiguration = m_pendingAdNetworkConfigurations.front();
        m_pendingAdNetworkConfigurations.pop_front();
    }
    auto* connector = requestingConnector();
    // Timing ends in connectorDidReceiveAd or connectorDidFailToReceiveAdWithError. Example for
    // the limit below: an entry timeout of 0, a network timeout of 5 and a final one of 10 give 5
    // seconds while entries remain queued and 10 for the last one.
    m_adStatistics.startTimingAdapter();
    // The last network gets the final time limit, unless a network has its own.
    const double timeout = m_requestingConfiguration->timeout() > 0 ? m_requestingConfiguration->timeout()
                           : !m_pendingAdNetworkConfigurations.empty()
                               ? m_mediationConfig->adNetworkTimeout()
                               : m_mediationConfig->finalAdNetworkTimeout();
    // Each step gets a new number. A time-out acts only while step, entry and connector all still
    // match, so a late timer from an earlier step does nothing.
    const uint64_t step = ++m_adRequestID;
    m_timeoutTimer = DVACreateBlockTimer(
        platform::Repeats::No,
        [waterfall = platform::WeakPtr<DVAMRewardBasedVideoAdWaterfall>(this), step,
         configuration = m_requestingConfiguration,
         connector = connector->weak_from_this()](platform::Timer&) {
            auto timedOut = connector.lock();
            if (!waterfall || !timedOut || waterfall->m_adRequestID != step ||
                waterfall->m_requestingConfiguration != configuration ||
                waterfall->requestingConnector() != timedOut.get())
                return;
            auto error = DVARequestErrorWithDescription(
                kDVAErrorTimeout, DVAFormat("Ad request from adapter %@ timed out.",
                                            {configuration->adapterClassName().value_or("")}));
            // The adapter is stopped before the failure is reported, and that report advances the
            // waterfall.
            timedOut->stopLoadingRewardBasedVideoAd();
            // Going through the public failure path records TimedOut and requests the next entry.
            waterfall->connectorDidFailToReceiveRewardBasedVideoAdWithError(*timedOut, error);
        },
        timeout, kDVAOneShotTimerToleranceSeconds);
    // An adapter still setting up is asked once its set-up finishes.
    if (!m_pendingSetUpConnectorsTimestamp.contains(*m_requestingConfiguration->adapterClassName()))
        requestAdFromConnector(*connector, m_requestingConfiguration);
}

void DVAMRewardBasedVideoAdWaterfall::requestAdFromConnector(
    DVAMRewardBasedVideoAdNetworkConnector& connector,
    const std::shared_ptr<const DVAMAdNetworkConfig>& networkConfig)
{
    // Request, config, ad and entry are set again on each request, because one connector serves
    // many loads and repeated entries.
    if (const auto* request = m_host.request())
        connector.setRequest(*request);
    connector.setMediationConfig(m_mediationConfig);
    connector.setAd(m_ad);
    connector.setAdNetworkConfig(networkConfig);
    connector.requestRewardBasedVideoAd();
}

void DVAMRewardBasedVideoAdWaterfall::presentFromRootViewController(
    platform::ViewController& rootViewController)
{
    MAIN_THREAD_ONLY();
    // Does nothing when no ad has been received for the current response.
    if (m_receivedConnector)
        m_receivedConnector->presentRewardBasedVideoAdFromRootViewController(rootViewController);
}

// Connector results.

void DVAMRewardBasedVideoAdWaterfall::connectorDidSetUpRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkConnector& connector)
{
    auto name = connector.currentAdapterName();
    if (!name)
        return;
    // The step's timer, started in makeNextAdRequest, already counts the time spent waiting for
    // this set-up.
    m_pendingSetUpConnectorsTimestamp.erase(*name);
    // This sends the request that makeNextAdRequest held back while the adapter was still setting
    // up.
    if (&connector == requestingConnector())
        requestAdFromConnector(connector, m_requestingConfiguration);
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidFailToSetUpRewardBasedVideoAdWithError(
    DVAMRewardBasedVideoAdNetworkConnector& connector, const platform::Error&)
{
    auto name = connector.currentAdapterName();
    if (!name)
        return;
    // This must be computed before the map erase below, after which requestingConnector would
    // return nullptr for this connector.
    const bool wasRequesting = &connector == requestingConnector();
    // Keeps the connector alive to the end of this call.
    auto held = connector.shared_from_this();
    m_pendingSetUpConnectorsTimestamp.erase(*name);
    m_connectors.erase(*name);
    // Records a NoAdapter status for this network.
    if (const auto& networkConfig = connector.adNetworkConfig())
        adapterDidFailToSetUpWithNetworkConfig(*networkConfig);
    if (wasRequesting) {
        m_requestingConfiguration = nullptr;
        // The next step also stops the timer of the failed step.
        makeNextAdRequest();
    }
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidReceiveRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkConnector& connector)
{
    // Late answers from connectors that are not the current step are ignored.
    if (&connector != requestingConnector())
        return;
    if (m_timeoutTimer)
        m_timeoutTimer->invalidate();
    // Writes the fill statistics and pings before the host is told.
    connectorDidReceiveAd(connector);
    m_requestingConfiguration = nullptr;
    m_receivedConnector = connector.shared_from_this();
    // Clearing the current entry and the queue ends the walk, so any later answer fails the
    // requestingConnector check.
    m_pendingAdNetworkConfigurations.clear();
    m_host.mediationDidReceiveAdFromAdapter(connector.currentAdapterName().value_or(""));
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidFailToReceiveRewardBasedVideoAdWithError(
    DVAMRewardBasedVideoAdNetworkConnector& connector, const platform::Error& error)
{
    if (&connector != requestingConnector())
        return;
    // Records the status before moving on.
    connectorDidFailToReceiveAdWithError(connector, error);
    m_requestingConfiguration = nullptr;
    makeNextAdRequest();
}

// Statistics and pings.

void DVAMRewardBasedVideoAdWaterfall::adapterDidFailToSetUpWithNetworkConfig(
    const DVAMAdNetworkConfig& networkConfig)
{
    // A network whose adapter cannot be set up gets a timing that opens and closes at once, with
    // status NoAdapter.
    m_adStatistics.startTimingAdapter();
    m_adStatistics.endTimingAdapterWithFillStatusAllocationID(NoAdapter, networkConfig.allocationID());
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidFailToReceiveAdWithError(
    const DVAMRewardBasedVideoAdNetworkConnector& connector, const platform::Error& error)
{
    // For example, the step timer's kDVAErrorTimeout gives TimedOut, a no-fill error gives
    // NotFilled, and any other code gives OtherError.
    const int64_t status = error.code() == kDVAErrorTimeout  ? TimedOut
                           : error.code() == kDVAErrorNoFill ? NotFilled
                                                             : OtherError;
    const auto& networkConfig = connector.adNetworkConfig();
    m_adStatistics.endTimingAdapterWithFillStatusAllocationID(
        status, networkConfig ? networkConfig->allocationID() : std::nullopt);
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidReceiveAd(DVAMRewardBasedVideoAdNetworkConnector& connector)
{
    const auto allocationID =
        connector.adNetworkConfig() ? connector.adNetworkConfig()->allocationID() : std::nullopt;
    m_adStatistics.endTimingAdapterWithFillStatusAllocationID(Filled, allocationID);
    // The statuses of the networks up to the one that filled, in response order.
    std::vector<std::string> asked;
    // With IDs a, b, c and b filling, the list is a, b. If the filling ID is absent or not in the
    // list, every ID is used.
    for (const auto& id : m_allocationIDs) {
        asked.push_back(id);
        if (id == allocationID)
            break;
    }
    auto fillStatus = m_adStatistics.adapterFillStatusParameterOrderedByAllocationIDs(asked);
    // Reset after the parameter is built, so the next load starts empty.
    resetFillStatus();
    connector.pingFillURLsWithFillStatus(fillStatus.value_or(""));
}

void DVAMRewardBasedVideoAdWaterfall::pingNoFillURLs()
{
    // Covers every entry of the response, including those never asked.
    auto fillStatus = m_adStatistics.adapterFillStatusParameterOrderedByAllocationIDs(m_allocationIDs);
    resetFillStatus();
    DVAClickTrackerCollection::sharedInstance().trackMediationURLsFromTemplates(
        m_mediationConfig->noFillURLs(), DVAMEventTemplates::noFillTemplate(),
        {.qData = m_mediationConfig->qdata().value_or(""),
         .appKey = m_mediationConfig->appKey(),
         .fillStatus = std::move(fillStatus)});
}

// The shown ad's events.

bool DVAMRewardBasedVideoAdWaterfall::isReceivedConnector(
    const DVAMRewardBasedVideoAdNetworkConnector& connector) const
{
    return m_receivedConnector.get() == &connector;
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidOpenRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkConnector& connector)
{
    // Here and in the other event relays, events from any connector other than the shown one are
    // dropped.
    if (isReceivedConnector(connector))
        m_host.mediatedAdDidOpen();
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidStartPlayingRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkConnector& connector)
{
    if (isReceivedConnector(connector))
        m_host.mediatedAdDidStartPlaying();
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidCompletePlayingRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkConnector& connector)
{
    if (isReceivedConnector(connector))
        m_host.mediatedAdDidCompletePlaying();
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidCloseRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkConnector& connector)
{
    if (isReceivedConnector(connector))
        m_host.mediatedAdDidClose();
}

void DVAMRewardBasedVideoAdWaterfall::connectorWillLeaveApplication(
    DVAMRewardBasedVideoAdNetworkConnector& connector)
{
    if (isReceivedConnector(connector))
        m_host.mediatedAdWillLeaveApplication();
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidRewardUserWithReward(
    DVAMRewardBasedVideoAdNetworkConnector& connector, const std::optional<DVAAdReward>& adapterReward)
{
    if (!isReceivedConnector(connector))
        return;
    // The response's reward first, then the adapter's, then one of nothing.
    DVAAdReward reward =
        m_mediationConfig
            ? rewardOfConfig(*m_mediationConfig).value_or(adapterReward.value_or(DVAAdReward{"", 1}))
            : adapterReward.value_or(DVAAdReward{"", 1});
    // Logged only when the analytics instance exists and the setting is on; the setting is off by
    // default.
    if (auto* analytics = DVAAnalytics::sharedInstance();
        analytics && DVASettingsBool("dvas:sai:enable_ad_reward_event", false))
        analytics->logEventWithNameAdEventIDParameters(
            "_ar", std::nullopt,
            platform::Dictionary{{"_ai", m_host.adUnitID()},
                                 {"type", reward.type},
                                 // Whole, and within range however large the amount.
                                 {"value", platform::Value(reward.amount).integerValue()}});
    // The reward URLs are pinged before the host is told.
    connector.pingRewardedUserURLsWithRewardUserIdentifier(reward, m_host.userIdentifier());
    m_host.mediatedAdDidRewardUserWithReward(reward);
}

void DVAMRewardBasedVideoAdWaterfall::connectorDidReceiveAdMetadataChange(
    DVAMRewardBasedVideoAdNetworkConnector&, const std::optional<platform::Dictionary>& metadata)
{
    // Unlike the other events, metadata changes are relayed from any connector.
    m_host.mediatedAdDidChangeAdMetadata(metadata);
}

// Early set-up from the app configuration.

void DVAMRewardBasedVideoAdWaterfall::startObservingApplicationConfiguration()
{
    // Repeated calls do nothing while the token is held.
    if (m_configurationObserver)
        return;
    // Resetting the token in stopObservingApplicationConfiguration ends the observation, and the
    // set-up checks the token before running.
    m_configurationObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kDVAApplicationConfigurationChangedNotification, nullptr,
        [waterfall =
             platform::WeakPtr<DVAMRewardBasedVideoAdWaterfall>(this)](const platform::Notification&) {
            // The notice may come from any thread; the set-up runs on the main loop.
            platform::DispatchQueue::main().async([waterfall] {
                if (waterfall)
                    waterfall->setUpAdaptersFromApplicationConfiguration();
            });
        });
    // One immediate attempt on the main loop uses a configuration that is already present.
    platform::DispatchQueue::main().async(
        [waterfall = platform::WeakPtr<DVAMRewardBasedVideoAdWaterfall>(this)] {
            if (waterfall)
                waterfall->setUpAdaptersFromApplicationConfiguration();
        });
}

void DVAMRewardBasedVideoAdWaterfall::stopObservingApplicationConfiguration()
{
    m_configurationObserver.reset();
}

void DVAMRewardBasedVideoAdWaterfall::setUpAdaptersFromApplicationConfiguration()
{
    // Runs only while observing and with the setting on; after a successful pass it stops
    // observing, so at most one pass sets adapters up.
    if (!m_configurationObserver || !DVASettingsBool("dvas:rbv_cld_early_set_up", false))
        return;
    auto configuration = DVAApplication::sharedInstance().configuration();
    if (!configuration)
        return;
    auto refreshed = configuration->objectForKeyedSubscript("app_config_refreshed_since_app_start");
    auto settings = configuration->objectForKeyedSubscript("ad_unit_id_settings");
    if (!refreshed || !refreshed->boolValue() || !settings || !settings->isArray())
        return;
    std::vector<std::shared_ptr<const DVAMAdNetworkConfig>> networkConfigs;
    for (const auto& unit : *settings->asArray()) {
        const auto* unitSettings = unit.asDictionary();
        const auto* format = unitSettings ? unitSettings->getString("format") : nullptr;
        const platform::Value* mediation = unitSettings ? unitSettings->get("mediation_config") : nullptr;
        const platform::Value* networks =
            mediation && mediation->isDictionary() ? mediation->asDictionary()->get("ad_networks") : nullptr;
        // Only ad units whose format is "rewarded" contribute networks.
        if (!format || *format != "rewarded" || !networks || !networks->isArray())
            continue;
        for (const auto& network : *networks->asArray()) {
            if (!network.isDictionary())
                continue;
            // A copy is edited, so the app configuration itself is not changed.
            platform::Dictionary entry = *network.asDictionary();
            if (!entry.get("id"))
                entry.set("id", "{TBD}");
            auto networkConfig = DVAMAdNetworkConfig::initWithDictionary(entry);
            // Entries that fail to parse or have no adapter class are dropped.
            if (!networkConfig.isError() && (*networkConfig)->adapterClassName())
                networkConfigs.push_back(networkConfig.releaseValue());
        }
    }
    // With nothing usable, observation goes on and a later configuration change tries again.
    if (networkConfigs.empty())
        return;
    stopObservingApplicationConfiguration();
    setUpAdaptersForAdNetworkConfigsFromAppConfiguration(networkConfigs);
}

void DVAMRewardBasedVideoAdWaterfall::setUpAdaptersForAdNetworkConfigsFromAppConfiguration(
    const std::vector<std::shared_ptr<const DVAMAdNetworkConfig>>& networkConfigs)
{
    // Grouping gives one connector per class, holding all that class's configs; std::map sets the
    // classes up in name order.
    std::map<std::string, std::vector<std::shared_ptr<const DVAMAdNetworkConfig>>> groups;
    for (const auto& networkConfig : networkConfigs) {
        if (!DVACheckAdapterClassForNetworkConfig(*networkConfig)) {
            adapterDidFailToSetUpWithNetworkConfig(*networkConfig);
            continue;
        }
        groups[*networkConfig->adapterClassName()].push_back(networkConfig);
    }
    for (auto& [name, group] : groups) {
        auto connector = DVAMRewardBasedVideoAdNetworkConnector::create();
        connector->setAdNetworkConfigsFromAppConfiguration(std::move(group));
        // setUpConnector stores the connector under its class name, replacing any entry already
        // there.
        setUpConnector(name, connector);
    }
}

} // namespace ads
