/*
 * Builds a rewarded video adapter from either one mediation response entry or the app
 * configuration's entries of one class, forwards the waterfall's load, stop and present requests
 * to it, and answers its request questions from the stored entry, response, ad and request.
 * afterHopFromAdapter posts every adapter event to the main queue and drops it unless the
 * connector is alive, the sender is still m_adapter and a delegate is set. Every ping goes through
 * pingURLs, which needs both the response (m_mediationConfig) and an entry, so a connector set up
 * from the app configuration alone sends none. Connectors must come from create(), since hops and
 * failure reports lock weak_from_this().
 */
#include "ads/mediation/DVAMRewardBasedVideoAdNetworkConnector.h"

#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVATemplates.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVARequest.h"
#include "ads/mediation/DVAMConnectorSupport.h"
#include "ads/mediation/DVAMEventTemplates.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/MainThread.h"

#include <cmath>

namespace ads {

// A custom-event entry must resolve to a class first; a resolve error is logged publicly and gives
// false. Otherwise the result is true only when the class exists and has
// makeRewardBasedVideoAdapter, so the tests' BannerAdapter entry gives false.
bool DVACheckAdapterClassForNetworkConfig(const DVAMAdNetworkConfig& networkConfig)
{
    std::optional<platform::Error> error;
    networkConfig.resolveAdNetworkClassForCustomEventWithError(error);
    if (error) {
        DVALogPublicMessage(error->localizedDescription());
        return false;
    }
    const auto adapterClass = networkConfig.adapterClass();
    return adapterClass && adapterClass->makeRewardBasedVideoAdapter;
}

// The constructor takes a private tag, so only create() can call it while make_shared still can;
// outside a shared_ptr, weak_from_this() would be empty and every hop and failure report would be
// dropped.
std::shared_ptr<DVAMRewardBasedVideoAdNetworkConnector> DVAMRewardBasedVideoAdNetworkConnector::create()
{
    return std::make_shared<DVAMRewardBasedVideoAdNetworkConnector>(PrivateTag{});
}

DVAMRewardBasedVideoAdNetworkConnector::DVAMRewardBasedVideoAdNetworkConnector(PrivateTag) {}

DVAMRewardBasedVideoAdNetworkConnector::~DVAMRewardBasedVideoAdNetworkConnector()
{
    // Runs before m_adapter is destroyed with the connector; hops already queued then find the
    // weak pointer expired and do nothing.
    askAdapterToStopBeingDelegate();
}

void DVAMRewardBasedVideoAdNetworkConnector::setAdNetworkConfig(
    std::shared_ptr<const DVAMAdNetworkConfig> networkConfig)
{
    // A null entry leaves the current one, its credentials and its location flag in place.
    if (!networkConfig)
        return;
    // The first entry fixes the class; a later entry with a different adapterClassName is ignored
    // whole, so net-1 followed by net-3 still answers pub-1.
    if (m_adNetworkConfig && m_adNetworkConfig->adapterClassName() != networkConfig->adapterClassName())
        return;
    m_adNetworkConfig = std::move(networkConfig);
    // Credentials and the location flag are recomputed for each accepted entry: replacing net-1
    // with net-2 turns isLocationShared from true to false.
    auto credentials = DVAMNetworkCredentialsOf(*m_adNetworkConfig);
    m_networkData = std::move(credentials.credentials);
    m_isLocationShared = credentials.isLocationShared;
}

void DVAMRewardBasedVideoAdNetworkConnector::setRequest(const DVARequest& request)
{
    // Replaces any earlier request; answeredRequest() reads this stored one.
    m_request = request.copy();
}

const DVAMAdNetworkConfig* DVAMRewardBasedVideoAdNetworkConnector::leadingNetworkConfig() const
{
    // A single entry wins over the app-configuration list even when both are set; an empty list or
    // a null first element gives nullptr, and each caller then answers nothing.
    if (m_adNetworkConfig)
        return m_adNetworkConfig.get();
    return m_adNetworkConfigsFromAppConfiguration.empty()
               ? nullptr
               : m_adNetworkConfigsFromAppConfiguration.front().get();
}

std::shared_ptr<const DVAMAdapterClass> DVAMRewardBasedVideoAdNetworkConnector::answeringAdapterClass() const
{
    const auto* networkConfig = leadingNetworkConfig();
    return networkConfig ? networkConfig->adapterClass() : nullptr;
}

// Set-up.

void DVAMRewardBasedVideoAdNetworkConnector::setUpAdapter()
{
    MAIN_THREAD_ONLY();
    // A single entry is preferred and the list is used only without one. If an adapter already
    // exists, both helpers keep it and setUp() is asked of it again.
    if (m_adNetworkConfig)
        setUpWithAdNetworkConfig();
    else if (!m_adNetworkConfigsFromAppConfiguration.empty())
        setUpWithMultipleAdNetworkConfigs();
    else
        return failSetUp("No network config to initialize adapter.");
    // Covers every way the helpers leave m_adapter empty: a failed class check, a missing factory,
    // or a factory that returns null.
    if (!m_adapter)
        return failSetUp("Couldn't instantiate adapter. Adapter class empty or invalid.");
    // Called synchronously; the adapter's own answer reaches the delegate only through
    // afterHopFromAdapter on a later turn.
    m_adapter->setUp();
}

void DVAMRewardBasedVideoAdNetworkConnector::setUpWithAdNetworkConfig()
{
    if (m_adapter || !DVACheckAdapterClassForNetworkConfig(*m_adNetworkConfig))
        return;
    m_adapter = m_adNetworkConfig->adapterClass()->makeRewardBasedVideoAdapter(weak_from_this());
}

void DVAMRewardBasedVideoAdNetworkConnector::setUpWithMultipleAdNetworkConfigs()
{
    std::vector<platform::Dictionary> credentials;
    for (const auto& networkConfig : m_adNetworkConfigsFromAppConfiguration) {
        // Credentials come only from entries that pass the class check and carry credentials; with
        // net-1 and net-2 both qualify, so the adapter is made for 2 credential sets.
        if (networkConfig && DVACheckAdapterClassForNetworkConfig(*networkConfig) &&
            networkConfig->credentials())
            credentials.push_back(*networkConfig->credentials());
    }
    // The class comes from the first entry alone, and it must have the credentials-taking factory;
    // without it m_adapter stays empty and setUpAdapter reports the failure.
    const auto& first = m_adNetworkConfigsFromAppConfiguration.front();
    const auto adapterClass = first ? first->adapterClass() : nullptr;
    if (m_adapter || !adapterClass || !adapterClass->makeRewardBasedVideoAdapterWithCredentials)
        return;
    m_adapter =
        adapterClass->makeRewardBasedVideoAdapterWithCredentials(weak_from_this(), std::move(credentials));
}

void DVAMRewardBasedVideoAdNetworkConnector::failSetUp(std::string description)
{
    // The delegate hears it on a later turn, as it hears an adapter's own set-up answer.
    auto error = DVARequestErrorWithDescription(kDVAErrorMediationDataError, std::move(description));
    // The connector is held weakly, so a connector destroyed before this turn reports nothing.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), error = std::move(error)] {
        auto self = weakSelf.lock();
        // A missing delegate also drops the report.
        if (auto* delegate = self ? self->m_delegate.get() : nullptr)
            delegate->connectorDidFailToSetUpRewardBasedVideoAdWithError(*self, error);
    });
}

// What the waterfall asks.

void DVAMRewardBasedVideoAdNetworkConnector::requestRewardBasedVideoAd()
{
    MAIN_THREAD_ONLY();
    // Without an adapter the request is dropped, and the delegate hears neither success nor
    // failure.
    if (m_adapter)
        m_adapter->requestRewardBasedVideoAd();
}

void DVAMRewardBasedVideoAdNetworkConnector::stopLoadingRewardBasedVideoAd()
{
    MAIN_THREAD_ONLY();
    if (m_adapter)
        m_adapter->stopLoadingRewardBasedVideoAd();
}

void DVAMRewardBasedVideoAdNetworkConnector::presentRewardBasedVideoAdFromRootViewController(
    platform::ViewController& rootViewController)
{
    MAIN_THREAD_ONLY();
    // The impression ping goes out before the adapter presents, and even when there is no adapter.
    pingImpressionURLs();
    if (m_adapter)
        m_adapter->presentRewardBasedVideoAdWithRootViewController(rootViewController);
}

void DVAMRewardBasedVideoAdNetworkConnector::askAdapterToStopBeingDelegate()
{
    if (m_adapter)
        m_adapter->stopBeingDelegate();
}

// The request's answers.

std::optional<std::string> DVAMRewardBasedVideoAdNetworkConnector::publisherId() const
{
    const auto* networkConfig = leadingNetworkConfig();
    // Comes from the single entry, or before a load from the first app-configuration entry, as the
    // early set-up test's pub-1 shows.
    return networkConfig ? networkConfig->publisherID() : std::nullopt;
}

std::optional<platform::Dictionary> DVAMRewardBasedVideoAdNetworkConnector::inlineAd() const
{
    // Only a single entry answers inline ad and extras; an early set-up has neither.
    return m_adNetworkConfig ? m_adNetworkConfig->ad() : std::nullopt;
}

std::optional<platform::Dictionary> DVAMRewardBasedVideoAdNetworkConnector::extras() const
{
    return m_adNetworkConfig ? m_adNetworkConfig->extras() : std::nullopt;
}

std::vector<std::vector<std::string>> DVAMRewardBasedVideoAdNetworkConnector::adapterNames() const
{
    // An empty list when no mediation response is set.
    return m_mediationConfig ? DVAMAdapterNamesOf(*m_mediationConfig)
                             : std::vector<std::vector<std::string>>();
}

std::optional<std::string> DVAMRewardBasedVideoAdNetworkConnector::currentAdapterName() const
{
    const auto* networkConfig = leadingNetworkConfig();
    return networkConfig ? networkConfig->adapterClassName() : std::nullopt;
}

// Pings.

void DVAMRewardBasedVideoAdNetworkConnector::pingURLs(const std::optional<platform::Array>& templates,
                                                      const std::optional<std::string>& defaultTemplate,
                                                      std::optional<std::string> fillStatus,
                                                      std::string eventType)
{
    // Pings belong to an entry of a response; a connector set up early has neither before a load.
    if (!m_mediationConfig || !m_adNetworkConfig)
        return;
    // DVAMPingNetworkURLs gets the response and the entry and fills the remaining placeholders; in
    // the tests @gw_adnetid@ becomes net-1 and @gw_qdata@ becomes the response's q-1.
    DVAMPingNetworkURLs(*m_mediationConfig, *m_adNetworkConfig, templates, defaultTemplate,
                        {.fillStatus = std::move(fillStatus), .eventType = std::move(eventType)});
}

void DVAMRewardBasedVideoAdNetworkConnector::pingClickURLs()
{
    // Response-wide and entry click templates are joined, the default click template is passed
    // with them, and "_ac" is passed as the event type.
    if (m_mediationConfig && m_adNetworkConfig)
        pingURLs(DVAMJoinedTemplates(m_mediationConfig->clickURLs(), m_adNetworkConfig->clickURLs()),
                 DVAMEventTemplates::clickTemplate(), std::nullopt, "_ac");
}

void DVAMRewardBasedVideoAdNetworkConnector::pingImpressionURLs()
{
    if (m_mediationConfig && m_adNetworkConfig)
        pingURLs(
            DVAMJoinedTemplates(m_mediationConfig->impressionURLs(), m_adNetworkConfig->impressionURLs()),
            DVAMEventTemplates::impressionTemplate(), std::nullopt, "_ai");
}

void DVAMRewardBasedVideoAdNetworkConnector::pingVideoStartPlayingURLs()
{
    // Playback pings use only the entry's own URLs, with no default template and an empty event
    // type.
    if (m_adNetworkConfig)
        pingURLs(m_adNetworkConfig->videoStartURLs(), std::nullopt, std::nullopt, "");
}

void DVAMRewardBasedVideoAdNetworkConnector::pingVideoCompleteURLs()
{
    if (m_adNetworkConfig)
        pingURLs(m_adNetworkConfig->videoCompleteURLs(), std::nullopt, std::nullopt, "");
}

void DVAMRewardBasedVideoAdNetworkConnector::pingFillURLsWithFillStatus(std::string fillStatus)
{
    // The fill status is the only ping value the caller supplies.
    if (m_adNetworkConfig)
        pingURLs(m_adNetworkConfig->fillURLs(), std::nullopt, std::move(fillStatus), "");
}

void DVAMRewardBasedVideoAdNetworkConnector::pingRewardedUserURLsWithRewardUserIdentifier(
    const DVAAdReward& reward, const std::optional<std::string>& userIdentifier)
{
    // With no entry or no rewarded-user URLs nothing is sent, which the last test checks through
    // the tracker count.
    if (!m_adNetworkConfig || !m_adNetworkConfig->rewardedUserURLs())
        return;
    // Wall-clock seconds rounded down, so 12345.9 becomes "12345".
    const auto seconds = static_cast<long long>(std::floor(platform::Clock::current().wallTimeSeconds()));
    // The user id and reward type are percent-escaped ("user 1/2" becomes user%201%2F2), and a
    // missing id is escaped as an empty string. The amount is formatted by DVAStringFromDouble, so
    // 10 gives "10".
    const std::map<std::string, std::string, std::less<>> values{
        {"gw_rwd_userid", DVAPercentEscapedString(userIdentifier.value_or(""))},
        {"gw_tmstmp", std::to_string(seconds)},
        {"gw_rwd_itm", DVAPercentEscapedString(reward.type)},
        {"gw_rwd_amt", DVAStringFromDouble(reward.amount)},
    };
    platform::Array expanded;
    for (const auto& given : *m_adNetworkConfig->rewardedUserURLs()) {
        const auto* text = given.asString();
        // Non-string template entries are skipped, and the rest of the ping still goes out.
        if (!text)
            continue;
        std::string url = *text;
        // Only these four placeholders are filled here; the others are left for pingURLs.
        DVAReplaceTemplatePlaceholders(url, values);
        expanded.push_back(std::move(url));
    }
    // If every template was a non-string, pingURLs is still called, with an empty array.
    pingURLs(expanded, std::nullopt, std::nullopt, "");
}

// The adapter's answers.

void DVAMRewardBasedVideoAdNetworkConnector::afterHopFromAdapter(
    const DVAMRewardBasedVideoAdNetworkAdapter& adapter,
    std::function<void(DVAMRewardBasedVideoAdNetworkConnector&, DVAMRewardBasedVideoAdConnectorDelegate&)>
        work)
{
    // Only the address is kept: the adapter may be gone by the time the work runs.
    const void* sender = &adapter;
    // The event is posted even when the adapter calls on the main thread, so an adapter that
    // answers inside setUp() or requestRewardBasedVideoAd() is heard only after that call returns.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), sender, work = std::move(work)] {
        auto self = weakSelf.lock();
        // Dropped when the connector is gone, has no adapter, or now holds a different adapter;
        // comparing the kept address to m_adapter makes the last check possible.
        if (!self || !self->m_adapter || self->m_adapter.get() != sender)
            return;
        // Without a delegate the whole work is skipped, including any ping inside it.
        if (auto* delegate = self->m_delegate.get())
            work(*self, *delegate);
    });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidSetUpRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(
        adapter, [](auto& self, auto& delegate) { delegate.connectorDidSetUpRewardBasedVideoAd(self); });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidFailToSetUpRewardBasedVideoAdWithError(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter, const platform::Error& error)
{
    afterHopFromAdapter(adapter, [error](auto& self, auto& delegate) {
        delegate.connectorDidFailToSetUpRewardBasedVideoAdWithError(self, error);
    });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidGetAdClick(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](auto& self, auto& delegate) {
        // The click ping goes out before the delegate hears the click, and neither happens without
        // a delegate.
        self.pingClickURLs();
        delegate.connectorDidReceiveClick(self);
    });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidReceiveRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(
        adapter, [](auto& self, auto& delegate) { delegate.connectorDidReceiveRewardBasedVideoAd(self); });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidOpenRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(
        adapter, [](auto& self, auto& delegate) { delegate.connectorDidOpenRewardBasedVideoAd(self); });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidStartPlayingRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](auto& self, auto& delegate) {
        // Start and completion ping the entry's URLs before the waterfall hears of them.
        self.pingVideoStartPlayingURLs();
        delegate.connectorDidStartPlayingRewardBasedVideoAd(self);
    });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidCompletePlayingRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter, [](auto& self, auto& delegate) {
        self.pingVideoCompleteURLs();
        delegate.connectorDidCompletePlayingRewardBasedVideoAd(self);
    });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidCloseRewardBasedVideoAd(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(
        adapter, [](auto& self, auto& delegate) { delegate.connectorDidCloseRewardBasedVideoAd(self); });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidRewardUserWithReward(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter, std::optional<DVAAdReward> reward)
{
    afterHopFromAdapter(adapter, [reward = std::move(reward)](auto& self, auto& delegate) {
        // No rewarded-user ping is sent here; it goes out only when
        // pingRewardedUserURLsWithRewardUserIdentifier is called.
        delegate.connectorDidRewardUserWithReward(self, reward);
    });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterWillLeaveApplication(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter)
{
    afterHopFromAdapter(adapter,
                        [](auto& self, auto& delegate) { delegate.connectorWillLeaveApplication(self); });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidFailToLoadRewardBasedVideoAdwithError(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter, const platform::Error& error)
{
    afterHopFromAdapter(adapter, [error](auto& self, auto& delegate) {
        // A load failure reaches the waterfall as a failure to receive.
        delegate.connectorDidFailToReceiveRewardBasedVideoAdWithError(self, error);
    });
}

void DVAMRewardBasedVideoAdNetworkConnector::adapterDidReceiveAdMetadataChange(
    DVAMRewardBasedVideoAdNetworkAdapter& adapter, std::optional<platform::Dictionary> metadata)
{
    afterHopFromAdapter(adapter, [metadata = std::move(metadata)](auto& self, auto& delegate) {
        delegate.connectorDidReceiveAdMetadataChange(self, metadata);
    });
}

} // namespace ads
