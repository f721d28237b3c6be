/*
 * Loads, presents and forwards the events of a rewarded video ad. A load resets the ad's state,
 * begins a request with the application, and then either takes a debug ad from the request's
 * extras or hands a weak pointer to the registered SDK core URL builder, which answers through
 * requestParameters, loadAdURLWithParameters, loadAdHeaders or one of the two failure calls. Every
 * successful path reaches fetchAdWithHeaders, and the fetched ad is either rendered by an internal
 * DVAInterstitial or handed to the mediation waterfall. Both report back through
 * adLoadedSuccessfully or failedToLoadAdWithError, which clear m_requestInProgress and end the
 * request with the application. Later interstitial and waterfall events become rewarded-delegate
 * calls, and metadata changes reach the delegate on a later main-queue turn.
 */
#include "ads/formats/DVARewardBasedVideoAd.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAJSON.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "ads/loading/DVAAd.h"
#include "ads/loading/DVAAdRequestCapabilities.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

namespace ads {

DVARewardBasedVideoAd& DVARewardBasedVideoAd::sharedInstance()
{
    // Never destroyed: the SDK core may answer it while the process exits.
    static auto* s_shared = new std::shared_ptr<DVARewardBasedVideoAd>(create());
    // The heap shared_ptr is dereferenced twice to give a reference to the ad it owns.
    return **s_shared;
}

std::shared_ptr<DVARewardBasedVideoAd> DVARewardBasedVideoAd::create()
{
    auto rewarded = std::make_shared<DVARewardBasedVideoAd>(PrivateTag{});
    // Without a registered maker there is no waterfall, so nothing observes the app configuration.
    if (auto* mediation = rewarded->mediation())
        mediation->startObservingApplicationConfiguration();
    return rewarded;
}

DVARewardBasedVideoAd::DVARewardBasedVideoAd(PrivateTag) {}

DVARewardBasedVideoAd::~DVARewardBasedVideoAd()
{
    // Ends the request with the application even when no load is running, and cancels any fetch
    // still in flight.
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    if (m_adFetcher)
        m_adFetcher->cancel();
}

DVARewardBasedVideoAdMediation* DVARewardBasedVideoAd::mediation()
{
    // The waterfall is made on first use; while no maker is registered it stays null, and each
    // later call asks the registry again.
    if (!m_mediation) {
        if (auto maker = DVARegisteredRewardBasedVideoAdMediationMaker())
            m_mediation = maker->makeMediation(*this);
    }
    return m_mediation.get();
}

template<typename Call> void DVARewardBasedVideoAd::tellDelegate(Call call)
{
    // The weak delegate is read again on every call, so a delegate that went away between events
    // is skipped.
    if (auto* delegate = m_delegate.get())
        call(*delegate);
}

// Loading.

void DVARewardBasedVideoAd::loadRequestWithAdUnitID(const DVARequest& request, std::string adUnitID)
{
    MAIN_THREAD_ONLY();
    DVAApplication::sharedInstance().runAdditionalEarlyActivities();
    // A second load while one runs is refused and changes none of the running load's state.
    if (m_requestInProgress) {
        DVALogger::sharedInstance().logPublicMessage(kLoadInProgressMessage);
        return;
    }
    if (auto* waterfall = mediation())
        waterfall->stopObservingApplicationConfiguration();
    // The held ad is dropped and m_requestInProgress is set before anything is fetched, so
    // presentFromRootViewController and adMetadata both refuse during the load.
    m_ad = nullptr;
    m_requestInProgress = true;
    DVAApplication::sharedInstance().requesterWillBeginRequest(m_requester);
    m_ready = false;
    m_adMetadata.reset();
    m_request = request.copy();
    m_adUnitID = std::move(adUnitID);
    fetchAdForRequest();
}

void DVARewardBasedVideoAd::fetchAdForRequest()
{
    // A debug ad in the extras wins over the SDK core; with neither a debug ad nor a registered
    // builder, the load fails as a network error.
    if (loadAdFromExtras())
        return;
    if (auto builder = DVARegisteredSDKCoreAdURLBuilder())
        return builder->buildAdURL(weak_from_this());
    failedJavaScriptFile();
}

bool DVARewardBasedVideoAd::loadAdFromExtras()
{
    auto parameters = m_request->networkExtrasAdditionalParameters();
    const platform::Value* given = parameters ? parameters->get("_ad") : nullptr;
    // Returns false, falling through to the SDK core, when "_ad" is missing or not a dictionary,
    // or when it does not parse as an ad.
    if (!given || !given->isDictionary())
        return false;
    std::shared_ptr<DVAAd> ad = DVAAd::initWithDictionary(*given->asDictionary());
    if (!ad)
        return false;
    if (const platform::Value* testMode = parameters->get("_testmode"); testMode && testMode->boolValue())
        ad->setRenderTestAdLabel(true);
    // An HTML ad is fetched with the optional "_adHeaders" dictionary; an ad with only a URL takes
    // the same road as a URL answer from the SDK core.
    if (ad->adHTML()) {
        const platform::Value* headers = parameters->get("_adHeaders");
        fetchAdWithHeaders(std::move(ad), headers && headers->isDictionary()
                                              ? std::optional(*headers->asDictionary())
                                              : std::nullopt);
        return true;
    }
    if (ad->adURL()) {
        loadAdURLWithParameters({{"url", ad->adURL()->absoluteString()}});
        return true;
    }
    return false;
}

platform::Dictionary DVARewardBasedVideoAd::requestParameters()
{
    // Starts from the request's own parameters, or from an empty dictionary when there is no
    // request.
    platform::Dictionary parameters = m_request ? m_request->parameters() : platform::Dictionary();
    // "slotname" is set only for a non-empty ad unit ID, and "request_id" only once the SDK core
    // has sent one.
    if (!m_adUnitID.empty())
        parameters.set("slotname", m_adUnitID);
    DVASetObjectForKeyIfNotNil(parameters, "request_id", m_requestID);
    // These two keys overwrite any the request's own parameters gave.
    parameters.set("rbv", "1");
    parameters.set("format", "reward_mb");
    DVAAddAdRequestCapabilityParameters(parameters);
    DVASetObjectForKeyIfNotNil(parameters, "eid",
                               DVAUserDefaults().stringForKey(DVASettingsKey("experiment_id_string")));
    return parameters;
}

void DVARewardBasedVideoAd::loadAdURLWithParameters(const platform::Dictionary& parameters)
{
    // Any value under "errors" fails the load, whatever the dictionary's other keys hold.
    if (parameters.get("errors"))
        return failedToLoadAdWithError(DVARequestErrorWithDefaultDescription(kDVAErrorInvalidRequest));
    const platform::Value* urlText = parameters.get("url");
    // A missing or non-string "url" is parsed as an empty string.
    auto url = platform::URL::parse(urlText && urlText->isString() ? *urlText->asString() : "");
    if (url.isError())
        return failedToLoadAdWithError(
            DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse));
    auto ad = std::make_shared<DVAAd>();
    ad->setAdURL(url.releaseValue());
    if (const platform::Value* label = parameters.get("render_test_ad_label"))
        ad->setRenderTestAdLabel(label->boolValue());
    fetchAdWithHeaders(std::move(ad), std::nullopt);
}

void DVARewardBasedVideoAd::loadAdHeaders(const platform::Dictionary& given,
                                          const platform::Dictionary& headers)
{
    std::shared_ptr<DVAAd> ad = DVAAd::initWithDictionary(given);
    if (!ad)
        return failedToLoadAdWithError(
            DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse));
    fetchAdWithHeaders(std::move(ad), headers);
}

void DVARewardBasedVideoAd::fetchAdWithHeaders(std::shared_ptr<DVAAd> ad,
                                               const std::optional<platform::Dictionary>& headers)
{
    // A new fetcher replaces any earlier one; the fetcher gets only a weak pointer to this ad.
    m_adFetcher = DVAAdFetcher::create();
    auto fetched =
        m_adFetcher->fetchRemainingContentForAdHeadersDelegate(std::move(ad), headers, weak_from_this());
    // A fetch that fails at once drops the fetcher and fails the load; later results come through
    // the two fetcher callbacks below, which also drop it.
    if (fetched.isError()) {
        m_adFetcher = nullptr;
        failedToLoadAdWithError(fetched.error());
    }
}

void DVARewardBasedVideoAd::invalidJavaScriptRequest()
{
    failedToLoadAdWithError(
        DVARequestErrorWithDescription(kDVAErrorInvalidRequest, "Request object configured wrong."));
}

void DVARewardBasedVideoAd::failedJavaScriptFile()
{
    failedToLoadAdWithError(DVARequestErrorWithDescription(kDVAErrorNetworkError, "No network connection."));
}

void DVARewardBasedVideoAd::adFetcherDidFetchAd(DVAAdFetcher&, const std::shared_ptr<DVAAd>& ad)
{
    m_adFetcher = nullptr;
    // The fetched ad is kept so that presenting can tell a mediation ad from a web ad.
    m_ad = ad;
    loadFetchedAd(ad);
}

void DVARewardBasedVideoAd::adFetcherDidFailToFetchAdWithErrorResponseCode(DVAAdFetcher&,
                                                                           const std::shared_ptr<DVAAd>&,
                                                                           const platform::Error& error,
                                                                           int64_t)
{
    m_adFetcher = nullptr;
    // The fetcher's response code is not used; only its error reaches the delegate.
    failedToLoadAdWithError(error);
}

void DVARewardBasedVideoAd::loadFetchedAd(const std::shared_ptr<DVAAd>& ad)
{
    // HTML ads go to the internal interstitial and mediation ads to the waterfall; every other
    // response type fails the load.
    switch (ad->responseType()) {
    case DVAAdResponseType::HTML:
        return loadInterstitialWithAd(ad);
    case DVAAdResponseType::Mediation:
        // A request that a mediation adapter made is one network's step of a waterfall already; a
        // waterfall inside it could nest without end.
        if (isMediatedRequest())
            return failedToLoadAdWithError(DVARequestErrorWithDescription(
                kDVAErrorMediationDataError, "A mediation response cannot answer a mediated request."));
        if (auto* waterfall = mediation())
            return waterfall->processMediationAd(ad);
        return failedToLoadAdWithError(DVARequestErrorWithDescription(
            kDVAErrorMediationDataError, "Current class not set up for processing mediation."));
    default:
        return failedToLoadAdWithError(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "Invalid ad response."));
    }
}

bool DVARewardBasedVideoAd::isMediatedRequest() const
{
    auto parameters = m_request ? m_request->networkExtrasAdditionalParameters() : std::nullopt;
    // Any value under "gw" marks the request as mediated.
    return parameters && parameters->get("gw");
}

void DVARewardBasedVideoAd::loadInterstitialWithAd(const std::shared_ptr<DVAAd>& ad)
{
    // A web ad needs both its HTML and a base URL.
    if (!ad->adHTML() || !ad->adBaseURL())
        return failedToLoadAdWithError(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "Invalid ad response received."));
    // The "_ad" dictionary of the request's extras can turn off the closable area, whichever road
    // fetched the ad.
    auto parameters = m_request->networkExtrasAdditionalParameters();
    if (const platform::Value* given = parameters ? parameters->get("_ad") : nullptr;
        given && given->isDictionary()) {
        if (const platform::Value* disable = given->asDictionary()->get("disable_closable_area");
            disable && disable->boolValue())
            ad->setClosableAreaDisabled(true);
    }
    // The old interstitial is cut off from this ad before being replaced, so its late events are
    // not heard.
    if (m_interstitial)
        m_interstitial->setDelegate(nullptr);
    m_interstitial = std::make_unique<DVAInterstitial>(m_adUnitID);
    m_interstitial->setMediated();
    m_interstitial->setDelegate(this);
    // The interstitial's slot renders the fetched ad instead of asking for one.
    m_interstitial->loadRequest(DVARequest::requestToRenderAdWithHeaders(ad, {}));
}

void DVARewardBasedVideoAd::adLoadedSuccessfully()
{
    m_requestInProgress = false;
    // Readiness is set before the delegate is told, so the delegate can present from inside
    // rewardBasedVideoAdDidReceiveAd.
    m_ready = true;
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidReceiveAd(*this); });
    // The metadata change is told at once, whether or not any metadata is held.
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdMetadataDidChange(*this); });
}

void DVARewardBasedVideoAd::failedToLoadAdWithError(const platform::Error& error)
{
    m_requestInProgress = false;
    m_ready = false;
    // The ad and its metadata are dropped, so adMetadata returns nothing after a failed load.
    m_ad = nullptr;
    m_adMetadata.reset();
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidFailToLoadWithError(*this, error); });
}

// Presenting.

void DVARewardBasedVideoAd::presentFromRootViewController(platform::ViewController& rootViewController)
{
    MAIN_THREAD_ONLY();
    // Does nothing while loading, when no ad is ready, or without an ad.
    if (m_requestInProgress || !m_ready || !m_ad)
        return;
    // Readiness is cleared before presenting, so a second call does nothing even when no waterfall
    // or interstitial exists to show the ad.
    m_ready = false;
    if (m_ad->responseType() == DVAAdResponseType::Mediation) {
        if (m_mediation)
            m_mediation->presentFromRootViewController(rootViewController);
        return;
    }
    if (m_interstitial)
        m_interstitial->presentFromRootViewController(rootViewController);
}

// Metadata.

std::optional<platform::Dictionary> DVARewardBasedVideoAd::adMetadata() const
{
    // Nothing is returned during a load, whatever metadata is held.
    if (!m_ad || m_requestInProgress)
        return std::nullopt;
    return m_adMetadata;
}

void DVARewardBasedVideoAd::setAdMetadata(std::optional<platform::Dictionary> metadata)
{
    // Equal metadata schedules no call; for example, closing when the metadata is already empty
    // tells the delegate nothing.
    if (m_adMetadata == metadata)
        return;
    m_adMetadata = std::move(metadata);
    // Told on a later turn, and only about the metadata of a ready ad.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        // Readiness is checked when the turn runs, not when the change came; because presenting
        // clears readiness, changes while the ad is on screen are not told.
        if (self && self->isReady())
            self->tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdMetadataDidChange(*self); });
    });
}

// The waterfall's answers.

void DVARewardBasedVideoAd::mediationDidReceiveAdFromAdapter(const std::string& adapterClassName)
{
    // The adapter's class name is stored before the delegate hears of the ad, so
    // adNetworkClassName is set inside rewardBasedVideoAdDidReceiveAd.
    m_adNetworkClassName = adapterClassName;
    adLoadedSuccessfully();
}

void DVARewardBasedVideoAd::mediationDidFailToLoadWithError(const platform::Error& error)
{
    failedToLoadAdWithError(error);
}

void DVARewardBasedVideoAd::mediatedAdDidOpen()
{
    // An exposure begins once per showing, even if open is reported twice, and only when analytics
    // exist.
    if (auto* analytics = DVAAnalytics::sharedInstance(); analytics && !m_adUnitExposureBegan) {
        m_adUnitExposureBegan = true;
        analytics->beginAdUnitExposure(m_adUnitID);
    }
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidOpen(*this); });
}

void DVARewardBasedVideoAd::mediatedAdDidStartPlaying()
{
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidStartPlaying(*this); });
}

void DVARewardBasedVideoAd::mediatedAdDidCompletePlaying()
{
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidCompletePlaying(*this); });
}

void DVARewardBasedVideoAd::mediatedAdDidClose()
{
    if (auto* analytics = DVAAnalytics::sharedInstance(); analytics && m_adUnitExposureBegan)
        analytics->endAdUnitExposure(m_adUnitID);
    // The flag is cleared on every close, with or without analytics, so the next opening can begin
    // a new exposure.
    m_adUnitExposureBegan = false;
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidClose(*this); });
    // The delegate hears of the closed ad before its metadata is cleared.
    setAdMetadata(std::nullopt);
}

void DVARewardBasedVideoAd::mediatedAdWillLeaveApplication()
{
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdWillLeaveApplication(*this); });
}

void DVARewardBasedVideoAd::mediatedAdDidRewardUserWithReward(const DVAAdReward& reward)
{
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidRewardUserWithReward(*this, reward); });
}

void DVARewardBasedVideoAd::mediatedAdDidChangeAdMetadata(const std::optional<platform::Dictionary>& metadata)
{
    setAdMetadata(metadata);
}

// The web ad's events.

void DVARewardBasedVideoAd::interstitialDidReceiveAd(DVAInterstitial&)
{
    adLoadedSuccessfully();
}

void DVARewardBasedVideoAd::interstitialDidFailToReceiveAdWithError(DVAInterstitial&,
                                                                    const platform::Error& error)
{
    failedToLoadAdWithError(error);
}

void DVARewardBasedVideoAd::interstitialWillPresentScreen(DVAInterstitial&)
{
    // The web-ad path opens no analytics exposure, unlike mediatedAdDidOpen.
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidOpen(*this); });
}

void DVARewardBasedVideoAd::interstitialDidDismissScreen(DVAInterstitial&)
{
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidClose(*this); });
    setAdMetadata(std::nullopt);
}

void DVARewardBasedVideoAd::interstitialWillLeaveApplication(DVAInterstitial&)
{
    // Web-ad playback, reward and leave events share the waterfall's forwarding to the delegate.
    mediatedAdWillLeaveApplication();
}

void DVARewardBasedVideoAd::interstitialDidReceiveAdClick(DVAInterstitial&)
{
    tellDelegate([&](auto& delegate) { delegate.rewardBasedVideoAdDidReceiveAdClick(*this); });
}

void DVARewardBasedVideoAd::interstitialDidStartPlayingRewardBasedVideoAd(DVAInterstitial&)
{
    mediatedAdDidStartPlaying();
}

void DVARewardBasedVideoAd::interstitialDidCompletePlayingRewardBasedVideoAd(DVAInterstitial&)
{
    mediatedAdDidCompletePlaying();
}

void DVARewardBasedVideoAd::interstitialDidRewardUserWithReward(DVAInterstitial&, const DVAAdReward& reward)
{
    mediatedAdDidRewardUserWithReward(reward);
}

void DVARewardBasedVideoAd::interstitialDidChangeAdMetadataWithInfo(DVAInterstitial&, const std::string&,
                                                                    const std::string& info)
{
    // The event's name is not used; info that is not valid JSON, or not a JSON object, changes no
    // metadata.
    auto decoded = dva_decodedJSONObject(info);
    if (!decoded.isError() && decoded->isDictionary())
        setAdMetadata(*decoded->asDictionary());
}

} // namespace ads
