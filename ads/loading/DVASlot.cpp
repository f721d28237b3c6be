/*
 * Drives one ad slot's loads on the main thread, from a publisher request to a fetched ad or a
 * reported failure. loadRequest keeps a copy of the request, and loadNextRequestWithAutoRefresh
 * checks it, cancels the earlier load, starts timings and hands off to loadAdFromExtras or the
 * registered ad URL builder. Both paths end in loadAdWithHeaders and the registered fetcher, whose
 * callbacks accept only the ad in m_loadingAd. Failures converge on
 * didFailToReceiveAdWithErrorShouldCancelPendingActions and reach the owner. Once the state is
 * Invalidated it stays there, and slots must be held by shared_ptr because callbacks capture
 * weak_from_this.
 */
#include "ads/loading/DVASlot.h"

#include "ads/core/DVAMRAIDInterceptor.h"
#include "ads/core/DVASDKCoreAdURLBuilder.h"
#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVAClocks.h"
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
#include "ads/loading/DVABannerAd.h"
#include "ads/loading/DVAExtras.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "ads/loading/VEDAderivOvo.h"
#include "ads/telemetry/DVACSIReporter.h"
#include "ads/telemetry/DVALogbookEvents.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/runloop/MainThread.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace ads {

namespace {

// Priority the slot passes when it stores its ad unit ID under "last_requested_ad_unit_id" in the
// shared configuration.
constexpr int64_t kLastRequestedAdUnitIDPriority = 999;

} // namespace

std::shared_ptr<DVASlot> DVASlot::create(const platform::Rect& frame, bool createAdView)
{
    // With createAdView false, or with no registered display maker, the slot is made without an ad
    // view.
    auto maker = createAdView ? DVARegisteredSlotDisplayMaker() : nullptr;
    return createWithAdView(maker ? maker->makeSlotAdView(frame) : nullptr);
}

std::shared_ptr<DVASlot> DVASlot::createWithWebViewSettings(const platform::Rect& frame,
                                                            const platform::Dictionary* webViewSettings)
{
    // Without web view settings the ordinary ad view is made.
    if (!webViewSettings)
        return create(frame);
    auto maker = DVARegisteredSlotDisplayMaker();
    return createWithAdView(maker ? maker->makeSlotAdViewWithWebViewSettings(frame, webViewSettings)
                                  : nullptr);
}

std::shared_ptr<DVASlot> DVASlot::createWithAdView(std::unique_ptr<platform::View> view)
{
    DVAApplication::runEarlyActivitiesOnFirstUse();
    // The slot is built with make_shared because later calls use shared_from_this and
    // weak_from_this.
    auto slot = std::make_shared<DVASlot>(PrivateTag{});
    slot->makeRootLoggingObject();
    // A view that the display library does not recognise as a slot ad view is not kept, so it is
    // destroyed when this function returns.
    if (auto* adView = view ? DVASlotAdViewOfView(*view) : nullptr) {
        // The weak pointer follows the view itself and empties if the view is destroyed elsewhere;
        // m_ownedAdView holds the view until invalidate resets it or the slot goes away.
        slot->m_adView = platform::WeakPtr<DVASlotAdView>(platform::WeakPtr<platform::View>(*view), adView);
        slot->m_ownedAdView = std::move(view);
        slot->m_CSI->recordTimestampForLabel("native:view_create");
        adView->useBannerAdViewDelegate(slot);
        if (const auto* adViewLogging = adView->loggingObject())
            DVALoggingHierarchy::sharedInstance().linkObjectWithChildObjects(slot->m_loggingObject,
                                                                             {adViewLogging});
    }
    if (auto maker = DVARegisteredSlotMediationManagerMaker())
        slot->m_mediationManager = maker->makeMediationManager(slot);
    // Observers are added here and not in the constructor, because their handlers capture
    // weak_from_this, which is empty while the constructor runs.
    slot->observeNotifications();
    return slot;
}

DVASlot::DVASlot(PrivateTag) {}

DVASlot::~DVASlot()
{
    // An outstanding fetch is cancelled before the slot's members go away.
    if (m_adFetch)
        m_adFetch->cancel();
    // The ad view may live on in its owner's tree; it tells nobody about this slot's ad any more.
    if (auto* adView = m_adView.get())
        adView->dropDelegate();
    // The page's timings and a load cut short still get reported; the hub outlives the slot until
    // its queued report has run.
    m_CSI->setDWSQueryID(m_ad ? m_ad->DWSQueryID() : std::nullopt);
    m_CSI->sendReport();
    sendCSIAdLoadTimings();
    // Statistics still pending when the slot goes away are handed back as not sent.
    DVAApplication::sharedInstance().didNotSendAdStatistics(m_pendingAdStatistics);
}

void DVASlot::observeNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Each handler is stored as a member pointer and called through a locked weak pointer, so a
    // notification that arrives after the slot is gone does nothing.
    auto observe = [&](const char* name, void (DVASlot::*handler)()) {
        m_observers.push_back(
            center.addObserver(name, nullptr, [weakSelf = weak_from_this(), handler](const auto&) {
                // Posted on the main thread by the application and the full-screen presenters.
                if (auto self = weakSelf.lock())
                    ((*self).*handler)();
            }));
    };
    observe(platform::ApplicationWillResignActiveNotification, &DVASlot::appWillBecomeInactive);
    observe(platform::ApplicationDidBecomeActiveNotification, &DVASlot::appDidBecomeActive);
    observe(kDVAAdModalViewControllerWillPresentFullScreenNotification, &DVASlot::adWillPresentFullScreen);
    observe(kDVAAdModalViewControllerDidDismissFullScreenNotification, &DVASlot::adDidRelinquishFullScreen);
    observe(kVEDAderivOvoApplicationVolumeDidChangeNotification, &DVASlot::postVolumeNotification);
}

bool DVASlot::isMakingRequest() const
{
    MAIN_THREAD_ONLY();
    // Depends on the enumerators from AdURLRequested to RenderingAd being declared in order, with
    // every stage of a load between them.
    return m_state >= DVASlotState::AdURLRequested && m_state <= DVASlotState::RenderingAd;
}

void DVASlot::setState(DVASlotState state)
{
    // Invalidated is terminal: no later call can move the slot out of it, including cancelLoad's
    // reset to Idle.
    if (m_state == state || m_state == DVASlotState::Invalidated)
        return;
    m_state = state;
}

void DVASlot::loadRequest(const DVARequest& request)
{
    DVAApplication::sharedInstance().runAdditionalEarlyActivities();
    // Off the main thread the copy is made at once, because the caller's request may change or be
    // destroyed before the main queue runs; a slot that is gone by then drops the request.
    if (!platform::isMainThread()) {
        // The next request is the main thread's like the rest of the slot: a copy travels there.
        platform::DispatchQueue::main().async(
            [weakSelf = weak_from_this(), copy = std::shared_ptr<DVARequest>(request.copy())] {
                if (auto self = weakSelf.lock())
                    self->loadRequest(*copy);
            });
        return;
    }
    // The slot keeps its own copy, so later changes to the caller's request do not reach this load
    // or later auto-refresh loads.
    m_nextRequest = request.copy();
    loadNextRequestWithAutoRefresh(false);
}

bool DVASlot::shouldMakeRequest(const DVARequest& request)
{
    MAIN_THREAD_ONLY();
    // While a load is in progress, the new request replaces it only if the owner agrees; otherwise
    // the request is ignored without any error being reported.
    if (isMakingRequest())
        return m_owner && m_owner->slotShouldPreemptInProgressRequest(*this);
    if (m_owner) {
        // The owner can veto the request with an error, which is reported as a failed load.
        if (auto allowed = m_owner->slotShouldLoadRequestError(*this, request); allowed.isError()) {
            adFailedToReceiveContentWithError(allowed.releaseError());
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
    // On an unsupported OS the request is dropped and no failure is reported.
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
    // These updates and the attempted-request flag come before shouldMakeRequest, so they happen
    // even for a request that is refused.
    if (m_owner)
        m_owner->cacheViewHierarchyInformationForSlot(*this);
    DVALocationService::sharedInstance().updateLocation();
    DVADevice::sharedInstance().updateDynamicParameters();
    m_slotHasAttemptedAnAdRequestAtLeastOnce = true;

    // With no request set, a default DVARequest is checked here and loaded below.
    if (!shouldMakeRequest(m_nextRequest ? *m_nextRequest : DVARequest()))
        return;
    // The earlier load is cancelled only after the new one is allowed, so a refused request leaves
    // a running load alone.
    cancelLoad();
    resetLogger();
    adLoadingStarted();
    // Each load gets a fresh recorder. "ttc_ios" started here is ended in didReceiveValidAd or
    // cancelled in the failure path.
    m_adLoadActionTimeRecorder = DVACSITimeRecorder::initWithAction("load_ad_ios");
    m_adLoadActionTimeRecorder->startTimingVariableWithName("arf_ios");
    m_adLoadActionTimeRecorder->startTimingVariableWithName("ttc_ios");
    DVAApplication::sharedInstance().requesterWillBeginRequest(m_requester);
    m_adLoadActionTimeRecorder->setCustomizedParameterValueForKey(platform::Value(DVARequest::sdkVersion()),
                                                                  "sdkVersion");
    // Moves the state to AdURLRequested, which isMakingRequest counts as in progress, and takes
    // the statistics whose "currts" and "seq_num" loadAdWithHeaders reads later.
    willRequestAdURL();
    if (!m_adUnitID.empty()) {
        DVAApplication::sharedInstance().configuration()->setObjectForKeyPriority(
            m_adUnitID, "last_requested_ad_unit_id", kLastRequestedAdUnitIDPriority);
    }
    // A second copy, so that a later loadRequest replacing m_nextRequest cannot change the request
    // being loaded, and setAutoRefresh below does not touch m_nextRequest.
    m_loadingRequest = m_nextRequest ? m_nextRequest->copy() : std::make_unique<DVARequest>();
    if (m_owner)
        m_owner->slotWillLoadAdWithRequest(*this, *m_loadingRequest);
    m_hasAutoRefreshed = autoRefresh;
    m_loadingRequest->setAutoRefresh(autoRefresh);
    // The test-ad hint is logged at most once per process, and only for requests from devices that
    // are not test devices.
    if (!m_loadingRequest->isATestDevice())
        logTestAdInstructionsOnce();

    // A slot holds itself across the call: a requester that answers at once may make the owner let go.
    auto self = shared_from_this();
    // Extras can supply the ad or its URL directly and skip the URL builder.
    if (loadAdFromExtras())
        return;
    if (auto builder = DVARegisteredSDKCoreAdURLBuilder()) {
        logEventNamed("url_build_request_started");
        builder->buildAdURL(self);
        return;
    }
    // A missing URL builder is reported as a failed core download with a network error.
    failedJavaScriptFile();
}

std::shared_ptr<DVAAd> DVASlot::makeAdFromDictionary(const platform::Dictionary& dictionary) const
{
    // Interstitial slots make a plain DVAAd and all others a DVABannerAd, which loadAdWithHeaders
    // uses for the slot size and reload interval.
    if (m_adType.isInterstitial())
        return DVAAd::initWithDictionary(dictionary);
    return DVABannerAd::initWithDictionary(dictionary);
}

bool DVASlot::loadAdFromExtras()
{
    // Read once: one-time extras leave the request with this read.
    auto parameters = m_loadingRequest->networkExtrasAdditionalParameters();
    if (!parameters)
        return false;
    std::optional<uint32_t> orientations;
    // Only "p" and "l" set the orientations; any other value leaves the ad's own.
    if (const platform::Value* orientation = parameters->get("_orientation")) {
        if (orientation->stringValue() == "p")
            orientations = kDVAOrientationMaskPortrait;
        else if (orientation->stringValue() == "l")
            orientations = kDVAOrientationMaskLandscape;
    }
    if (const platform::Value* given = parameters->get("_ad")) {
        // A dictionary is parsed according to the slot's ad type; any other value goes to
        // DVAAdFromValue.
        auto ad =
            given->isDictionary() ? makeAdFromDictionary(*given->asDictionary()) : DVAAdFromValue(*given);
        if (ad) {
            if (const platform::Value* testMode = parameters->get("_testmode");
                testMode && testMode->boolValue())
                ad->setRenderTestAdLabel(true);
            if (orientations)
                ad->setSupportedOrientations(*orientations);
            logEventNamed("direct_loading_from_ad");
            const platform::Value* headers = parameters->get("_adHeaders");
            loadAdWithHeaders(std::move(ad), headers && headers->isDictionary()
                                                 ? std::optional(*headers->asDictionary())
                                                 : std::nullopt);
            return true;
        }
    }
    // An "_ad" that yields no ad falls through to "_requestUrl"; with neither, false sends the
    // load on to the URL builder.
    const platform::Value* value = parameters->get("_requestUrl");
    auto url = value ? DVAURLFromValue(*value) : nullptr;
    if (!url)
        return false;
    adLoadingFromSecretAdURL(*url);
    // A URL that is not http or https is still consumed: the failure is reported and true keeps
    // the builder from being tried.
    if (!DVAURLIsHTTPOrHTTPS(*url)) {
        didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDefaultDescription(kDVAErrorInvalidRequest), false);
        return true;
    }
    // The page may be an MRAID creative.
    DVAMRAIDInterceptor::sharedInstance().setEnabled(true);
    // The ad has only its URL and no headers; the fetcher loads the rest.
    auto ad = std::make_shared<DVAAd>();
    ad->setAdURL(*url);
    if (orientations)
        ad->setSupportedOrientations(*orientations);
    loadAdWithHeaders(std::move(ad), std::nullopt);
    return true;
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
            // A simulator is named by its constant and a device by its identifier as an
            // Objective-C string literal.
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
    // For the same ad type nothing changes and nothing reloads.
    if (m_adType == adType)
        return;
    DVAAdType previousAdType = m_adType;
    m_adType = adType;
    if (!reload)
        return;
    if (isMediating()) {
        // Only a change from one banner type to another may go to the mediation manager, and if it
        // accepts, no reload follows; otherwise the owner is told the slot has no ad view.
        bool bothBanners = !previousAdType.isInterstitial() && !adType.isInterstitial();
        if (bothBanners && m_mediationManager && m_mediationManager->changeAdTypeTo(adType))
            return;
        if (auto* owner = m_owner.get())
            owner->slotDidReceiveAdView(*this, nullptr);
    }
    // The current ad was made for the old type, so it is hidden until the reload.
    if (auto* adView = m_adView.get())
        adView->view().setHidden(true);
    if (isMakingRequest())
        cancelPendingActions();
    // A type change never makes a slot that has never loaded start loading.
    if (m_slotHasAttemptedAnAdRequestAtLeastOnce)
        loadNextRequestWithAutoRefresh(false);
}

void DVASlot::setAdUnitID(std::string adUnitID)
{
    MAIN_THREAD_ONLY();
    m_adUnitID = std::move(adUnitID);
    m_slotStats.setIdentifier(m_adUnitID);
}

int64_t DVASlot::requestedAdType() const
{
    // Without an owner the requested ad type is 0.
    return m_owner ? m_owner->requestedAdType() : 0;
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
    logEventNamed("url_build_request_completed");
    // Any "errors" key fails the load, whatever its value.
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
    auto ad = std::make_shared<DVAAd>();
    ad->setAdURL(url.value());
    const platform::Value* width = parameters.get("interstitial_size_width");
    const platform::Value* height = parameters.get("interstitial_size_height");
    // Both dimensions must be numbers and the size finite, else the ad keeps its own size; an
    // infinite width, for example, drops the pair.
    if (width && height && width->isNumber() && height->isNumber()) {
        platform::Size size{width->doubleValue(), height->doubleValue()};
        if (size.isFinite())
            ad->setSize(size);
    }
    if (const platform::Value* threshold = parameters.get("cropped_content_threshold");
        threshold && threshold->isNumber())
        ad->setCroppedContentThreshold(threshold->doubleValue());
    // Any value under this key is read with boolValue, not only a boolean.
    if (const platform::Value* label = parameters.get("render_test_ad_label"))
        ad->setRenderTestAdLabel(label->boolValue());
    loadAdWithHeaders(std::move(ad), std::nullopt);
}

void DVASlot::loadAdHeaders(const platform::Dictionary& adDictionary, const platform::Dictionary& headers)
{
    MAIN_THREAD_ONLY();
    setState(DVASlotState::AdURLReceived);
    logEventNamed("url_build_request_completed");
    loadAdWithHeaders(makeAdFromDictionary(adDictionary), headers);
}

void DVASlot::countRequestScenario(const platform::Dictionary& parameters)
{
    const platform::Value* scenario = parameters.get("request_scenario");
    if (!scenario || !scenario->isString())
        return;
    auto& statistics = DVAApplication::sharedInstance().statistics();
    const std::string& name = *scenario->asString();
    // An offline scenario counts "oar", a buffered one also "bas_off", and the current "seq_num"
    // is copied to "losn"; adFetcherDidFetchAd sets these counters back to 0.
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

void DVASlot::resetRequestState()
{
    // The shown ad is dropped when a new fetch starts, not when the fetch succeeds.
    m_viewability->MRAIDAdDidUnload();
    m_ad.reset();
    setState(DVASlotState::Idle);
}

void DVASlot::loadAdWithHeaders(std::shared_ptr<DVAAd> ad, const std::optional<platform::Dictionary>& headers)
{
    // Mediation and any earlier fetch are stopped first, so only callbacks about this ad are still
    // accepted.
    if (m_mediationManager)
        m_mediationManager->cancel();
    if (m_adFetch)
        m_adFetch->cancel();
    m_adFetch.reset();
    resetRequestState();

    m_loadingAd = ad;
    setState(DVASlotState::FetchingAd);
    auto currentTime = m_applicationStatistics.get("currts");
    auto& statistics = *ad->statistics();
    // "treq" takes the "currts" recorded for this request, or now if there is none; "tfetch" is
    // always now.
    statistics.setObjectForKeyedSubscript(
        currentTime ? *currentTime : platform::Value(DVAMonotonicMilliseconds()), "treq");
    statistics.setObjectForKeyedSubscript(DVAMonotonicMilliseconds(), "tfetch");
    if (!m_adUnitID.empty())
        statistics.setObjectForKeyedSubscript(m_adUnitID, "slotid");
    if (auto* sequenceNumber = m_applicationStatistics.get("seq_num"))
        statistics.setObjectForKeyedSubscript(*sequenceNumber, "seq_num");
    DVAApplication::sharedInstance().loadServerSideConfigurationIfNeeded();

    // Ads carrying ad network JavaScript leave here, before the banner size, reload interval and
    // fetcher are used.
    if (ad->hasAdNetworkJavaScript())
        return loadAdNetworkJavaScriptRequest(ad);
    // Only a banner ad in a banner slot changes the slot's size and reload interval.
    if (!m_adType.isInterstitial() && dynamic_cast<DVABannerAd*>(ad.get())) {
        m_sizes.setNewAdSize(ad->size());
        m_reloadTimer.setInterval(ad->reloadInterval());
    }
    ad->setAdUnitID(m_adUnitID);
    auto fetcher = DVARegisteredSlotAdFetcher();
    if (!fetcher) {
        didFailToReceiveAdWithErrorShouldCancelPendingActions(
            DVARequestErrorWithDescription(kDVAErrorInternalError, "No ad fetcher."), false);
        return;
    }
    adFetchingStartedWithURL(ad->adURL());
    // The fetcher gets only a weak reference to the slot.
    auto fetch = fetcher->fetchRemainingContentForAdHeadersDelegate(ad, headers, weak_from_this());
    // A fetch that could not start may have answered already.
    if (m_loadingAd == ad && m_state == DVASlotState::FetchingAd)
        m_adFetch = std::move(fetch);
}

void DVASlot::adFetcherDidFetchAd(const std::shared_ptr<DVAAd>& ad)
{
    MAIN_THREAD_ONLY();
    // Answers about any other ad, such as one replaced by a newer load, are ignored.
    if (ad != m_loadingAd)
        return;
    m_adFetch.reset();
    logEventNamed("url_fetching_succeeded");
    ad->statistics()->setObjectForKeyedSubscript(DVAMonotonicMilliseconds(), "tresponse");
    auto& statistics = DVAApplication::sharedInstance().statistics();
    // A fetched ad sets the offline and buffer counters from countRequestScenario back to 0.
    for (const char* key : {"oar", "bas_on", "bas_off"})
        statistics.setObjectForKeyedSubscript(0, key);
    processAdResponse(ad);
}

void DVASlot::adFetcherDidFailToFetchAdWithErrorResponseCode(const std::shared_ptr<DVAAd>& ad,
                                                             const platform::Error& error,
                                                             int64_t responseCode)
{
    MAIN_THREAD_ONLY();
    if (ad != m_loadingAd)
        return;
    m_adFetch.reset();
    adFetchingFailedWithResponseCodeError(responseCode, error);
    // An invalid response says nothing about when to ask again; any other failure takes the server's
    // rate through the setter's floor, since a failing banner re-arms its timer after every failure.
    if (error.code() != kDVAErrorReceivedInvalidResponse)
        m_reloadTimer.setInterval(ad->reloadInterval());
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
    // Cancelling runs first, so cancelLoad's Idle state is at once replaced by Failed below.
    if (shouldCancelPendingActions)
        cancelPendingActions();
    // A missing error is reported as an internal error.
    if (!error)
        error = DVARequestErrorWithDefaultDescription(kDVAErrorInternalError);
    if (m_adLoadActionTimeRecorder) {
        m_adLoadActionTimeRecorder->cancelTimingVariableWithName("awr_ios");
        m_adLoadActionTimeRecorder->cancelTimingVariableWithName("ttc_ios");
        m_adLoadActionTimeRecorder->setCustomizedParameterValueForKey(
            platform::Value(error->localizedDescription()), "rqe");
    }
    sendCSIAdLoadTimings();
    setState(DVASlotState::Failed);
    m_loadingAd.reset();
    // Pending statistics are handed back as not sent and then cleared, so the destructor does not
    // hand them back a second time.
    DVAApplication::sharedInstance().didNotSendAdStatistics(m_pendingAdStatistics);
    m_pendingAdStatistics.clear();
    adFailedToReceiveContentWithError(*error);
}

void DVASlot::didReceiveValidAd()
{
    MAIN_THREAD_ONLY();
    if (m_adLoadActionTimeRecorder) {
        m_adLoadActionTimeRecorder->endTimingVariableWithName("awr_ios");
        m_adLoadActionTimeRecorder->endTimingVariableWithName("ttc_ios");
    }
    sendCSIAdLoadTimings();
    setState(DVASlotState::ValidAd);
    // Cleared on success, so the destructor reports none of them as not sent.
    m_pendingAdStatistics.clear();
}

void DVASlot::sendCSIAdLoadTimings()
{
    if (!m_adLoadActionTimeRecorder)
        return;
    // The ad whose load was timed; once it is shown (or at the end) the current one.
    auto* ad = m_loadingAd ? m_loadingAd.get() : m_ad.get();
    // The query ID goes in as "gqi" only when the ad has one.
    if (ad && ad->DWSQueryID())
        m_adLoadActionTimeRecorder->setCustomizedParameterValueForKey(platform::Value(*ad->DWSQueryID()),
                                                                      "gqi");
    // Each report draws its own sampling decision, like the configuration it is sent under.
    DVACSIReporter(DVACSIConfiguration::defaultConfiguration())
        .reportTimeRecorderCompletionBlock(*m_adLoadActionTimeRecorder, nullptr);
}

void DVASlot::didFailToRetrieveSDKCoreWithError(const platform::Error& error)
{
    // Unlike the ordinary failure path, this one ends no timings and hands back no statistics.
    setState(DVASlotState::SDKCoreFailed);
    adFailedToReceiveContentWithError(error);
}

void DVASlot::adFailedToReceiveContentWithError(const platform::Error& error)
{
    logEvent("loading_failed", platform::Value(DVALogbookErrorParameters(&error)));
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    // The delegate may let the slot go.
    auto self = shared_from_this();
    if (m_owner)
        m_owner->slotDidFailToLoadAdContentWithError(*this, DVARequestErrorFromError(error));
}

void DVASlot::cancelLoad()
{
    MAIN_THREAD_ONLY();
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    if (m_adFetch)
        m_adFetch->cancel();
    m_adFetch.reset();
    m_loadingAd.reset();
    setState(DVASlotState::Idle);
}

void DVASlot::cancelPendingActions()
{
    MAIN_THREAD_ONLY();
    // Unlike cancelLoad, this also stops the reload timer and any mediation.
    deactivateReloadTimer();
    cancelLoad();
    if (m_mediationManager)
        m_mediationManager->cancel();
}

void DVASlot::cancelPendingAndFutureActions()
{
    MAIN_THREAD_ONLY();
    cancelPendingActions();
    // After this the owner hears nothing more from the slot, and the Invalidated state blocks
    // every later state change.
    m_owner = nullptr;
    setReloadable(false);
    deactivateReloadTimer();
    setState(DVASlotState::Invalidated);
}

void DVASlot::invalidate()
{
    MAIN_THREAD_ONLY();
    DVAApplication::sharedInstance().requesterDidEndRequest(m_requester);
    if (auto* adView = m_adView.get()) {
        // The delegate is dropped first, then the view leaves the owner's tree, then the slot's
        // own pointer is released.
        adView->dropDelegate();
        // Dropping what the owner's tree gives back destroys the view.
        adView->view().removeFromSuperview();
    }
    m_ownedAdView.reset();
    setState(DVASlotState::Invalidated);
}

bool DVASlot::isBeingMediated() const
{
    if (!m_nextRequest)
        return false;
    auto extras =
        std::dynamic_pointer_cast<DVAExtras>(m_nextRequest->adNetworkExtrasFor(DVAExtras::kClassName));
    // The slot counts as mediated when the next request's DVAExtras hold a "gw" parameter,
    // whatever its value.
    return extras && extras->additionalParameters().get("gw");
}

platform::ViewController* DVASlot::viewControllerForPresentingModalView() const
{
    auto* owner = m_owner.get();
    return owner ? owner->rootViewController() : nullptr;
}

std::string DVASlot::description() const
{
    char address[32];
    // The object's address gives each slot its own description.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<DVASlot: " + std::string(address) + ">\nad unit ID:" + m_adUnitID;
}

} // namespace ads
