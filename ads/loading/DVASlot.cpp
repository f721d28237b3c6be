#include "ads/loading/DVASlot.h"

#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAConfiguration.h"
#include "ads/foundation/DVADevice.h"
#include "ads/foundation/DVAInjectedSettings.h"
#include "ads/foundation/DVALocationService.h"
#include "ads/foundation/DVALogger.h"
#include "ads/foundation/DVAOrientation.h"
#include "ads/foundation/DVARequestError.h"
#include "ads/foundation/DVASettings.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAValueHelpers.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace ads {

namespace {

constexpr int64_t kLastRequestedAdUnitIDPriority = 999;

// Whole points; a publisher's size that is negative or no number reads as 0.
std::string pointsText(double points)
{
    if (!std::isfinite(points) || points <= 0)
        return "0";
    return std::to_string(static_cast<unsigned long long>(std::min(points, 1e15)));
}

} // namespace

std::shared_ptr<DVASlot> DVASlot::create()
{
    DVAApplication::runEarlyActivitiesOnFirstUse();
    return std::make_shared<DVASlot>(PrivateTag{});
}

DVASlot::DVASlot(PrivateTag)
{
    if (auto maker = DVARegisteredSlotMediationManagerMaker())
        m_mediationManager = maker->makeMediationManager();
}

DVASlot::~DVASlot()
{
    if (m_adFetch)
        m_adFetch->cancel();
}

bool DVASlot::isMakingRequest() const
{
    MAIN_THREAD_ONLY();
    return m_state >= DVASlotState::AdURLRequested && m_state <= DVASlotState::RenderingAd;
}

void DVASlot::setState(DVASlotState state)
{
    if (m_state == state || m_state == DVASlotState::Invalidated)
        return;
    m_state = state;
}

void DVASlot::loadRequest(const DVARequest& request)
{
    DVAApplication::sharedInstance().runAdditionalEarlyActivities();
    if (!platform::isMainThread()) {
        // The next request is the main thread's like the rest of the slot: a copy travels there.
        platform::DispatchQueue::main().async(
            [weakSelf = weak_from_this(), copy = std::shared_ptr<DVARequest>(request.copy())] {
                if (auto self = weakSelf.lock())
                    self->loadRequest(*copy);
            });
        return;
    }
    m_nextRequest = request.copy();
    loadNextRequestWithAutoRefresh(false);
}

bool DVASlot::shouldMakeRequest(const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    if (isMakingRequest())
        return m_slotDelegate && m_slotDelegate->slotShouldPreemptInProgressRequest(*this);
    if (m_slotDelegate) {
        std::optional<platform::Error> refusal;
        if (!m_slotDelegate->slotShouldLoadRequestError(*this, request, refusal)) {
            adFailedToReceiveContentWithError(
                refusal.value_or(DVARequestErrorWithDefaultDescription(kDVAErrorInvalidRequest)));
            return false;
        }
    }
    if (m_state == DVASlotState::Invalidated)
        return false;
    auto& application = DVAApplication::sharedInstance();
    if (!application.backgroundLoadingEnabled() && !application.active()) {
        adFailedToReceiveContentWithError(DVARequestErrorWithDescription(
            kDVAErrorInternalError,
            "App is in background and background loading is disabled. Ignoring request."));
        return false;
    }
    return DVADevice::sharedInstance().OSIsSupported();
}

void DVASlot::loadNextRequestWithAutoRefresh(bool autoRefresh)
{
    if (!platform::isMainThread()) {
        platform::DispatchQueue::main().async([weakSelf = weak_from_this(), autoRefresh] {
            if (auto self = weakSelf.lock())
                self->loadNextRequestWithAutoRefresh(autoRefresh);
        });
        return;
    }
    if (m_adKeyDelegate)
        m_adKeyDelegate->cacheViewHierarchyInformationForSlot(*this);
    DVALocationService::sharedInstance().updateLocation();
    DVADevice::sharedInstance().updateDynamicParameters();
    m_slotHasAttemptedAnAdRequestAtLeastOnce = true;

    if (!shouldMakeRequest(m_nextRequest ? *m_nextRequest : DVARequest()))
        return;
    cancelLoad();
    DVAApplication::sharedInstance().requesterWillBeginRequest(m_requester);
    willRequestAdURL();
    if (!m_adUnitID.empty()) {
        DVAApplication::sharedInstance().configuration()->setObjectForKeyPriority(
            m_adUnitID, "last_requested_ad_unit_id", kLastRequestedAdUnitIDPriority);
    }
    m_loadingRequest = m_nextRequest ? m_nextRequest->copy() : std::make_unique<DVARequest>();
    if (m_slotDelegate)
        m_slotDelegate->slotWillLoadAdWithRequest(*this, *m_loadingRequest);
    m_hasAutoRefreshed = autoRefresh;
    m_loadingRequest->setAutoRefresh(autoRefresh);
    if (!m_loadingRequest->isATestDevice())
        logTestAdInstructionsOnce();

    // A slot holds itself across the call: a requester that answers at once may make the owner let go.
    auto self = shared_from_this();
    if (auto builder = DVARegisteredSDKCoreAdURLBuilder()) {
        builder->buildAdURL(self);
        return;
    }
    failedJavaScriptFile();
}

void DVASlot::willRequestAdURL()
{
    setState(DVASlotState::AdURLRequested);
    m_applicationStatistics = DVAApplication::sharedInstance().nextRequestStatisticsDictionaryForSlot(*this);
}

void DVASlot::logTestAdInstructionsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& device = DVADevice::sharedInstance();
        std::string identifier = device.deviceIdentifier();
        auto& logger = DVALogger::sharedInstance();
        if (device.isSimulator() || !identifier.empty()) {
            std::string listed = device.isSimulator() ? "kDVASimulatorID" : "@\"" + identifier + "\"";
            logger.logPublicMessage("To get test ads on this device, call: request.testDevices = @[ " +
                                    listed + " ];");
            return;
        }
        logger.logPublicMessage(
            "Advertising tracking may be disabled. To get test ads on this device, enable "
            "advertising tracking.");
    });
}

void DVASlot::setAdTypeAndReloadRequest(const DVAAdType& adType, bool reload)
{
    MAIN_THREAD_ONLY();
    if (m_adType == adType)
        return;
    m_adType = adType;
    if (!reload)
        return;
    if (isMakingRequest())
        cancelPendingActions();
    if (m_slotHasAttemptedAnAdRequestAtLeastOnce)
        loadNextRequestWithAutoRefresh(false);
}

void DVASlot::setAdUnitID(std::string adUnitID)
{
    MAIN_THREAD_ONLY();
    m_adUnitID = std::move(adUnitID);
    m_slotStats.setIdentifier(m_adUnitID);
}

platform::Dictionary DVASlot::requestParameters()
{
    MAIN_THREAD_ONLY();
    return requestParametersForRequest(m_loadingRequest ? *m_loadingRequest : DVARequest());
}

platform::Dictionary DVASlot::requestParametersForRequest(const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    auto& application = DVAApplication::sharedInstance();
    platform::Dictionary parameters = request.parameters();
    if (m_correlator) {
        if (uint32_t identifier = m_correlator->correlationID())
            parameters.set("correlation_id", identifier);
    }

    platform::Dictionary signals;
    if (!m_applicationStatistics.isEmpty())
        signals.set("app", m_applicationStatistics);
    if (auto statistics = m_slotStats.statistics(); !statistics.isEmpty())
        signals.set("slots", statistics);
    if (request.privateMediationExtras() && !request.privateMediationExtras()->isEmpty())
        signals.set("request", *request.privateMediationExtras());
    m_pendingAdStatistics = application.pendingAdStatistics();
    platform::Array ads;
    for (const auto& statistics : m_pendingAdStatistics)
        ads.emplace_back(statistics->dictionary());
    if (!ads.empty())
        signals.set("ads", ads);
    if (!signals.isEmpty())
        parameters.set("quality_signals", signals);

    if (!m_adUnitID.empty())
        parameters.set("slotname", m_adUnitID);
    addFormatAndSizes(parameters);
    if (DVAIsFullWidthAdSize(m_adType.adSize())) {
        parameters.set("smart_w", "full");
        if (DVAIsSmartBannerAdSize(m_adType.adSize()))
            parameters.set("smart_h", "auto");
    }
    DVASetObjectForKeyIfNotNil(parameters, "request_id", m_requestID);
    if (m_manualImpressionsEnabled)
        parameters.set("d_imp_hdr", "1");
    if (DVASettingsBool("use_https", true))
        parameters.set("force_https", "1");

    // A fresh fingerprint is remembered for requests made while none can be computed.
    auto fingerprint = application.fingerprintWithServedPenaltyDeduction();
    if (fingerprint)
        DVASetSettingsObject("content_url_fingerprint", *fingerprint);
    else if (auto stored = DVAUserDefaults().stringForKey(DVASettingsKey("content_url_fingerprint")))
        fingerprint = stored;
    if (fingerprint)
        parameters.set("content_info", platform::Dictionary{{"fingerprint", *fingerprint}, {"v", 1}});

    if (m_adKeyDelegate)
        DVASetObjectForKeyIfNotNil(parameters, "view_hierarchy",
                                   m_adKeyDelegate->viewHierarchyInformationForSlot(*this));
    DVASetObjectForKeyIfNotNil(parameters, "eid",
                               DVAUserDefaults().stringForKey(DVASettingsKey("experiment_id_string")));
    if (DVASettingsBool("prefetch_enabled", false))
        parameters.set("_forcePrefetch", "1");
    auto& injected = DVAInjectedSettings::sharedInstance();
    if (auto location = DVALocationService::sharedInstance().location()) {
        auto usePseudonym = injected.objectForKeyedSubscript("use_pseudonym");
        if (usePseudonym && usePseudonym->boolValue())
            location = location->coarseLocation();
        if (location)
            DVASetObjectForKeyIfNotNil(parameters, "uule", location->dictionaryRepresentation());
    }
    parameters.set("sai", DVAStringFromBool(DVASettingsBool("dvas:sai:enabled", false)));
    DVASetObjectForKeyIfNotNil(parameters, "extra_caps", DVASettingsObject("dvas:sdk_core_constants:caps"));
    DVASetObjectForKeyIfNotNil(parameters, "injected_params",
                               injected.objectForKeyedSubscript("request_params"));
    return parameters;
}

void DVASlot::addFormatAndSizes(platform::Dictionary& parameters)
{
    if (m_adType.isInterstitial()) {
        parameters.set("format", "interstitial_mb");
        return;
    }
    std::vector<DVAAdSize> validSizes;
    if (m_slotDelegate) {
        for (const auto& size : m_slotDelegate->validAdSizes()) {
            if (DVAIsValidAdSize(size))
                validSizes.push_back(size);
        }
    }
    if (!validSizes.empty()) {
        platform::Array texts;
        platform::Array sizeArray;
        std::string joined;
        for (const auto& size : validSizes) {
            platform::Size points = DVAResolveAdSizeToCGSize(size);
            std::string text = pointsText(points.width) + "x" + pointsText(points.height);
            joined += (joined.empty() ? "" : "|") + text;
            sizeArray.emplace_back(DVAIsFluidAdSize(size) ? std::string("fluid") : text);
        }
        parameters.set("sz", joined);
        parameters.set("sz_array", sizeArray);
    } else if (DVAIsFluidAdSize(m_adType.adSize())) {
        parameters.set("format", "320x50_mb");
        parameters.set("fluid", "height");
    }
    // Without an ad view of its own yet, a slot whose owner does not say where the ad sits sends an
    // empty frame.
    auto frame = m_slotDelegate ? m_slotDelegate->frame() : std::nullopt;
    auto bounds = m_slotDelegate ? m_slotDelegate->bounds() : std::nullopt;
    parameters.set("ad_frame", DVADictionaryFromRect(frame.value_or(platform::Rect()).standardized()));
    parameters.set("ad_bounds", DVADictionaryFromRect(bounds.value_or(platform::Rect()).standardized()));
}

int64_t DVASlot::requestedAdType() const
{
    return m_slotDelegate ? m_slotDelegate->requestedAdType() : 0;
}

void DVASlot::setRequestID(std::string requestID)
{
    MAIN_THREAD_ONLY();
    m_requestID = std::move(requestID);
}

void DVASlot::loadAdURLWithParameters(const platform::Dictionary& parameters)
{
    MAIN_THREAD_ONLY();
    setState(DVASlotState::AdURLReceived);
    if (parameters.get("errors")) {
        didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDefaultDescription(kDVAErrorInvalidRequest), false);
        return;
    }
    countRequestScenario(parameters);
    const platform::Value* urlText = parameters.get("url");
    auto url = platform::URL::parse(urlText && urlText->isString() ? *urlText->asString() : "");
    if (url.isError() || !DVAURLIsHTTPOrHTTPS(url.value())) {
        didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDefaultDescription(kDVAErrorReceivedInvalidResponse), false);
        return;
    }
    fetchAdURL(url.value());
}

void DVASlot::loadAdHeaders(const platform::Dictionary&, const platform::Dictionary&)
{
    MAIN_THREAD_ONLY();
    setState(DVASlotState::AdURLReceived);
    // FIXME: An ad the core page fetched itself is loaded once the ad model reads it; until then the
    // load ends as an internal error rather than waiting.
    didFailToReceiveAdWithErrorShouldCancelPendingActions(
        DVARequestErrorWithDescription(kDVAErrorInternalError,
                                       "Ads fetched by the SDK core are not supported."),
        false);
}

void DVASlot::countRequestScenario(const platform::Dictionary& parameters)
{
    const platform::Value* scenario = parameters.get("request_scenario");
    if (!scenario || !scenario->isString())
        return;
    auto& statistics = DVAApplication::sharedInstance().statistics();
    const std::string& name = *scenario->asString();
    if (name == "offline_empty" || name == "offline_buffer") {
        if (name == "offline_buffer")
            statistics.incrementNumberForKeyShouldNotifyDelegate("bas_off", false);
        statistics.incrementNumberForKeyShouldNotifyDelegate("oar", false);
        if (auto sequenceNumber = statistics.objectForKeyedSubscript("seq_num"))
            statistics.setObjectForKeyedSubscript(*sequenceNumber, "losn");
        return;
    }
    if (name == "online_buffer")
        statistics.incrementNumberForKeyShouldNotifyDelegate("bas_on", false);
}

void DVASlot::fetchAdURL(const platform::URL& url)
{
    if (m_mediationManager)
        m_mediationManager->cancel();
    if (m_adFetch)
        m_adFetch->cancel();
    m_adFetch.reset();
    setState(DVASlotState::FetchingAd);
    DVAApplication::sharedInstance().loadServerSideConfigurationIfNeeded();
    auto fetcher = DVARegisteredSlotAdFetcher();
    if (!fetcher) {
        didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "No ad fetcher."), false);
        return;
    }
    auto ad = std::make_shared<DVAAd>();
    ad->setAdURL(url);
    ad->setAdUnitID(m_adUnitID);
    m_adFetch =
        fetcher->fetchRemainingContentForAdHeadersDelegate(std::move(ad), std::nullopt, weak_from_this());
}

void DVASlot::adFetcherDidFetchAd(const std::shared_ptr<DVAAd>&)
{
    MAIN_THREAD_ONLY();
    m_adFetch.reset();
    // FIXME: the fetched response is processed (rendered, mediated or handed to the owner) with the
    // response-processing work; until then the slot stays in its fetching state.
}

void DVASlot::adFetcherDidFailToFetchAdWithErrorResponseCode(const std::shared_ptr<DVAAd>&,
                                                             const platform::Error& error, int64_t)
{
    MAIN_THREAD_ONLY();
    m_adFetch.reset();
    didFailToReceiveAdWithErrorShouldCancelPendingActions(error, false);
}

void DVASlot::invalidJavaScriptRequest()
{
    MAIN_THREAD_ONLY();
    didFailToReceiveAdWithErrorShouldCancelPendingActions(
        DVARequestErrorWithDefaultDescription(kDVAErrorInvalidRequest), false);
}

void DVASlot::failedJavaScriptFile()
{
    MAIN_THREAD_ONLY();
    didFailToRetrieveSDKCoreWithError(DVARequestErrorWithDefaultDescription(kDVAErrorNetworkError));
}

void DVASlot::didFailToReceiveAdWithErrorShouldCancelPendingActions(std::optional<platform::Error> error,
                                                                    bool shouldCancelPendingActions)
{
    if (shouldCancelPendingActions)
        cancelPendingActions();
    setState(DVASlotState::Failed);
    DVAApplication::sharedInstance().didNotSendAdStatistics(m_pendingAdStatistics);
    m_pendingAdStatistics.clear();
    adFailedToReceiveContentWithError(
        error.value_or(DVARequestErrorWithDefaultDescription(kDVAErrorInternalError)));
}

void DVASlot::didFailToRetrieveSDKCoreWithError(const platform::Error& error)
{
    setState(DVASlotState::SDKCoreFailed);
    adFailedToReceiveContentWithError(error);
}

void DVASlot::adFailedToReceiveContentWithError(const platform::Error& error)
{
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    // The delegate may let the slot go.
    auto self = shared_from_this();
    if (m_adLoadDelegate)
        m_adLoadDelegate->slotDidFailToLoadAdContentWithError(*this, DVARequestErrorFromError(error));
}

void DVASlot::cancelLoad()
{
    MAIN_THREAD_ONLY();
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    if (m_adFetch)
        m_adFetch->cancel();
    m_adFetch.reset();
    setState(DVASlotState::Idle);
}

void DVASlot::cancelPendingActions()
{
    MAIN_THREAD_ONLY();
    cancelLoad();
    if (m_mediationManager)
        m_mediationManager->cancel();
}

void DVASlot::cancelPendingAndFutureActions()
{
    MAIN_THREAD_ONLY();
    cancelPendingActions();
    m_slotDelegate = nullptr;
    setState(DVASlotState::Invalidated);
}

void DVASlot::invalidate()
{
    MAIN_THREAD_ONLY();
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    setState(DVASlotState::Invalidated);
}

bool DVASlot::isBeingMediated() const
{
    if (!m_nextRequest)
        return false;
    auto extras =
        std::dynamic_pointer_cast<DVAExtras>(m_nextRequest->adNetworkExtrasFor(DVAExtras::kClassName));
    return extras && extras->additionalParameters().get("gw");
}

// FIXME: a slot mediates once mediation responses are processed; until then it never does.
bool DVASlot::isMediating() const
{
    return false;
}

std::string DVASlot::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<DVASlot: " + std::string(address) + ">\nad unit ID:" + m_adUnitID;
}

} // namespace ads
